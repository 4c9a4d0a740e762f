#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Where one run spends more than another: the exclusive instructions per function of two
# callgrind profiles (say the program's and its least yardstick's, kept by
# BENCH_PROFILES=DIR benchmarks/run.sh), the largest differences first.
#   benchmarks/compare_profiles.sh PROGRAM.out YARDSTICK.out [lines, default 25]
set -eu
[ $# -ge 2 ] || { echo "usage: $0 PROGRAM.out YARDSTICK.out [lines]" >&2; exit 2; }
# Read straight from callgrind's own format, so that no Perl tool reads it: an instruction
# counts for the function and object it was spent in; the line after calls= is a callee's.
functions() {
  awk '
    /^c?ob=/ { id = $1; sub(/^c?ob=/, "", id); if (NF > 1) { name = $0; sub(/^[^ ]* /, "", name); objects[id] = name }
               if ($0 ~ /^ob=/) { object = (id in objects ? objects[id] : id); sub(/.*\//, "", object) }; next }
    /^c?fn=/ { id = $1; sub(/^c?fn=/, "", id); if (NF > 1) { name = $0; sub(/^[^ ]* /, "", name); names[id] = name }
               if ($0 ~ /^fn=/) function_name = (id in names ? names[id] : id); next }
    /^calls=/ { skip = 1; next }
    /^[0-9+*-]/ { if (skip) { skip = 0; next } total[function_name " [" object "]"] += $2 }
    END { for (f in total) printf "%s\t%.0f\n", f, total[f] }' "$1"
}
total() { awk '/^summary:/ { print $2 }' "$1"; }
join -t $'\t' -a 1 -a 2 -e 0 -o 0,1.2,2.2 <(functions "$1" | sort) <(functions "$2" | sort) |
  awk -F'\t' -v a="$(total "$1")" -v b="$(total "$2")" -v lines="${3:-25}" '
    {
      g = "other library work"
      if ($1 ~ /\[ld-linux/ || $1 ~ /^_dl_/) g = "the dynamic loader"
      else if ($1 ~ /^(malloc|free|calloc|realloc|_int_malloc|_int_free|_int_realloc|malloc_consolidate|unlink_chunk|tcache|sysmalloc|operator new|operator delete)/) g = "the heap"
      else if ($1 ~ /^(_IO_|getdelim|getline|fopen|fdopen|fclose|fgets|fwrite|fputs|fflush|fileno|__fpending|__freading|setvbuf|__fsetlocking|fputc|vfprintf|__vfprintf|printf_positional|__printf)/) g = "stdio"
      else if ($1 ~ /\[(xdg-homeplaces|test|scripthost|updater_|dir_|quote_scaling)[^]]*\]$/) g = "the program own code"
      group[g] = 1; ga[g] += $2; gb[g] += $3
      d = $2 - $3; rows[NR] = sprintf("%+12.0f %12.0f %12.0f  %s", d, $2, $3, $1); key[NR] = d < 0 ? -d : d }
    END {
      printf "%+12.0f %12.0f %12.0f  total\n", a - b, a, b
      n = NR
      for (i = 1; i <= n; i++) order[i] = i
      for (i = 2; i <= n; i++) for (j = i; j > 1 && key[order[j]] > key[order[j - 1]]; j--) { t = order[j]; order[j] = order[j - 1]; order[j - 1] = t }
      for (i = 1; i <= n && i <= lines; i++) print rows[order[i]]
      print "By kind of work:"
      for (g in group) printf "%+12.0f %12.0f %12.0f  %s\n", ga[g] - gb[g], ga[g], gb[g], g
    }'
