# Installs the build tree into a scratch prefix, builds the consumer against
# it with the same compiler and flags, and checks what it prints.
# Inputs: BUILD_DIR, SOURCE_DIR, WORK_DIR, CXX, CXX_FLAGS, LINKER_FLAGS.
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install failed: ${status}")
endif()
foreach(installed bin/veltaro_desktop include/brevimo/crypto.h
        include/brevimo/secure_auth_engine.h include/brevimo/procurement_engine.h
        include/brevimo/i18n_engine.h)
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}/build" -G Ninja
          "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX}"
          "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the consumer failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${WORK_DIR}/build" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building the consumer failed")
endif()

execute_process(COMMAND "${WORK_DIR}/build/consumer" OUTPUT_VARIABLE output RESULT_VARIABLE status)
set(expected "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\nSecure Login (Zero-Trust)\n")
if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
  message(FATAL_ERROR "consumer printed:\n${output}(status ${status})")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
