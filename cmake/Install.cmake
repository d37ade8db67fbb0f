# Installs the two programs (veltaro_desktop and the brevimo tool), the
# engines library with its public headers, and a CMake package so that
# another project can write
#   find_package(Brevimo CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE Brevimo::engines)
include(CMakePackageConfigHelpers)

set(BREVIMO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Brevimo)

set_target_properties(brevimo_engines PROPERTIES EXPORT_NAME engines)

install(TARGETS brevimo_engines
  EXPORT BrevimoTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS veltaro_desktop brevimo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY include/brevimo DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT BrevimoTargets
  NAMESPACE Brevimo::
  DESTINATION ${BREVIMO_CMAKE_DIR})

configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/BrevimoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/BrevimoConfig.cmake
  INSTALL_DESTINATION ${BREVIMO_CMAKE_DIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/BrevimoConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/BrevimoConfig.cmake
  ${PROJECT_BINARY_DIR}/BrevimoConfigVersion.cmake
  DESTINATION ${BREVIMO_CMAKE_DIR})
