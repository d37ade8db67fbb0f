# Installs the build tree into a scratch prefix, checks the installed tree,
# then builds and runs the CMake and the pkg-config consumers against it.
# Inputs: BUILD_DIR, SOURCE_DIR, WORK_DIR, LAYOUT (PREFIX or WINDOWS), CXX,
# CXX_FLAGS, LINKER_FLAGS, TOOLCHAIN, EMULATOR (a list) and EXE_SUFFIX (the
# last three may be empty).
include(${CMAKE_CURRENT_LIST_DIR}/installed_tree.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/consumers.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install failed: ${status}")
endif()
brevimo_check_installed_tree("${prefix}" ${LAYOUT})
brevimo_check_cmake_consumer("${prefix}" "${WORK_DIR}/cmake-consumer")
brevimo_check_pkg_config_consumer("${prefix}" "${WORK_DIR}/pc-consumer")
file(REMOVE_RECURSE "${WORK_DIR}")
