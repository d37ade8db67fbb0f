# Installs the two programs (veltaro_desktop and the brevimo tool), the
# engines library with its public headers, a CMake package so that another
# project can write
#   find_package(Brevimo CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE Brevimo::engines)
# and a pkg-config file for any other build: pkg-config --cflags --libs brevimo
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

# brevimo.pc. Its paths are relative to the file's own directory
# (${pcfiledir}), so that an install with --prefix, or a moved tree, still
# finds the library; absolute install directories are written as they are.
set(BREVIMO_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${BREVIMO_PC_DIR}")
  set(BREVIMO_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH BREVIMO_PC_PREFIX "/prefix/${BREVIMO_PC_DIR}" "/prefix")
  string(REGEX REPLACE "/$" "" BREVIMO_PC_PREFIX "\${pcfiledir}/${BREVIMO_PC_PREFIX}")
endif()
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(BREVIMO_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(BREVIMO_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
# The static library's own system libraries (the random source on Windows).
set(BREVIMO_PC_SYSTEM_LIBS "")
if(WIN32)
  set(BREVIMO_PC_SYSTEM_LIBS " -lbcrypt")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/brevimo.pc.in ${PROJECT_BINARY_DIR}/brevimo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/brevimo.pc DESTINATION ${BREVIMO_PC_DIR})
