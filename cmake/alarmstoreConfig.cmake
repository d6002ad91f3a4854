# Gives the targets alarmstore::alarmstore and, beneath it, alarmstore::platform.
include(CMakeFindDependencyMacro)
find_dependency(Threads)
find_dependency(PkgConfig)
pkg_check_modules(ACE REQUIRED QUIET IMPORTED_TARGET ACE)

include(${CMAKE_CURRENT_LIST_DIR}/alarmstoreTargets.cmake)
