# Builds two programs against an installed tree of the engines and runs
# them, through the target's emulator when there is one:
# - a CMake project that uses find_package(Brevimo), with the same compiler,
#   flags and toolchain as the build under test;
# - a program compiled with the flags of `pkg-config --cflags --libs
#   brevimo` alone (a GCC-style command line, so not for MSVC).
# The caller sets SOURCE_DIR (this directory), CXX, CXX_FLAGS,
# LINKER_FLAGS, TOOLCHAIN, EMULATOR (a list) and EXE_SUFFIX.

# brevimo_check_cmake_consumer(<prefix> <work dir>)
function(brevimo_check_cmake_consumer prefix work_dir)
  # The package is named by its directory: a cross toolchain searches only
  # the target's root, where the tree under test is not.
  file(GLOB package_dir "${prefix}/lib*/cmake/Brevimo" "${prefix}/lib/*/cmake/Brevimo")
  set(toolchain_args "")
  if(TOOLCHAIN)
    set(toolchain_args "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${work_dir}/build" -G Ninja
            ${toolchain_args} "-DBrevimo_DIR=${package_dir}" "-DCMAKE_CXX_COMPILER=${CXX}"
            "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "configuring the consumer against ${prefix} failed")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build "${work_dir}/build" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "building the consumer against ${prefix} failed")
  endif()

  execute_process(COMMAND ${EMULATOR} "${work_dir}/build/consumer${EXE_SUFFIX}"
                  OUTPUT_VARIABLE output RESULT_VARIABLE status)
  set(expected "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\nSecure Login (Zero-Trust)\n")
  if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
    message(FATAL_ERROR "consumer printed:\n${output}(status ${status})")
  endif()
endfunction()

# brevimo_check_pkg_config_consumer(<prefix> <work dir>)
function(brevimo_check_pkg_config_consumer prefix work_dir)
  find_program(PKG_CONFIG_PROGRAM NAMES pkg-config pkgconf)
  if(NOT PKG_CONFIG_PROGRAM OR CXX MATCHES "(^|[/\\])cl(\\.exe)?$")
    message(STATUS "no pkg-config or no GCC-style compiler: the pkg-config consumer is skipped")
    return()
  endif()
  file(GLOB_RECURSE pc_files "${prefix}/*/brevimo.pc")
  list(LENGTH pc_files pc_count)
  if(NOT pc_count EQUAL 1)
    message(FATAL_ERROR "expected one brevimo.pc under ${prefix}, found: ${pc_files}")
  endif()
  get_filename_component(pc_dir "${pc_files}" DIRECTORY)
  set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
  execute_process(COMMAND "${PKG_CONFIG_PROGRAM}" --cflags --libs brevimo
                  OUTPUT_VARIABLE pc_flags OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config --cflags --libs brevimo failed")
  endif()
  separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
  separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
  separate_arguments(linker_flags UNIX_COMMAND "${LINKER_FLAGS}")
  file(MAKE_DIRECTORY "${work_dir}")
  set(pc_consumer "${work_dir}/pc-consumer${EXE_SUFFIX}")
  execute_process(
    COMMAND ${CXX} ${cxx_flags} -std=c++17 "${SOURCE_DIR}/pkg_config_main.cpp" -o "${pc_consumer}"
            ${pc_flags} ${linker_flags}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "building the pkg-config consumer against ${prefix} failed")
  endif()
  execute_process(COMMAND ${EMULATOR} "${pc_consumer}" OUTPUT_VARIABLE output RESULT_VARIABLE status)
  set(expected "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n94287082\n")
  if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
    message(FATAL_ERROR "pkg-config consumer printed:\n${output}(status ${status})")
  endif()
endfunction()
