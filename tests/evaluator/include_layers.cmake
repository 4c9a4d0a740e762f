# SPDX-License-Identifier: MIT
# Fails when an evaluator file includes a header from its own layer or one above it.
# Run as: cmake -DSOURCE_DIR=<source>/evaluator -P include_layers.cmake
# Layers from the bottom: the process support, then the quoting, each a directory whose files
# may include one another; then the evaluator's own files, where only the grammar and the count
# rules call each other, as the recursion of parenthesis groups needs.
set(layer_0 support/)
set(layer_1 quoting/)
set(layer_2 evaluation_cursor file_times stack_depth_guard)
set(layer_3 integer_operands)
set(layer_4 unary_operators binary_operators)
set(layer_5 expression_grammar argument_count_rules)
set(layer_6 program_entry)
set(layer_7 main)
set(top_layer 7)
set(mutual expression_grammar argument_count_rules)
set(subject evaluator)
include(${CMAKE_CURRENT_LIST_DIR}/../common/include_layers.cmake)
