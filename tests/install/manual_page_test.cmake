# SPDX-License-Identifier: MIT
# One installed manual page: groff with every warning says nothing, man shows its sections
# (a file format's page has no options and no exit status), and its header names the section
# it is installed in and the version.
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
string(REGEX MATCH "[^.]+$" installed_section "${PAGE}")
set(sections NAME SYNOPSIS DESCRIPTION ENVIRONMENT FILES EXAMPLES "SEE ALSO")
set(program_sections OPTIONS "EXIT STATUS")
if(installed_section MATCHES "^5")
  foreach(section IN LISTS program_sections)
    if(shown MATCHES "\n${section}\n")
      message(FATAL_ERROR "${PAGE}, a file format, has a ${section} section")
    endif()
  endforeach()
else()
  list(APPEND sections ${program_sections})
endif()
foreach(section IN LISTS sections)
  if(NOT shown MATCHES "\n${section}\n")
    message(FATAL_ERROR "${PAGE} has no ${section} section:\n${shown}")
  endif()
endforeach()
# The page of [ is only a reference to test's; its header is test's.
file(STRINGS "${MAN_DIR}/${PAGE}" header REGEX "^\\.(TH|so) " LIMIT_COUNT 1)
if(NOT header MATCHES "^\\.so " AND
    NOT header MATCHES "^\\.TH [^ ]+ ${installed_section} [^ ]+ \"brindle ${VERSION}\" ")
  message(FATAL_ERROR "${PAGE}: the header does not name section ${installed_section} and "
    "version ${VERSION}: ${header}")
endif()
