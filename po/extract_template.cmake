# SPDX-License-Identifier: MIT
# Writes the message template of one text domain with xgettext.
#   cmake -DDOMAIN=brindle|xdg-homeplaces -DOUTPUT=<file.pot> -DSOURCE_DIR=<tree>
#         [-DSOURCES_FILE=<list of sources, one a line, relative to SOURCE_DIR>]
#         -P extract_template.cmake
# brindle: the message texts marked in the sources of test.
# xdg-homeplaces: the directory names of the system defaults file, component by component,
# which is what the updater asks its catalogue for, the autostart entries' Name and Comment,
# and the texts of the companion's notifications.
cmake_minimum_required(VERSION 3.25)
find_program(XGETTEXT xgettext REQUIRED)

# xgettext asks for a bug address this project does not have; only its errors matter.
function(run_xgettext)
  execute_process(COMMAND ${XGETTEXT} ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE diagnostics
    WORKING_DIRECTORY ${SOURCE_DIR})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "xgettext failed:\n${diagnostics}")
  endif()
endfunction()

set(common_options --from-code=UTF-8 --add-comments=TRANSLATORS: --package-name=brindle
  -o ${OUTPUT})

if(DOMAIN STREQUAL "brindle")
  run_xgettext(${common_options} --sort-by-file --language=C++
    --keyword=_ --keyword=N_ --keyword=dcgettext:2 --keyword=syntax_error:1
    --flag=syntax_error:1:c-format
    --files-from=${SOURCES_FILE})
elseif(DOMAIN STREQUAL "xdg-homeplaces")
  # A line is NAME=path (blanks around '=' allowed, '#' starts a comment); xgettext reads
  # the names from a marked-up copy, one call per component.
  file(STRINGS ${SOURCE_DIR}/data/homeplaces.defaults lines)
  set(marked "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*([^ \t=#][^ \t=]*)[ \t]*=?[ \t]*(.+)$")
      set(key ${CMAKE_MATCH_1})
      string(REPLACE "/" ";" components "${CMAKE_MATCH_2}")
      foreach(component IN LISTS components)
        if(NOT component STREQUAL "")
          string(APPEND marked "/* TRANSLATORS: name of the XDG_${key}_DIR directory */\n"
            "N_(\"${component}\");\n")
        endif()
      endforeach()
    endif()
  endforeach()
  get_filename_component(work_dir ${OUTPUT} DIRECTORY)
  set(marked_file ${work_dir}/homeplaces.defaults.c)
  file(WRITE ${marked_file} "${marked}")
  run_xgettext(${common_options} --language=C --keyword=N_ --no-location ${marked_file})
  file(REMOVE ${marked_file})
  run_xgettext(${common_options} --join-existing --language=Desktop
    data/xdg-homeplaces-update.desktop.in session/xdg-homeplaces-ask.desktop.in)
  file(GLOB companion_texts RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/companion/texts/*.cpp)
  list(SORT companion_texts)
  run_xgettext(${common_options} --join-existing --language=C++ ${companion_texts})
else()
  message(FATAL_ERROR "unknown text domain '${DOMAIN}'")
endif()
