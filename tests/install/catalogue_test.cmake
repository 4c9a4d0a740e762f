# SPDX-License-Identifier: MIT
# One translation: it compiles under msgfmt --check and has every message of a template extracted
# afresh from the sources, none of them fuzzy (msgcmp). Every message is translated, except that a
# catalogue of the directory names may leave one untranslated when the entry says so in a
# translator comment starting "Left untranslated:" (gettext then shows the English text); the
# diagnostics of test have no such exception, since a half-translated one mixes two languages.
# In the directory names' domain every name, translated or not, must be a usable single path
# component in NFC, and the eight of a language distinct.
#   cmake -DPO=<file.po> -DTEMPLATE=<fresh .pot> -DDOMAIN=<text domain> -P catalogue_test.cmake
cmake_minimum_required(VERSION 3.25)
find_program(MSGFMT msgfmt REQUIRED)
find_program(MSGCMP msgcmp REQUIRED)
find_program(MSGATTRIB msgattrib REQUIRED)
find_program(MSGGREP msggrep REQUIRED)
find_program(UCONV uconv REQUIRED)

set(left_untranslated "Left untranslated:")

execute_process(COMMAND ${MSGFMT} --check -o /dev/null "${PO}"
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "msgfmt --check ${PO}:\n${err}")
endif()
execute_process(COMMAND ${MSGCMP} --use-untranslated "${PO}" "${TEMPLATE}"
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PO} lacks messages of the sources or marks them fuzzy:\n${err}")
endif()

# The entries of PO that `msgattrib ATTRIBUTE`, then `msggrep` with each further list of
# options ('|' between options), keep, one line per string; empty when none is left.
function(select_entries result attribute)
  set(commands COMMAND ${MSGATTRIB} ${attribute} --no-obsolete --no-wrap "${PO}")
  foreach(filter IN LISTS ARGN)
    string(REPLACE "|" ";" filter "${filter}")
    list(APPEND commands COMMAND ${MSGGREP} --no-wrap ${filter})
  endforeach()
  execute_process(${commands} OUTPUT_VARIABLE entries RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "reading ${PO} failed:\n${err}")
  endif()
  set(${result} "${entries}" PARENT_SCOPE)
endfunction()

# The message IDs of such entries, one a line, for a readable failure.
function(message_ids result entries)
  string(REGEX MATCHALL "\nmsgid \"[^\"\n][^\n]*" ids "\n${entries}")
  list(JOIN ids "" ids)
  set(${result} "${ids}" PARENT_SCOPE)
endfunction()

if(DOMAIN STREQUAL "xdg-homeplaces")
  select_entries(unexplained --untranslated "-v|-C|-e|${left_untranslated}")
  select_entries(stale --translated "-C|-e|${left_untranslated}")
  if(NOT stale STREQUAL "")
    message_ids(stale "${stale}")
    message(FATAL_ERROR "${PO} says translated messages are left untranslated:${stale}")
  endif()
else()
  select_entries(unexplained --untranslated)
endif()
if(NOT unexplained STREQUAL "")
  message_ids(unexplained "${unexplained}")
  message(FATAL_ERROR "${PO} leaves messages untranslated:${unexplained}")
endif()

if(NOT DOMAIN STREQUAL "xdg-homeplaces")
  return()
endif()

# The names as the updater would make them: the translation, or the English name without one.
select_entries(entries --no-fuzzy "-X|-e|name of the XDG_")
string(REPLACE ";" "\\;" entries "${entries}")
string(REPLACE "\n" ";" lines "${entries}")
set(names "")
foreach(line IN LISTS lines)
  if(line MATCHES "^msgid \"(.*)\"$")
    set(english "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^msgstr \"(.*)\"$")
    set(name "${CMAKE_MATCH_1}")
    if(name STREQUAL "")
      set(name "${english}")
    endif()
    list(APPEND names "${name}")
  endif()
endforeach()
list(LENGTH names count)
if(count EQUAL 0)
  message(FATAL_ERROR "${PO} has no directory names")
endif()

set(faults "")
foreach(name IN LISTS names)
  if(name MATCHES "/")
    string(APPEND faults "\"${name}\" has a '/', so it is not a single path component\n")
  endif()
  # Blanks in hexadecimal UTF-8: space, tab, no-break space, ideographic space.
  string(HEX "${name}" hex)
  if(hex MATCHES "^(20|09|c2a0|e38080)|(20|09|c2a0|e38080)$")
    string(APPEND faults "\"${name}\" begins or ends with a blank\n")
  endif()
  if(name MATCHES "\\\\")
    string(APPEND faults "\"${name}\" has an escape sequence (a control character, quote or backslash)\n")
  endif()
  if(name STREQUAL "" OR name STREQUAL "." OR name STREQUAL "..")
    string(APPEND faults "\"${name}\" names no directory of its own\n")
  endif()
endforeach()

list(JOIN names "\n" text)
get_filename_component(scratch "${TEMPLATE}" DIRECTORY)
get_filename_component(language "${PO}" NAME_WE)
set(names_file "${scratch}/${DOMAIN}.${language}.names")
file(WRITE "${names_file}" "${text}\n")
execute_process(COMMAND ${UCONV} -f UTF-8 -t UTF-8 -x Any-NFC "${names_file}"
  OUTPUT_VARIABLE normalised RESULT_VARIABLE status ERROR_VARIABLE err)
file(REMOVE "${names_file}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "uconv could not read the names of ${PO} as UTF-8:\n${err}")
endif()
string(REPLACE ";" "\\;" normalised "${normalised}")
string(REPLACE "\n" ";" normalised "${normalised}")
list(POP_BACK normalised)
foreach(name nfc IN ZIP_LISTS names normalised)
  if(NOT name STREQUAL nfc)
    string(APPEND faults "\"${name}\" is not in NFC (that is \"${nfc}\")\n")
  endif()
endforeach()

set(seen "")
foreach(name IN LISTS names)
  string(TOLOWER "${name}" folded)
  if(folded IN_LIST seen)
    string(APPEND faults "\"${name}\" names two of the directories (letter case aside)\n")
  endif()
  list(APPEND seen "${folded}")
endforeach()

if(NOT faults STREQUAL "")
  message(FATAL_ERROR "directory names of ${PO}:\n${faults}")
endif()
