# SPDX-License-Identifier: MIT
# Fails when a companion file includes a header of a layer above its own, or of another folder
# of its own layer, or when a file lies in no layer. Run as:
#   cmake -DSOURCE_DIR=<source>/companion -P include_layers.cmake
# From the bottom: the bus client and the texts, side by side and apart; the notifications made
# of the updater's answers; the program's entry.
set(layer_0 bus/ texts/)
set(layer_1 answers/)
set(layer_2 main)
set(top_layer 2)
set(mutual "")
set(subject companion)
include(${CMAKE_CURRENT_LIST_DIR}/../common/include_layers.cmake)
