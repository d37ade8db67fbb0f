# Packages, made by CPack from the install rules of cmake/Install.cmake:
#   Linux:   two Debian packages (cpack -G DEB),
#            brevimo         both programs, their manual pages, the completions
#            libbrevimo-dev  headers, static library, CMake package, brevimo.pc
#                            and brevimo-engines(7)
#            each with dependencies found by dpkg-shlibdeps, a machine-readable
#            copyright file and a changelog made from CHANGELOG.md;
#   Windows: one .zip (cpack -G ZIP) of both programs, the README, the
#            changelog and the licence.
# `make package` and `make package-windows` run them; see the Makefile.

set(BREVIMO_PACKAGE_CONTACT "The Veltaro and Brevimo developers <developers@brevimo.co.id>"
  CACHE STRING "Maintainer of the packages, as \"Name <address>\"")
set(brevimo_copyright_holders "The Veltaro and Brevimo developers")

set(CPACK_PACKAGE_NAME brevimo)
set(CPACK_PACKAGE_VENDOR "${brevimo_copyright_holders}")
set(CPACK_PACKAGE_CONTACT "${BREVIMO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")  # the sources travel in git, not in packages
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL brevimo documents)
  # Unpacked, the archive makes one folder named after it, not loose files.
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" architecture)
  if(architecture MATCHES "^(amd64|x64|x86_64)$")
    set(architecture x86_64)
  endif()
  set(CPACK_PACKAGE_FILE_NAME "brevimo-${PROJECT_VERSION}-windows-${architecture}")
  include(CPack)
  return()
endif()

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()  # no package format chosen for macOS yet
endif()

# ---------------------------------------------------------------------------
# Debian packages
# ---------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL brevimo libbrevimo-dev)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # <name>_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_SOURCE brevimo)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# CPack writes CPACK_PACKAGE_DESCRIPTION_SUMMARY before each package's
# description unless the summary is CPack's own default; each description
# below starts with its own synopsis line, so the summary is left at that
# default here.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")

