# The manual pages, made from their mdoc sources in doc/man/, which carry the
# project's version themselves (tests/docs checks it): each page is copied
# to the build tree and compressed with gzip -9n
# (no name, no time stamp, so that two builds give the same bytes) as
# Debian installs manual pages. A host without gzip installs them as they
# are. The pages need no generator, so nothing here is required to build or
# run the programs.
#
# Sets BREVIMO_MAN_PAGES: the pages to install, each as "<file>|<section>".

find_program(BREVIMO_GZIP gzip)
mark_as_advanced(BREVIMO_GZIP)

# brevimo_gzip(<output variable> <file>): adds the command that writes
# <file>.gz beside <file>, and returns the name of the compressed file (or of
# <file> itself when there is no gzip).
function(brevimo_gzip output file)
  if(NOT BREVIMO_GZIP)
    set(${output} "${file}" PARENT_SCOPE)
    return()
  endif()
  add_custom_command(OUTPUT "${file}.gz"
    COMMAND "${BREVIMO_GZIP}" -9 -n -k -f "${file}"
    DEPENDS "${file}"
    COMMENT "Compressing ${file}"
    VERBATIM)
  set(${output} "${file}.gz" PARENT_SCOPE)
endfunction()

set(BREVIMO_MAN_DIR ${PROJECT_BINARY_DIR}/doc/man)
set(BREVIMO_MAN_PAGES "")
set(brevimo_doc_outputs "")
foreach(page brevimo.1 veltaro_desktop.1 brevimo-engines.7)
  configure_file(${PROJECT_SOURCE_DIR}/doc/man/${page} ${BREVIMO_MAN_DIR}/${page} COPYONLY)
  brevimo_gzip(installed ${BREVIMO_MAN_DIR}/${page})
  string(REGEX REPLACE ".*\\." "" section "${page}")
  list(APPEND BREVIMO_MAN_PAGES "${installed}|${section}")
  list(APPEND brevimo_doc_outputs "${installed}")
endforeach()

add_custom_target(brevimo_docs ALL DEPENDS ${brevimo_doc_outputs})
