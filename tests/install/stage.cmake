# SPDX-License-Identifier: MIT
# Installs the build tree into a fresh DESTDIR, as `make install DESTDIR=...` does.
#   cmake -DBUILD_DIR=<tree> -DSTAGE=<destdir> -P stage.cmake
file(REMOVE_RECURSE "${STAGE}")
set(ENV{DESTDIR} "${STAGE}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
