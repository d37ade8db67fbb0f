# Installs, in the GNU layout (GNUInstallDirs; every directory can be set
# with its CMAKE_INSTALL_<DIR> variable):
#   bin/                      veltaro_desktop and the brevimo tool
#   lib/                      the engines library, its CMake package (so that
#                             another project writes find_package(Brevimo
#                             CONFIG REQUIRED) and links Brevimo::engines) and
#                             brevimo.pc (pkg-config --cflags --libs brevimo)
#   include/brevimo/          the public headers
#   share/man/man1, man7      brevimo(1), veltaro_desktop(1), brevimo-engines(7)
#   share/bash-completion/completions/brevimo, share/zsh/vendor-completions/_brevimo
#   share/doc/brevimo/        README.md with its doc/*.md pages, CHANGELOG.md and
#                             LICENSE
# Windows has no manual pages or completions; its README, CHANGELOG.md and
# LICENSE go to the top of the tree, beside bin/.
#
# Each file belongs to the component of the package that ships it:
#   brevimo         the programs, their manual pages, the completions, README
#   libbrevimo-dev  headers, static library, CMake package, brevimo.pc and
#                   brevimo-engines(7)
#   documents       LICENSE and CHANGELOG.md, which a Debian package carries
#                   as its copyright file and changelog instead
include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/Docs.cmake)

# The directories an install creates (the man and completion directories
# among them) get the usual 0755, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  set(BREVIMO_INSTALL_DOCDIR .)
else()
  # GNUInstallDirs' own DOCDIR would be named after the CMake project, Brevimo.
  set(BREVIMO_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/brevimo)
endif()

set(BREVIMO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Brevimo)

set_target_properties(brevimo_engines PROPERTIES EXPORT_NAME engines)

install(TARGETS brevimo_engines
  EXPORT BrevimoTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libbrevimo-dev
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libbrevimo-dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS veltaro_desktop brevimo
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT brevimo)
install(DIRECTORY include/brevimo DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT libbrevimo-dev)

install(EXPORT BrevimoTargets
  NAMESPACE Brevimo::
  DESTINATION ${BREVIMO_CMAKE_DIR}
  COMPONENT libbrevimo-dev)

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
  DESTINATION ${BREVIMO_CMAKE_DIR}
  COMPONENT libbrevimo-dev)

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
install(FILES ${PROJECT_BINARY_DIR}/brevimo.pc DESTINATION ${BREVIMO_PC_DIR}
  COMPONENT libbrevimo-dev)

# Manual pages and completions, where a shell and man can use them.
if(NOT WIN32)
  foreach(entry IN LISTS BREVIMO_MAN_PAGES)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 page)
    list(GET entry 1 section)
    set(component brevimo)
    if(section STREQUAL "7")
      set(component libbrevimo-dev)  # the library's page goes with its headers
    endif()
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
  endforeach()
  install(FILES completions/brevimo.bash RENAME brevimo
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions COMPONENT brevimo)
  install(FILES completions/_brevimo
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions COMPONENT brevimo)
endif()

install(FILES README.md DESTINATION ${BREVIMO_INSTALL_DOCDIR} COMPONENT brevimo)
# The pages the README links to, at the same relative place (doc/).
file(GLOB brevimo_doc_pages ${PROJECT_SOURCE_DIR}/doc/*.md)
install(FILES ${brevimo_doc_pages} DESTINATION ${BREVIMO_INSTALL_DOCDIR}/doc COMPONENT brevimo)
install(FILES LICENSE CHANGELOG.md DESTINATION ${BREVIMO_INSTALL_DOCDIR} COMPONENT documents)
