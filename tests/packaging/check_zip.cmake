# Makes the Windows .zip of the build under test with cpack, checks that it
# holds both programs, the README with its doc/ pages, the changelog and
# the licence and nothing else, unpacks it, and runs the programs from there (through EMULATOR,
# wine): brevimo --version, and the scenario against its golden report.
# Inputs: BUILD_DIR, WORK_DIR, CPACK, VERSION, GOLDEN, EMULATOR (a list),
# SOURCE_DIR.
include(${CMAKE_CURRENT_LIST_DIR}/scenario.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${CPACK}" --config "${BUILD_DIR}/CPackConfig.cmake" -G ZIP
                        -B "${WORK_DIR}/out"
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack -G ZIP failed:\n${output}")
endif()
set(name "brevimo-${VERSION}-windows-x86_64")
if(NOT EXISTS "${WORK_DIR}/out/${name}.zip")
  file(GLOB made "${WORK_DIR}/out/*.zip")
  message(FATAL_ERROR "expected ${name}.zip, found: ${made}")
endif()

file(MAKE_DIRECTORY "${WORK_DIR}/unpacked")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${WORK_DIR}/out/${name}.zip"
                WORKING_DIRECTORY "${WORK_DIR}/unpacked" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${name}.zip")
endif()
set(top "${WORK_DIR}/unpacked/${name}")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${top}" "${top}/*")
list(SORT files)
file(GLOB pages RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/doc/*.md")
set(expected CHANGELOG.md LICENSE README.md bin/brevimo.exe bin/veltaro_desktop.exe ${pages})
list(SORT expected)
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "${name}.zip holds: ${files}\nexpected: ${expected}")
endif()

execute_process(COMMAND ${EMULATOR} "${top}/bin/brevimo.exe" --version OUTPUT_VARIABLE output
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT output STREQUAL "brevimo ${VERSION}\n")
  message(FATAL_ERROR "packaged brevimo.exe --version printed: ${output}(status ${status})")
endif()
brevimo_check_scenario("${top}/bin/veltaro_desktop.exe" "${WORK_DIR}/scenario" "${GOLDEN}")
file(REMOVE_RECURSE "${WORK_DIR}")
