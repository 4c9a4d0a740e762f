# SPDX-License-Identifier: MIT
# Source lists are explicit, so a new file that no list names would silently go unbuilt (or its
# tests unrun). In a git checkout, every C++ source of the programs, their tests and benchmarks
# that git tracks or would track must be named in the CMakeLists.txt nearest to it, or the
# configure stops.
function(brindle_check_source_lists)
  find_package(Git QUIET)
  if(NOT Git_FOUND OR NOT EXISTS "${PROJECT_SOURCE_DIR}/.git")
    return()
  endif()
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" ls-files --cached --others --exclude-standard -- "*.cpp"
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    OUTPUT_VARIABLE tracked
    RESULT_VARIABLE status
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    return()
  endif()
  string(REPLACE "\n" ";" tracked "${tracked}")
  set(unlisted "")
  foreach(source IN LISTS tracked)
    if(NOT source MATCHES "^(updater|evaluator|scripthost|companion|tests|benchmarks)/"
       OR NOT EXISTS "${PROJECT_SOURCE_DIR}/${source}")
      continue()
    endif()
    get_filename_component(list_dir "${source}" DIRECTORY)
    while(NOT EXISTS "${PROJECT_SOURCE_DIR}/${list_dir}/CMakeLists.txt")
      get_filename_component(list_dir "${list_dir}" DIRECTORY)
    endwhile()
    file(RELATIVE_PATH name "${PROJECT_SOURCE_DIR}/${list_dir}" "${PROJECT_SOURCE_DIR}/${source}")
    string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${name}")
    file(READ "${PROJECT_SOURCE_DIR}/${list_dir}/CMakeLists.txt" text)
    if(NOT text MATCHES "(^|[ \t\n(/])${pattern}([ \t\n)]|$)")
      list(APPEND unlisted "${source}")
    endif()
  endforeach()
  if(unlisted)
    list(JOIN unlisted "\n  " unlisted)
    message(FATAL_ERROR "sources that no CMakeLists.txt names:\n  ${unlisted}")
  endif()
endfunction()
