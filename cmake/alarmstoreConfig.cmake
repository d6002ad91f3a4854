# Gives the targets alarmstore::alarmstore and, beneath it, alarmstore::platform.
include(CMakeFindDependencyMacro)
find_dependency(Threads)
find_dependency(PkgConfig)

# ACE has a pkg-config file and no package. Its search runs in a function and takes the cache entries that
# it made away again, so that it leaves the host no variable; the target that it makes stays.
function(alarmstore_find_ace)
    if(TARGET PkgConfig::ACE)
        return()
    endif()
    get_cmake_property(before CACHE_VARIABLES)
    pkg_check_modules(alarmstore_ACE QUIET IMPORTED_TARGET ACE)
    get_cmake_property(entries CACHE_VARIABLES)
    list(REMOVE_ITEM entries ${before})
    foreach(entry IN LISTS entries)
        unset(${entry} CACHE)
    endforeach()
    if(TARGET PkgConfig::alarmstore_ACE)
        add_library(PkgConfig::ACE ALIAS PkgConfig::alarmstore_ACE)
    endif()
endfunction()

alarmstore_find_ace()
if(NOT TARGET PkgConfig::ACE)
    set(${CMAKE_FIND_PACKAGE_NAME}_NOT_FOUND_MESSAGE
        "${CMAKE_FIND_PACKAGE_NAME} could not be found because dependency ACE could not be found: pkg-config \
finds no ACE.pc. On Debian, install libace-dev; elsewhere, add the folder that holds ACE.pc to PKG_CONFIG_PATH.")
    set(${CMAKE_FIND_PACKAGE_NAME}_FOUND FALSE)
    return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/alarmstoreTargets.cmake)
