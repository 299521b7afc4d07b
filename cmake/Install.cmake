# What `cmake --install` puts down: the library, its header, and the files by which CMake and pkg-config find them.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS tzelko2 EXPORT Tzelko2 INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/tzelko2 TYPE INCLUDE)

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/Tzelko2)
install(EXPORT Tzelko2 NAMESPACE Tzelko2:: FILE Tzelko2Config.cmake DESTINATION ${package_folder})
write_basic_package_version_file(Tzelko2ConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/Tzelko2ConfigVersion.cmake DESTINATION ${package_folder})

# Paths are relative to the file itself, so that it holds under `--prefix` and when the tree is moved.
file(RELATIVE_PATH headers_from_library ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/tzelko2.pc.in tzelko2.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tzelko2.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
