# Installation: libvesk.so with its SONAME links, the public headers
# (include/vesk/) with the layer headers they include (include/core/,
# include/alloc/, include/std/, include/backtrace/: every header of the
# layers, since the public ones reach most of them), the CMake package
# (lib/cmake/vesk: find_package(vesk) gives the target vesk::vesk) and
# lib/pkgconfig/vesk.pc.

include(CMakePackageConfigHelpers)

install(TARGETS vesk EXPORT veskTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/library/vesk ${PROJECT_SOURCE_DIR}/library/core
                  ${PROJECT_SOURCE_DIR}/library/alloc ${PROJECT_SOURCE_DIR}/library/std
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h" PATTERN "*.inc")
if(EXISTS ${PROJECT_SOURCE_DIR}/library/backtrace)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/library/backtrace DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    FILES_MATCHING PATTERN "*.h" PATTERN "*.inc")
endif()

set(VESK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vesk)
install(EXPORT veskTargets NAMESPACE vesk:: DESTINATION ${VESK_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/veskConfig.cmake.in
  ${PROJECT_BINARY_DIR}/veskConfig.cmake INSTALL_DESTINATION ${VESK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/veskConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/veskConfig.cmake ${PROJECT_BINARY_DIR}/veskConfigVersion.cmake
  DESTINATION ${VESK_CMAKE_DIR})

# pkg-config: the prefix is written relative to the file, so a DESTDIR or
# a moved tree still resolves.
file(RELATIVE_PATH VESK_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" VESK_PC_TO_PREFIX "${VESK_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/vesk.pc.in ${PROJECT_BINARY_DIR}/vesk.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vesk.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
