# Installs the build tree into a scratch prefix, builds the consumer against
# it with the same compiler, flags and toolchain, and checks what it prints,
# running it through the target's emulator when there is one.
# Inputs: BUILD_DIR, SOURCE_DIR, WORK_DIR, CXX, CXX_FLAGS, LINKER_FLAGS,
# TOOLCHAIN, EMULATOR (a list) and EXE_SUFFIX (the last three may be empty).
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install failed: ${status}")
endif()
foreach(installed bin/veltaro_desktop${EXE_SUFFIX} bin/brevimo${EXE_SUFFIX}
        include/brevimo/crypto.h include/brevimo/secure_auth_engine.h
        include/brevimo/procurement_engine.h include/brevimo/i18n_engine.h)
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()

# The package is named by its directory: a cross toolchain searches only the
# target's root, where the scratch prefix is not.
file(GLOB package_dir "${prefix}/lib*/cmake/Brevimo")
set(toolchain_args "")
if(TOOLCHAIN)
  set(toolchain_args "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}/build" -G Ninja
          ${toolchain_args} "-DBrevimo_DIR=${package_dir}" "-DCMAKE_CXX_COMPILER=${CXX}"
          "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the consumer failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${WORK_DIR}/build" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building the consumer failed")
endif()

execute_process(COMMAND ${EMULATOR} "${WORK_DIR}/build/consumer${EXE_SUFFIX}"
                OUTPUT_VARIABLE output RESULT_VARIABLE status)
set(expected "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\nSecure Login (Zero-Trust)\n")
if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
  message(FATAL_ERROR "consumer printed:\n${output}(status ${status})")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")

# --- pkg-config -------------------------------------------------------------
# A build that knows only `pkg-config --cflags --libs brevimo`, on a tree of
# its own: the compiler is called directly with those flags (a GCC-style
# command line, so not for MSVC).
find_program(PKG_CONFIG_PROGRAM NAMES pkg-config pkgconf)
if(NOT PKG_CONFIG_PROGRAM OR CXX MATCHES "(^|[/\\])cl(\\.exe)?$")
  message(STATUS "no pkg-config or no GCC-style compiler: the pkg-config consumer is skipped")
  return()
endif()
set(pc_prefix "${WORK_DIR}/pc-prefix")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${pc_prefix}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install failed: ${status}")
endif()
file(GLOB_RECURSE pc_files "${pc_prefix}/*/brevimo.pc")
list(LENGTH pc_files pc_count)
if(NOT EXISTS "${pc_prefix}/include/brevimo/otp.h" OR NOT pc_count EQUAL 1)
  message(FATAL_ERROR "not installed: include/brevimo/otp.h or brevimo.pc")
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
set(pc_consumer "${WORK_DIR}/pc-consumer${EXE_SUFFIX}")
execute_process(
  COMMAND ${CXX} ${cxx_flags} -std=c++17 "${SOURCE_DIR}/pkg_config_main.cpp" -o "${pc_consumer}"
          ${pc_flags} ${linker_flags}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building the pkg-config consumer failed")
endif()
execute_process(COMMAND ${EMULATOR} "${pc_consumer}" OUTPUT_VARIABLE output RESULT_VARIABLE status)
set(expected "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n94287082\n")
if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
  message(FATAL_ERROR "pkg-config consumer printed:\n${output}(status ${status})")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
