# SPDX-License-Identifier: MIT
# Fails when a source file lacks its licence identifier line near the top.
# Run as: cmake -DSOURCE_DIR=<source> -DBINARY_DIR=<build tree> -P licence_lines.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.c ${SOURCE_DIR}/*.cmake
  ${SOURCE_DIR}/*CMakeLists.txt ${SOURCE_DIR}/*.sh ${SOURCE_DIR}/*.in)
set(faults "")
foreach(file IN LISTS files)
  # Build trees, the package's staging and the repository's own files are not sources.
  string(FIND "${SOURCE_DIR}/${file}" "${BINARY_DIR}/" in_build_tree)
  if(file MATCHES "^(build|obj-[^/]*|debian|\\.git)/" OR in_build_tree EQUAL 0)
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} head LIMIT_COUNT 3)
  if(NOT head MATCHES "SPDX-License-Identifier: MIT")
    string(APPEND faults "  ${file}\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "Source files without their licence line:\n${faults}")
endif()
