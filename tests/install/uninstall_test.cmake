# SPDX-License-Identifier: MIT
# An install into a fresh DESTDIR, then the uninstall `make uninstall` runs on its list of
# files: no file is left, nor the directories of the project's own name.
#   cmake -DBUILD_DIR=<tree> -DWORK=<destdir> -DSOURCE_DIR=<source tree> -P uninstall_test.cmake
file(REMOVE_RECURSE "${WORK}")
set(ENV{DESTDIR} "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" OUTPUT_QUIET
  COMMAND_ERROR_IS_FATAL ANY)
# As `make install` keeps it: every path with the DESTDIR in front.
file(READ "${BUILD_DIR}/install_manifest.txt" installed)
string(REGEX REPLACE "(^|\n)/" "\\1${WORK}/" installed "${installed}")
file(WRITE "${WORK}.manifest" "${installed}")
# Counted by lines: a bracket in a name ([) would join the elements of a CMake list.
string(REGEX MATCHALL "\n" lines "${installed}")
list(LENGTH lines count)
if(count LESS 20)
  message(FATAL_ERROR "the install listed only ${count} files")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST=${WORK}.manifest
  -P ${SOURCE_DIR}/cmake/Uninstall.cmake OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE left LIST_DIRECTORIES false "${WORK}/*")
file(GLOB_RECURSE own_dirs LIST_DIRECTORIES true "${WORK}/*")
list(FILTER own_dirs INCLUDE REGEX "/brindle$")
if(left OR own_dirs OR EXISTS "${WORK}.manifest")
  message(FATAL_ERROR "left after uninstall: ${left} ${own_dirs}")
endif()
file(REMOVE_RECURSE "${WORK}")
