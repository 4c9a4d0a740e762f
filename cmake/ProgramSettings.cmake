# SPDX-License-Identifier: MIT
# Build settings shared by the three programs.

option(BRINDLE_BUILD_TESTS "Build the test suite" ON)
option(BRINDLE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# On in every preset and in CI; off by default, so that a newer compiler's new warnings do not
# stop a packager's build.
option(BRINDLE_WERROR "Treat compiler warnings as errors" OFF)

# Where the catalogues are installed is where the programs look for them.
set(BRINDLE_LOCALE_DIR "${CMAKE_INSTALL_FULL_LOCALEDIR}")
# The system directory the defaults are installed in; the updater reads it after /etc/xdg.
set(BRINDLE_SYSCONF_XDG_DIR "${CMAKE_INSTALL_FULL_SYSCONFDIR}/xdg")

# test and [ stay apart, in a directory users put first in PATH, with their manual page in
# section 1brindle, so that an install never replaces a system's own test. A system that wants
# them as its utilities puts them in bindir.
option(BRINDLE_TEST_IN_BINDIR "Install test and [ in <bindir> instead of <libexecdir>/brindle" OFF)
if(BRINDLE_TEST_IN_BINDIR)
  set(BRINDLE_TEST_INSTALL_DIR "${CMAKE_INSTALL_BINDIR}")
  set(BRINDLE_TEST_MAN_SECTION "1")
else()
  set(BRINDLE_TEST_INSTALL_DIR "${CMAKE_INSTALL_LIBEXECDIR}/brindle")
  set(BRINDLE_TEST_MAN_SECTION "1brindle")
endif()

# Built-in directory of charset.alias: the platform's library directory for the target.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(_brindle_libdir "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}")
else()
  set(_brindle_libdir "/usr/lib")
endif()
set(BRINDLE_CHARSET_ALIAS_DIR "${_brindle_libdir}" CACHE STRING "Built-in directory of charset.alias")

add_compile_options(-Wall -Wextra -Wpedantic)
if(BRINDLE_WERROR)
  add_compile_options(-Werror)
endif()

if(BRINDLE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# What every program's own code is compiled with: no exceptions and no run-time type
# information. Program targets and their libraries link it PRIVATE, so tests and benchmarks that
# link a program library keep the settings their own libraries were built with.
add_library(brindle_program_settings INTERFACE)
target_compile_options(brindle_program_settings INTERFACE -fno-exceptions -fno-rtti)

# Programs depend at run time on libc (and their named libraries) only:
# libstdc++ and libgcc go in statically. Sanitizer runtimes need them shared.
# -Wl,-O1 has the linker optimise the dynamic hash tables the loader reads at start.
# The benchmarks' yardsticks take the same settings, so the two are linked alike.
function(brindle_link_settings target)
  if(NOT BRINDLE_SANITIZE)
    target_link_options(${target} PRIVATE $<$<LINK_LANGUAGE:CXX>:-static-libstdc++> -static-libgcc
      -Wl,--as-needed -Wl,-O1)
  endif()
endfunction()

# The updater's programs carry the C++ runtime's few hundred relative relocations; packed, the
# loader applies them from a bitmap at start. Where the linker or the C library (2.36) lacks it,
# the program is linked as the others are.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" BRINDLE_HAS_PACKED_RELOCATIONS)
function(brindle_pack_relocations target)
  if(BRINDLE_HAS_PACKED_RELOCATIONS AND NOT BRINDLE_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
endfunction()

# A program's compile and link settings and its installation. INSTALL_NAME installs the program
# under another name than its target's file, DESTINATION in another directory than bindir.
function(brindle_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "INSTALL_NAME;DESTINATION" "")
  if(NOT arg_DESTINATION)
    set(arg_DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  target_link_libraries(${target} PRIVATE brindle_program_settings)
  brindle_link_settings(${target})
  if(arg_INSTALL_NAME)
    install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${arg_DESTINATION}
      RENAME ${arg_INSTALL_NAME})
  else()
    install(TARGETS ${target} RUNTIME DESTINATION ${arg_DESTINATION})
  endif()
endfunction()
