# One translation: it compiles under msgfmt --check and translates every message of a template
# extracted afresh from the sources (msgcmp fails on a missing, untranslated or fuzzy one).
#   cmake -DPO=<file.po> -DTEMPLATE=<fresh .pot> -P catalogue_test.cmake
find_program(MSGFMT msgfmt REQUIRED)
find_program(MSGCMP msgcmp REQUIRED)
execute_process(COMMAND ${MSGFMT} --check -o /dev/null "${PO}"
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "msgfmt --check ${PO}:\n${err}")
endif()
execute_process(COMMAND ${MSGCMP} "${PO}" "${TEMPLATE}" RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PO} lacks messages of the sources:\n${err}")
endif()
