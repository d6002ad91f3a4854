include(CMakePackageConfigHelpers)

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/alarmstore)

set_target_properties(alarmstore PROPERTIES INSTALL_RPATH $ORIGIN)
set_target_properties(alarmstore_platform PROPERTIES EXPORT_NAME platform)
install(TARGETS alarmstore alarmstore_platform EXPORT alarmstoreTargets)
install(EXPORT alarmstoreTargets NAMESPACE alarmstore:: DESTINATION ${package_folder})

# The inside of the current-alarm manager and of the driver is not for hosts.
install(DIRECTORY src/alarmstore DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN *.h PATTERN CurAlmMgrImpl.h EXCLUDE PATTERN writeback EXCLUDE
        PATTERN PostgreSQLSession.h EXCLUDE)

write_basic_package_version_file(alarmstoreConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES cmake/alarmstoreConfig.cmake ${PROJECT_BINARY_DIR}/alarmstoreConfigVersion.cmake
        DESTINATION ${package_folder})
