# SPDX-License-Identifier: MIT
# Fails when an updater file includes a header from its own layer or one above it, or when a
# file lies in no layer. Run as: cmake -DSOURCE_DIR=<source>/updater -P include_layers.cmake
# From the bottom: text utilities; the packed storage of a list's texts; the records and line
# syntax; the run's state and the mechanics of replacing a file; the steps of a run (configuration, list, settings, defaults,
# locale file, reconciliation), the list writer on top of where it writes, with the journal of
# renamed folders; the folders' moves; the command line and the list query; the run sequence;
# the programs' entries.
set(layer_0 text_utilities owned_text memory_refusal regular_file file_descriptor version_text
  folder_move)
set(layer_1 text_arena resolved_target)
set(layer_2 dir_assignment home_relative_path line_reader list_lock)
set(layer_3 list_syntax run_state list_replacement)
set(layer_4 configuration_search name_localisation list_reader)
set(layer_5 settings_file defaults_file list_target locale_file reconciliation
  installed_translations)
set(layer_6 list_writer rename_journal)
set(layer_7 folder_moves)
set(layer_8 command_line dir_query)
set(layer_9 run_sequence)
set(layer_10 main dir_query_main)
set(top_layer 10)
set(mutual "")
set(subject updater)
include(${CMAKE_CURRENT_LIST_DIR}/../common/include_layers.cmake)
