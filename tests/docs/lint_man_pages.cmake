# Checks the manual pages as they are installed (the version filled in):
# mandoc -Tlint reports nothing above style level, and man (groff), which
# renders them on Debian, prints no warning either.
# Inputs: MAN_DIR, the directory of the configured pages.
# Prints "SKIPPED: <reason>" (the test's skip pattern) without mandoc.
find_program(MANDOC mandoc)
if(NOT MANDOC)
  message("SKIPPED: mandoc is not installed, so the manual pages were not linted")
  return()
endif()
find_program(MAN man)
file(GLOB pages "${MAN_DIR}/*.[1-9]")
if(NOT pages)
  message(FATAL_ERROR "no manual pages in ${MAN_DIR}")
endif()
set(failed "")
foreach(page IN LISTS pages)
  execute_process(COMMAND "${MANDOC}" -Tlint -W warning "${page}"
                  OUTPUT_VARIABLE findings ERROR_VARIABLE findings RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT findings STREQUAL "")
    string(APPEND failed "${findings}")
  endif()
  if(MAN)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
              "${MAN}" --warnings -E UTF-8 -l "${page}"
      OUTPUT_QUIET ERROR_VARIABLE warnings RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
      string(APPEND failed "man -l ${page}: ${warnings}\n")
    endif()
  endif()
endforeach()
if(NOT failed STREQUAL "")
  message(FATAL_ERROR "manual pages with findings:\n${failed}")
endif()
