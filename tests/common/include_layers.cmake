# SPDX-License-Identifier: MIT
# The include-layer check, included by a script that names its layers: fails when a file of
# SOURCE_DIR includes a header of its own layer or one above it, or lies in no layer.
# The including script sets layer_0 ... layer_<top_layer> (file names without extension, or a
# directory as "name/", whose files may include one another), `mutual` (files of one layer
# that may include each other) and `subject` (what the message calls the files).
cmake_minimum_required(VERSION 3.25)

# The layer of a file or header named relative to SOURCE_DIR: its directory's when it lies in
# one, else its own name's; empty when it is in none.
function(layer_of path out)
  get_filename_component(directory "${path}" DIRECTORY)
  if(directory)
    set(key "${directory}/")
  else()
    get_filename_component(key "${path}" NAME_WE)
  endif()
  foreach(level RANGE ${top_layer})
    if(key IN_LIST layer_${level})
      set(${out} ${level} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(patterns ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
foreach(level RANGE ${top_layer})
  foreach(key IN LISTS layer_${level})
    if(key MATCHES "/$")
      list(APPEND patterns ${SOURCE_DIR}/${key}*.cpp ${SOURCE_DIR}/${key}*.h)
    endif()
  endforeach()
endforeach()
file(GLOB files RELATIVE ${SOURCE_DIR} ${patterns})

set(faults "")
foreach(file IN LISTS files)
  get_filename_component(name ${file} NAME_WE)
  get_filename_component(directory ${file} DIRECTORY)
  layer_of(${file} level)
  if(level STREQUAL "")
    string(APPEND faults "  ${file}: in no layer\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^#include \"[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header ${line})
    get_filename_component(header_name ${header} NAME_WE)
    get_filename_component(header_directory ${header} DIRECTORY)
    layer_of(${header} header_level)
    # A header of no layer is no file of SOURCE_DIR's, or is reported as one in no layer.
    if(header_level STREQUAL "" OR header_level LESS level)
      continue()
    endif()
    # A file's own header, a header of the same directory layer, the files allowed each other.
    if(header_directory STREQUAL directory AND (header_name STREQUAL name OR directory))
      continue()
    endif()
    if(name IN_LIST mutual AND header_name IN_LIST mutual)
      continue()
    endif()
    string(APPEND faults "  ${file} includes ${header}\n")
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Includes that run up the ${subject}'s layers:\n${faults}")
endif()
