# Makes the Debian packages of the build under test with cpack, checks their
# control fields and contents, unpacks both with dpkg-deb -x into one
# temporary root, and runs from there the tool, the scenario against its
# golden report, and the CMake and pkg-config consumers.
# Inputs: BUILD_DIR, WORK_DIR, CPACK, VERSION, GOLDEN, CROSSCOMPILING,
# CONSUMER_DIR, CXX, CXX_FLAGS, LINKER_FLAGS, QR_LOADED_ON_USE.
# Prints "SKIPPED: <reason>" (the test's skip pattern) where packages cannot
# be made.
include(${CMAKE_CURRENT_LIST_DIR}/scenario.cmake)
include(${CONSUMER_DIR}/installed_tree.cmake)
include(${CONSUMER_DIR}/consumers.cmake)
set(SOURCE_DIR "${CONSUMER_DIR}")
set(EMULATOR "")
set(TOOLCHAIN "")
set(EXE_SUFFIX "")

if(CROSSCOMPILING)
  message("SKIPPED: a cross build; Debian packages are made by a native build, whose "
          "dpkg-shlibdeps knows the libraries' packages")
  return()
endif()
find_program(DPKG_DEB dpkg-deb)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(FILE_PROGRAM file)
if(NOT DPKG_DEB OR NOT DPKG_SHLIBDEPS OR NOT FILE_PROGRAM)
  message("SKIPPED: dpkg-deb, dpkg-shlibdeps (dpkg-dev) or file is not installed")
  return()
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${CPACK}" --config "${BUILD_DIR}/CPackConfig.cmake" -G DEB
                        -B "${WORK_DIR}/out"
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack -G DEB failed:\n${output}")
endif()
# Each package has its dependencies; CPack says so when one has none.
if(output MATCHES "will have no dependencies")
  message(FATAL_ERROR "cpack -G DEB made a package without dependencies:\n${output}")
endif()

set(root "${WORK_DIR}/root")
foreach(package brevimo libbrevimo-dev)
  file(GLOB deb "${WORK_DIR}/out/${package}_${VERSION}_*.deb")
  list(LENGTH deb count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one ${package}_${VERSION}_<arch>.deb, found: ${deb}")
  endif()

  execute_process(COMMAND "${DPKG_DEB}" --field "${deb}" Package Version Source Depends
                          Recommends
                  OUTPUT_VARIABLE fields RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT fields MATCHES "Package: ${package}\n"
     OR NOT fields MATCHES "Version: ${VERSION}\n" OR NOT fields MATCHES "Source: brevimo\n")
    message(FATAL_ERROR "${deb}: control fields:\n${fields}")
  endif()
  # The programs link the C and C++ runtimes (and for QR codes libqrencode
  # and libpng): dpkg-shlibdeps must have named their packages.
  if(package STREQUAL "brevimo" AND NOT fields MATCHES "Depends: [^\n]*libc6 \\(>= [^\n]*libstdc\\+\\+6")
    message(FATAL_ERROR "${deb}: dependencies not found by dpkg-shlibdeps:\n${fields}")
  endif()
  # The QR code libraries, loaded on first use, are named all the same.
  if(package STREQUAL "brevimo" AND QR_LOADED_ON_USE AND
     NOT fields MATCHES "Depends: [^\n]*libpng[^\n]*libqrencode")
    message(FATAL_ERROR "${deb}: no dependency on the QR code libraries:\n${fields}")
  endif()
  # The bash completion is loaded by bash-completion, which minimal systems
  # lack; the headers need the C++ library they were compiled against.
  if(package STREQUAL "brevimo" AND NOT fields MATCHES "Recommends: bash-completion\n")
    message(FATAL_ERROR "${deb}: does not recommend bash-completion:\n${fields}")
  endif()
  if(package STREQUAL "libbrevimo-dev" AND NOT fields MATCHES "Depends: [^\n]*libstdc\+\+")
    message(FATAL_ERROR "${deb}: does not depend on a C++ library:\n${fields}")
  endif()

  # Every entry owned by root; programs 0755, other files 0644; and each
  # package holds only its own part.
  execute_process(COMMAND "${DPKG_DEB}" --contents "${deb}" OUTPUT_VARIABLE contents
                  RESULT_VARIABLE status)
  string(REPLACE "\n" ";" entries "${contents}")
  foreach(entry IN LISTS entries)
    if(entry STREQUAL "")
      continue()
    endif()
    if(NOT entry MATCHES "^([-dl][rwx-]+) root/root +[0-9]+ [0-9-]+ [0-9:]+ \\./(.*)$")
      message(FATAL_ERROR "${deb}: not owned by root: ${entry}")
    endif()
    set(mode "${CMAKE_MATCH_1}")
    set(path "${CMAKE_MATCH_2}")
    if(mode MATCHES "^d" OR path MATCHES "^usr/bin/")
      set(want "rwxr-xr-x")
    else()
      set(want "rw-r--r--")
    endif()
    if(NOT mode MATCHES "^.${want}$")
      message(FATAL_ERROR "${deb}: mode ${mode} of ${path}, expected ${want}")
    endif()
    if(package STREQUAL "brevimo" AND path MATCHES "^usr/(include|lib)/")
      message(FATAL_ERROR "${deb}: holds a part of libbrevimo-dev: ${path}")
    elseif(package STREQUAL "libbrevimo-dev" AND path MATCHES "^usr/bin/|/completions/|man1")
      message(FATAL_ERROR "${deb}: holds a part of brevimo: ${path}")
    endif()
  endforeach()

  execute_process(COMMAND "${DPKG_DEB}" -x "${deb}" "${root}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -x ${deb} failed")
  endif()
endforeach()

brevimo_check_installed_tree("${root}/usr" DEB)

execute_process(COMMAND "${root}/usr/bin/brevimo" --version OUTPUT_VARIABLE output
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT output STREQUAL "brevimo ${VERSION}\n")
  message(FATAL_ERROR "packaged brevimo --version printed: ${output}(status ${status})")
endif()
file(WRITE "${WORK_DIR}/abc.txt" "abc")
execute_process(COMMAND "${root}/usr/bin/brevimo" sha256 abc.txt WORKING_DIRECTORY "${WORK_DIR}"
                OUTPUT_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT output STREQUAL
   "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  abc.txt\n")
  message(FATAL_ERROR "packaged brevimo sha256 printed: ${output}(status ${status})")
endif()

brevimo_check_scenario("${root}/usr/bin/veltaro_desktop" "${WORK_DIR}/scenario" "${GOLDEN}")
brevimo_check_cmake_consumer("${root}/usr" "${WORK_DIR}/cmake-consumer")
brevimo_check_pkg_config_consumer("${root}/usr" "${WORK_DIR}/pc-consumer")
file(REMOVE_RECURSE "${WORK_DIR}")