set(CPACK_DEBIAN_BREVIMO_PACKAGE_NAME brevimo)
set(CPACK_DEBIAN_BREVIMO_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_BREVIMO_DESCRIPTION
  "hashes, one-time codes and session tokens, and the Veltaro client
brevimo is the command-line tool of the Brevimo engines: SHA-256 digests of
files printed and checked as sha256sum does, HMAC-SHA-256, PBKDF2 password
hashes, standard one-time codes (RFC 4226, RFC 6238) with their enrolment
QR code, and session tokens.

veltaro_desktop is the Veltaro executive desktop client, which runs a fixed
scenario against a simulated platform server and keeps a disaster-recovery
backup in its working directory.

Manual pages and bash and zsh completion are included.")
# bash loads the completion only through the bash-completion package, which
# minimal systems lack.
set(CPACK_DEBIAN_BREVIMO_PACKAGE_RECOMMENDS bash-completion)

# The QR code libraries, which the tool loads on first use, are not among
# the libraries dpkg-shlibdeps finds linked to the programs: a probe that
# links them is judged by dpkg-shlibdeps instead, and their packages are
# named as they would have been (the C and C++ runtimes the programs link
# themselves are left to the programs' own judgement).
if(BREVIMO_TOOL_QR_LOADED_LIBRARIES AND NOT BREVIMO_QR_PACKAGE_DEPENDS)
  find_program(BREVIMO_DPKG_SHLIBDEPS dpkg-shlibdeps)
  set(probe_dir ${PROJECT_BINARY_DIR}/qr_package_dependencies)
  file(WRITE ${probe_dir}/probe.cpp [[
extern "C" {
void QRcode_encodeData();
void QRcode_free();
void png_image_write_to_memory();
void png_image_free();
}
int main(int argc, char**) {
  if (argc > 9) {
    QRcode_encodeData();
    QRcode_free();
    png_image_write_to_memory();
    png_image_free();
  }
  return 0;
}
]])
  file(WRITE ${probe_dir}/debian/control "Source: brevimo\n\nPackage: brevimo\nArchitecture: any\n")
  set(qr_depends "")
  if(BREVIMO_DPKG_SHLIBDEPS)
    try_compile(probe_built ${probe_dir}/build SOURCES ${probe_dir}/probe.cpp
      LINK_LIBRARIES ${BREVIMO_TOOL_QR_LOADED_LIBRARIES} COPY_FILE ${probe_dir}/probe)
    if(probe_built)
      execute_process(COMMAND ${BREVIMO_DPKG_SHLIBDEPS} -O -e probe
        WORKING_DIRECTORY ${probe_dir} OUTPUT_VARIABLE shlibs ERROR_QUIET)
      # shlibs:Depends=libc6 (>= 2.2.5), libpng16-16 (>= 1.6.2), libqrencode4 (>= 3.2.0)
      string(REGEX REPLACE "^shlibs:Depends=([^\n]*).*" "\\1" shlibs "${shlibs}")
      string(REPLACE ", " ";" shlibs "${shlibs}")
      foreach(dependency IN LISTS shlibs)
        if(NOT dependency MATCHES "^(libc6|libgcc-s1|libstdc\\+\\+6)( |$)")
          list(APPEND qr_depends "${dependency}")
        endif()
      endforeach()
    endif()
  endif()
  string(REPLACE ";" ", " qr_depends "${qr_depends}")
  if(qr_depends)  # else asked again at the next configure
    set(BREVIMO_QR_PACKAGE_DEPENDS "${qr_depends}" CACHE INTERNAL
      "The packages of the QR code libraries the tool loads on first use")
  endif()
endif()
if(BREVIMO_TOOL_QR_LOADED_LIBRARIES AND BREVIMO_QR_PACKAGE_DEPENDS)
  set(CPACK_DEBIAN_BREVIMO_PACKAGE_DEPENDS "${BREVIMO_QR_PACKAGE_DEPENDS}")
endif()

set(CPACK_DEBIAN_LIBBREVIMO-DEV_PACKAGE_NAME libbrevimo-dev)
# A static C++17 library links no shared object of its own, so
# dpkg-shlibdeps finds nothing: what a consumer needs is the C++ library the
# archive was compiled against, or a newer one.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  string(REGEX MATCH "^[0-9]+" brevimo_gxx_major "${CMAKE_CXX_COMPILER_VERSION}")
  set(CPACK_DEBIAN_LIBBREVIMO-DEV_PACKAGE_DEPENDS
    "libstdc++-${brevimo_gxx_major}-dev | libstdc++-dev")
else()
  set(CPACK_DEBIAN_LIBBREVIMO-DEV_PACKAGE_DEPENDS "libstdc++-dev")
endif()
set(CPACK_DEBIAN_LIBBREVIMO-DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LIBBREVIMO-DEV_DESCRIPTION
  "Brevimo engines, C++17 static library and headers
The Brevimo engines: SHA-256 with hardware paths for x86 and ARMv8,
HMAC-SHA-256, PBKDF2, standard one-time codes (HOTP, TOTP, Base32),
signed session tokens and password hashes, with no cryptographic library
underneath.

This package holds the headers, the static library, a CMake package
(find_package(Brevimo), target Brevimo::engines), a pkg-config file
(brevimo) and the brevimo-engines(7) manual page.")

# The copyright file, in the machine-readable format, states the licence of
# LICENSE; the changelog is CHANGELOG.md in Debian's format. Both go into
# each package's /usr/share/doc/<package>/, and only there: a plain install
# carries LICENSE and CHANGELOG.md instead.
set(brevimo_debian_dir ${PROJECT_BINARY_DIR}/debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md)

file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "\n+$" "" licence "${licence}")
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
string(REGEX MATCH "Copyright \\(c\\) ([0-9]+)" ignored "${licence}")
set(copyright_year "${CMAKE_MATCH_1}")
file(WRITE ${brevimo_debian_dir}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: brevimo
Upstream-Contact: ${BREVIMO_PACKAGE_CONTACT}
Disclaimer: This software is proprietary; it is not part of Debian.

Files: *
Copyright: ${copyright_year} ${brevimo_copyright_holders}
License: proprietary

License: proprietary
 ${licence}
")

# brevimo_debian_date(<output> <YYYY> <MM> <DD> <hh> <mm>): the date as a
# Debian changelog writes it (RFC 5322), in UTC.
function(brevimo_debian_date output year month day hour minute)
  string(REGEX REPLACE "^0" "" month "${month}")
  string(REGEX REPLACE "^0" "" day "${day}")
  # Days since 1970-01-01 of a proleptic Gregorian date (the civil-from-days
  # inverse), whose remainder by 7 gives the weekday: day 0 was a Thursday.
  set(y ${year})
  if(month LESS_EQUAL 2)
    math(EXPR y "${year} - 1")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR yoe "${y} - ${era} * 400")
  math(EXPR mp "(${month} + 9) % 12")
  math(EXPR doy "(153 * ${mp} + 2) / 5 + ${day} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  math(EXPR weekday "(${days} + 4) % 7")
  set(names Sun Mon Tue Wed Thu Fri Sat)
  list(GET names ${weekday} weekday_name)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  math(EXPR month_index "${month} - 1")
  list(GET months ${month_index} month_name)
  set(${output} "${weekday_name}, ${day} ${month_name} ${year} ${hour}:${minute}:00 +0000"
    PARENT_SCOPE)
endfunction()

# Each "## [VERSION] - YYYY-MM-DD hh:mm UTC" section becomes an entry, each
# "- " item a "  * " item. The lines are taken one by one, not as a CMake
# list, so that any ';' or '[' in the text stays as it is.
file(READ ${PROJECT_SOURCE_DIR}/CHANGELOG.md changes)
set(debian_changelog "")
set(entry_trailer "")
set(newest_version "")
while(NOT changes STREQUAL "")
  string(FIND "${changes}" "\n" end)
  if(end EQUAL -1)
    set(line "${changes}")
    set(changes "")
  else()
    string(SUBSTRING "${changes}" 0 ${end} line)
    math(EXPR next "${end} + 1")
    string(SUBSTRING "${changes}" ${next} -1 changes)
  endif()
  if(line MATCHES "^## \\[([^]]+)\\] - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9]) ([0-9][0-9]):([0-9][0-9]) UTC$")
    set(version "${CMAKE_MATCH_1}")
    brevimo_debian_date(date ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4}
      ${CMAKE_MATCH_5} ${CMAKE_MATCH_6})
    string(APPEND debian_changelog "${entry_trailer}brevimo (${version}) unstable; urgency=medium\n\n")
    set(entry_trailer "\n -- ${BREVIMO_PACKAGE_CONTACT}  ${date}\n\n")
    if(newest_version STREQUAL "")
      set(newest_version "${version}")
    endif()
  elseif(line MATCHES "^## ")
    message(FATAL_ERROR "CHANGELOG.md: a release heading must read "
      "\"## [VERSION] - YYYY-MM-DD hh:mm UTC\", not: ${line}")
  elseif(NOT entry_trailer STREQUAL "" AND line MATCHES "^- (.*)")
    string(APPEND debian_changelog "  * ${CMAKE_MATCH_1}\n")
  elseif(NOT entry_trailer STREQUAL "" AND line MATCHES "^  (.*)")
    string(APPEND debian_changelog "    ${CMAKE_MATCH_1}\n")
  endif()
endwhile()
string(REGEX REPLACE "\n\n$" "\n" entry_trailer "${entry_trailer}")
string(APPEND debian_changelog "${entry_trailer}")
if(NOT newest_version STREQUAL PROJECT_VERSION)
  message(WARNING "CHANGELOG.md's newest release is '${newest_version}', the project's "
    "version ${PROJECT_VERSION}: the packages' changelogs will not match them")
endif()
file(WRITE ${brevimo_debian_dir}/changelog "${debian_changelog}")

brevimo_gzip(brevimo_debian_changelog ${brevimo_debian_dir}/changelog)
add_custom_target(brevimo_debian_files ALL DEPENDS ${brevimo_debian_changelog})
foreach(component brevimo libbrevimo-dev)
  # EXCLUDE_FROM_ALL: into the component's package, not into a plain install.
  install(FILES ${brevimo_debian_dir}/copyright ${brevimo_debian_changelog}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${component}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
