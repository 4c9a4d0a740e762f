# SPDX-License-Identifier: MIT
# Fails when an updater file includes a header of a layer above its own, or when a file lies in
# no layer. Run as: cmake -DSOURCE_DIR=<source>/updater -P include_layers.cmake
# One folder a layer, from the bottom: support (texts, files held by descriptor, the lock, line
# reading); the file formats (the list's records, syntax, reader, writer); the run's steps over
# its state; the run sequence and the programs' entries. Files of one folder include each other.
set(layer_0 support/)
set(layer_1 formats/)
set(layer_2 steps/)
set(layer_3 run/)
set(top_layer 3)
set(mutual "")
set(subject updater)
include(${CMAKE_CURRENT_LIST_DIR}/../common/include_layers.cmake)
