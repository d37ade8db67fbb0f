# brevimo_check_scenario(<program> <work dir> <golden file>)
# Runs a packaged veltaro_desktop (through EMULATOR, a list the caller sets,
# when there is one) in an empty directory with its settings unset, and
# compares its report line by line with the golden file, as the scenario
# test does for the built program: a placeholder of the golden file stands
# for the part that changes from run to run, {{NS}} for 19 digits, {{CODE}}
# for 6 and {{SIGNATURE}} for 64 hexadecimal digits. Lines are taken one by
# one rather than as CMake lists, so that no ';' or '[' of the report is
# read as list syntax.

# brevimo_pop_line(<text variable> <line variable>): removes the first line
# of the text, with its line end, and returns it without.
macro(brevimo_pop_line text_var line_var)
  string(FIND "${${text_var}}" "\n" brevimo_end)
  if(brevimo_end EQUAL -1)
    set(${line_var} "${${text_var}}")
    set(${text_var} "")
  else()
    string(SUBSTRING "${${text_var}}" 0 ${brevimo_end} ${line_var})
    math(EXPR brevimo_end "${brevimo_end} + 1")
    string(SUBSTRING "${${text_var}}" ${brevimo_end} -1 ${text_var})
  endif()
endmacro()

# brevimo_line_matches(<result variable> <golden line> <actual line>)
function(brevimo_line_matches result want got)
  set(${result} FALSE PARENT_SCOPE)
  string(FIND "${want}" "{{" open)
  if(open EQUAL -1)
    if(want STREQUAL got)
      set(${result} TRUE PARENT_SCOPE)
    endif()
    return()
  endif()
  string(FIND "${want}" "}}" close)
  string(SUBSTRING "${want}" 0 ${open} prefix)
  math(EXPR token_start "${open} + 2")
  math(EXPR token_length "${close} - ${token_start}")
  string(SUBSTRING "${want}" ${token_start} ${token_length} token)
  math(EXPR suffix_start "${close} + 2")
  string(SUBSTRING "${want}" ${suffix_start} -1 suffix)
  if(token STREQUAL "NS")
    set(length 19)
    set(pattern "^[0-9]+$")
  elseif(token STREQUAL "CODE")
    set(length 6)
    set(pattern "^[0-9]+$")
  elseif(token STREQUAL "SIGNATURE")
    set(length 64)
    set(pattern "^[0-9a-f]+$")
  else()
    message(FATAL_ERROR "unknown placeholder {{${token}}} in the golden file")
  endif()
  string(LENGTH "${prefix}" prefix_length)
  string(LENGTH "${suffix}" suffix_length)
  string(LENGTH "${got}" got_length)
  math(EXPR middle_length "${got_length} - ${prefix_length} - ${suffix_length}")
  if(NOT middle_length EQUAL length)
    return()
  endif()
  string(SUBSTRING "${got}" 0 ${prefix_length} got_prefix)
  string(SUBSTRING "${got}" ${prefix_length} ${middle_length} got_middle)
  math(EXPR got_suffix_start "${prefix_length} + ${middle_length}")
  string(SUBSTRING "${got}" ${got_suffix_start} -1 got_suffix)
  if(got_prefix STREQUAL prefix AND got_suffix STREQUAL suffix AND got_middle MATCHES "${pattern}")
    set(${result} TRUE PARENT_SCOPE)
  endif()
endfunction()

function(brevimo_check_scenario program work_dir golden_file)
  file(REMOVE_RECURSE "${work_dir}")
  file(MAKE_DIRECTORY "${work_dir}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=VELTARO_EXEC_PASSWORD
            --unset=BREVIMO_SESSION_SIGNING_KEY --unset=BREVIMO_TOTP_SECRET
            --unset=BREVIMO_SHA256_PATH ${EMULATOR} "${program}"
    WORKING_DIRECTORY "${work_dir}"
    OUTPUT_VARIABLE report ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "${program} ended with status ${status}, standard error:\n${errors}")
  endif()
  if(NOT EXISTS "${work_dir}/backup_disaster_recovery_PT_BREVIMO_PALM_01.json")
    message(FATAL_ERROR "${program} wrote no backup file")
  endif()

  file(READ "${golden_file}" golden)
  if(NOT report MATCHES "\n$")
    message(FATAL_ERROR "${program}: the report does not end with a line end")
  endif()
  set(number 0)
  while(NOT golden STREQUAL "" OR NOT report STREQUAL "")
    math(EXPR number "${number} + 1")
    if(golden STREQUAL "" OR report STREQUAL "")
      message(FATAL_ERROR "${program}: the report and the golden file differ in length "
        "from line ${number}")
    endif()
    brevimo_pop_line(golden want)
    brevimo_pop_line(report got)
    brevimo_line_matches(same "${want}" "${got}")
    if(NOT same)
      message(FATAL_ERROR "${program}: line ${number} differs from the golden report\n"
        "expected: ${want}\n     got: ${got}")
    endif()
  endwhile()
  file(REMOVE_RECURSE "${work_dir}")
endfunction()
