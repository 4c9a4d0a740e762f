# SPDX-License-Identifier: MIT
# The installed autostart entry: skipped by systemd's autostart generator and by GNOME under
# systemd (a systemd session runs the updater through its user unit instead), passed over once
# the program is gone, without the notes for translators, and its Name and Comment in every
# language whose catalogue translates them.
#   cmake -DENTRY=<installed entry> -DTRANSLATIONS=<po directory> [-DGENERATOR=<program>]
#         -DSCRATCH=<directory> -P autostart_entry_test.cmake
cmake_minimum_required(VERSION 3.25)
find_program(MSGATTRIB msgattrib REQUIRED)
find_program(MSGGREP msggrep REQUIRED)

file(STRINGS "${ENTRY}" lines ENCODING UTF-8)
set(faults "")
foreach(required "TryExec=xdg-homeplaces-update" "X-systemd-skip=true"
    "X-GNOME-HiddenUnderSystemd=true")
  if(NOT required IN_LIST lines)
    string(APPEND faults "no line \"${required}\"\n")
  endif()
endforeach()
# The notes for translators stay in the template.
set(notes ${lines})
list(FILTER notes INCLUDE REGEX "^#.*TRANSLATORS")
if(notes)
  string(APPEND faults "notes for translators: ${notes}\n")
endif()

# Whether the catalogue of `language` translates the message whose ID begins with `start`.
function(translates result language start)
  execute_process(
    COMMAND ${MSGGREP} --no-wrap -K -e "^${start}" "${TRANSLATIONS}/${language}.po"
    COMMAND ${MSGATTRIB} --translated --no-wrap
    OUTPUT_VARIABLE found COMMAND_ERROR_IS_FATAL ANY)
  string(FIND "${found}" "msgid \"${start}" at)
  if(at EQUAL -1)
    set(${result} FALSE PARENT_SCOPE)
  else()
    set(${result} TRUE PARENT_SCOPE)
  endif()
endfunction()

file(STRINGS "${TRANSLATIONS}/LINGUAS" linguas)
foreach(line IN LISTS linguas)
  string(REGEX REPLACE "#.*" "" line "${line}")
  separate_arguments(languages UNIX_COMMAND "${line}")
  foreach(language IN LISTS languages)
    foreach(key_and_message "Name;User directories update" "Comment;Keeps the well-known")
      list(GET key_and_message 0 key)
      list(GET key_and_message 1 start)
      set(pattern "^${key}\\[${language}\\]=.")
      set(present ${lines})
      list(FILTER present INCLUDE REGEX "${pattern}")
      translates(translated ${language} "${start}")
      if(translated AND NOT present)
        string(APPEND faults "no ${key}[${language}] although its catalogue translates it\n")
      elseif(present AND NOT translated)
        string(APPEND faults "a ${key}[${language}] that its catalogue does not translate\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(GENERATOR)
  # A directory of its own for the generator's units, and an empty user configuration, so
  # only the installed autostart directory is scanned.
  file(REMOVE_RECURSE "${SCRATCH}")
  file(MAKE_DIRECTORY "${SCRATCH}/units" "${SCRATCH}/config")
  get_filename_component(autostart_dir "${ENTRY}" DIRECTORY)
  get_filename_component(config_dir "${autostart_dir}" DIRECTORY)
  set(ENV{XDG_CONFIG_HOME} "${SCRATCH}/config")
  set(ENV{XDG_CONFIG_DIRS} "${config_dir}")
  # The generator tells why it skips an entry only at debug level.
  set(ENV{SYSTEMD_LOG_LEVEL} debug)
  set(ENV{SYSTEMD_LOG_TARGET} console)
  set(units "${SCRATCH}/units")
  execute_process(COMMAND ${GENERATOR} ${units} ${units} ${units}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(GLOB_RECURSE made LIST_DIRECTORIES true "${units}/*")
  if(NOT status EQUAL 0)
    string(APPEND faults "the autostart generator failed (${status}):\n${err}")
  endif()
  if(made)
    string(APPEND faults "the autostart generator made units: ${made}\n")
  endif()
  get_filename_component(entry_name "${ENTRY}" NAME)
  string(FIND "${out}${err}" "${entry_name}: not generating unit, marked as skipped" at)
  if(at EQUAL -1)
    string(APPEND faults "the autostart generator did not say it skips the entry:\n${out}${err}")
  endif()
endif()

if(NOT faults STREQUAL "")
  message(FATAL_ERROR "${ENTRY}:\n${faults}")
endif()
