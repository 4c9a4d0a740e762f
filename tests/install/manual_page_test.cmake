# One installed manual page: groff with every warning says nothing, and man shows its sections.
#   cmake -DPAGE=<path below MAN_DIR> -DMAN_DIR=<installed man directory> -P manual_page_test.cmake
execute_process(COMMAND groff -ww -z -man "${PAGE}" WORKING_DIRECTORY "${MAN_DIR}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE} (status ${status}):\n${out}${err}")
endif()

set(ENV{MANWIDTH} 80)
execute_process(COMMAND man -l -P cat "${PAGE}" WORKING_DIRECTORY "${MAN_DIR}"
  RESULT_VARIABLE status OUTPUT_VARIABLE shown ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "man -l ${PAGE} (status ${status}): ${err}")
endif()
foreach(section NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES
    "SEE ALSO")
  if(NOT shown MATCHES "\n${section}\n")
    message(FATAL_ERROR "${PAGE} has no ${section} section:\n${shown}")
  endif()
endforeach()
