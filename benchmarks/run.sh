#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The benchmarks of `make bench`: instruction counts (callgrind), best-of-N wall times and peak
# memory of the programs, each beside two yardsticks measured in the same run: a sensible C
# program and the least a correct run must do (no stdio, no heap). Prints one table and writes
# the same figures as JSON.
#   benchmarks/run.sh [build dir, default build/release] [output dir, default build/bench]
# Every run takes place in a private mount namespace set up as a user's system is: the locales
# from the locale archive (de_DE.UTF-8 added to a copy bound over the system's), no LOCPATH, the
# system's catalogue directory with its locale.alias and the project's catalogues beside the
# system's ones, a sandbox password file whose entry's home is a temporary directory. Not as
# root, a user namespace maps the caller to root for that.
# shellcheck disable=SC2154 # figure sets its results by name (printf -v)
set -eu
build=$(cd "${1:-build/release}" && pwd)
out=${2:-$(dirname "$build")/bench}

# The sandbox is removed from outside the namespace, once its mounts are gone with it: inside,
# a recursive removal would go through the binds into the system's own directories.
if [ -z "${BENCH_SANDBOX:-}" ]; then
  sandbox=$(mktemp -d)
  trap 'rm -rf "$sandbox"' EXIT
  namespace=(unshare --mount --propagation private)
  [ "$(id -u)" -eq 0 ] || namespace=(unshare --user --map-root-user --mount --propagation private)
  BENCH_SANDBOX=$sandbox "${namespace[@]}" bash "$0" "$build" "$out"
  exit
fi
sandbox=$BENCH_SANDBOX

settings="$build/bench/build.env"
[ -r "$settings" ] || { echo "no $settings: build the release preset first" >&2; exit 1; }
declare -A built
while IFS='=' read -r key value; do built[$key]=$value; done <"$settings"
for tool in valgrind hyperfine /usr/bin/time localedef strace taskset; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run tools/ensure-packages.sh bench" >&2; exit 1; }
done

mkdir -p "$out"
# BENCH_PROFILES=DIR keeps every callgrind profile there.
[ -z "${BENCH_PROFILES:-}" ] || mkdir -p "$BENCH_PROFILES"
rows="$sandbox/rows.tsv"
: >"$rows"
: >"$sandbox/loader.tsv"
: >"$sandbox/calls.tsv"
home="$sandbox/home"
list="$home/.config/homeplaces.dirs"
mkdir -p "$home/.config" "$sandbox/xdg" "$sandbox/check"
echo "enabled=True" >"$sandbox/xdg/homeplaces.conf"
names=(DESKTOP DOWNLOAD TEMPLATES PUBLICSHARE DOCUMENTS MUSIC PICTURES VIDEOS)
english=(Desktop Downloads Templates Public Documents Music Pictures Videos)
german=(Schreibtisch Downloads Vorlagen Öffentlich Dokumente Musik Bilder Videos)
for i in "${!names[@]}"; do
  echo "${names[$i]}=${english[$i]}"
  mkdir -p "$home/${english[$i]}" "$home/${german[$i]}"
done >"$sandbox/xdg/homeplaces.defaults"
header='# This file is written by xdg-homeplaces-update
# If you want to change or add directories, just edit the line you'"'"'re
# interested in. All local changes will be retained on the next run
# Format is XDG_xxx_DIR="$HOME/yyy", where yyy is a shell-escaped
# homedir-relative path, or XDG_xxx_DIR="/yyy", where /yyy is an
# absolute path. No other format is supported.
# '

# --- The system as a user has it, inside this namespace only.
echo "root:x:0:0:Benchmark:$home:/bin/sh" >"$sandbox/passwd"
# Replacing /etc/passwd (as useradd does) silently detaches a bind over it, and a run would then
# take the real home: that home is hidden under an empty tmpfs, and every run checks the bind.
real_home=$(getent passwd 0 | cut -d: -f6)
mount --bind "$sandbox/passwd" /etc/passwd
[ -z "$real_home" ] || [ ! -d "$real_home" ] || mount -t tmpfs -o mode=0700 bench-home "$real_home"
passwd_bound() { [ "$(getent passwd 0 | cut -d: -f6)" = "$home" ]; }
passwd_bound || { echo "the sandbox password file is not in effect" >&2; exit 1; }

# The system's own directories are seen through read-only binds only.
read_only_bind() { mount --bind "$1" "$2" && mount -o remount,bind,ro "$2"; }

# de_DE.UTF-8 in the locale archive: the system's archive when it has it, else a copy of the
# system's (or a new one) with it added, bound over the system's.
archive=/usr/lib/locale/locale-archive
if ! { [ -e "$archive" ] && localedef --list-archive | grep -qix 'de_DE.utf-\?8'; }; then
  mkdir -p "$sandbox/archive/usr/lib/locale"
  [ -e "$archive" ] && cp "$archive" "$sandbox/archive$archive"
  localedef --prefix="$sandbox/archive" -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
  [ -s "$sandbox/archive$archive" ] || { echo "localedef could not build de_DE.UTF-8" >&2; exit 1; }
  if [ -e "$archive" ]; then
    mount --bind "$sandbox/archive$archive" "$archive"
  else
    # No archive to bind over: the directory gets one, beside its own locale directories.
    mkdir "$sandbox/locale-dir"
    for entry in /usr/lib/locale/*; do
      [ -e "$entry" ] || continue
      if [ -d "$entry" ]; then mkdir "$sandbox/locale-dir/${entry##*/}"; else touch "$sandbox/locale-dir/${entry##*/}"; fi
      read_only_bind "$entry" "$sandbox/locale-dir/${entry##*/}"
    done
    cp "$sandbox/archive$archive" "$sandbox/locale-dir/locale-archive"
    mount --rbind "$sandbox/locale-dir" /usr/lib/locale
  fi
fi
localedef --list-archive | grep -qix 'de_DE.utf-\?8' || { echo "no de_DE.UTF-8 in $archive" >&2; exit 1; }
if [ -n "$(env -i LC_ALL=de_DE.UTF-8 bash -c : 2>&1)" ]; then
  echo "de_DE.UTF-8 does not load from the archive" >&2
  exit 1
fi

# The catalogue directory stays the system's, locale.alias and every catalogue of it included:
# a tree of links to it, the project's catalogues added, is bound over it.
catalogues=${built[locale_dir]}
merge_catalogues() {
  local real=$1 ours=$2 into=$3 entry
  mkdir -p "$into"
  for entry in "$real"/* "$real"/.[!.]*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    ln -s "$entry" "$into/${entry##*/}"
  done
  for entry in "$ours"/*; do
    [ -e "$entry" ] || continue
    if [ -d "$entry" ] && [ -d "$real/${entry##*/}" ]; then
      rm "$into/${entry##*/}"
      merge_catalogues "$real/${entry##*/}" "$entry" "$into/${entry##*/}"
    else
      rm -f "$into/${entry##*/}"
      cp -r "$entry" "$into/${entry##*/}"
    fi
  done
}
[ -d "$catalogues" ] || { echo "no catalogue directory $catalogues" >&2; exit 1; }
mkdir "$sandbox/real-catalogues"
read_only_bind "$catalogues" "$sandbox/real-catalogues"
merge_catalogues "$sandbox/real-catalogues" "$build/locale" "$sandbox/catalogues"
mount --bind "$sandbox/catalogues" "$catalogues"
[ -e "$catalogues/locale.alias" ] || echo "note: the system has no $catalogues/locale.alias" >&2

common_env=(PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_DIRS="$sandbox/xdg")

# --- Measuring. Every measured run is checked: its exit status, its standard output and error
# (with @PROGRAM@ for the program's path as invoked) and, when a run writes the list, the list
# it leaves. The expectation is set by expect STATUS [STDOUT] [STDERR] before the runs.
expect_status=0 expect_out='' expect_err='' prepare='' expect_list=''
expect() { expect_status=$1 expect_out=${2:-} expect_err=${3:-}; }

# Most checks run inside a command substitution, whose exit alone would not end the bench.
fail() { echo "bench failed: $*" >&2; kill -TERM "$$"; exit 1; }

# check WHAT STATUS OUT_FILE ERR_FILE PROGRAM
check() {
  local what=$1 status=$2 program=$5
  passwd_bound || fail "$what ran after the sandbox password file had come off /etc/passwd"
  [ "$status" = "$expect_status" ] || fail "$what exited with $status, not $expect_status"
  # The sensible yardstick of test names an invalid operand unquoted: its status alone counts.
  [ "$program" != "${built[test_yardstick]}" ] || return 0
  [ "$(cat "$3")" = "${expect_out//@PROGRAM@/$program}" ] || fail "$what wrote '$(cat "$3")' to standard output"
  [ "$(cat "$4")" = "${expect_err//@PROGRAM@/$program}" ] || fail "$what wrote '$(cat "$4")' to standard error"
  if [ -n "$expect_list" ]; then
    cmp -s "$expect_list" "$list" || fail "$what left a list other than the expected one"
  fi
}

# The locale file a first login leaves beside the list, for the locale of the run's LC_ALL: a
# home that has logged in has one, and the updater reads it at every login.
record_locale() {
  local var
  [ -d "$home/.config" ] || return 0
  for var in "$@"; do
    case $var in LC_ALL=*) var=${var#LC_ALL=}; printf '%s' "${var%%.*}" >"$home/.config/homeplaces.locale" ;; esac
  done
}

# One run under a measuring tool, checked: measured_run TOOL-ARRAY [VAR=value...] -- program
# [arguments...], TOOL-ARRAY the name of an array that holds the tool's command line. Leaves
# the variables of the run in measured_vars.
measured_run() {
  local -n tool=$1
  local status=0
  shift
  measured_vars=()
  while [ "$1" != -- ]; do measured_vars+=("$1"); shift; done
  shift
  record_locale "${measured_vars[@]}"
  [ -z "$prepare" ] || eval "$prepare"
  env -i "${common_env[@]}" "${measured_vars[@]}" "${tool[@]}" "$@" \
    >"$sandbox/check/out" 2>"$sandbox/check/err" || status=$?
  check "$* (${tool[0]##*/})" "$status" "$sandbox/check/out" "$sandbox/check/err" "$1"
}

# Instructions of one run: instructions [VAR=value...] -- program [arguments...]
# Leaves the profile in $sandbox/callgrind.out.
instructions() {
  # shellcheck disable=SC2034 # used by name
  local callgrind=(valgrind --tool=callgrind ${toggle:+"--toggle-collect=$toggle"}
    --log-file="$sandbox/callgrind.log" --callgrind-out-file="$sandbox/callgrind.out")
  measured_run callgrind "$@"
  if [ -n "${BENCH_PROFILES:-}" ]; then
    # Every profile kept, for compare_profiles.sh: N.out, and its run in index.tsv.
    local profile_count
    profile_count=$(($(cat "$BENCH_PROFILES/index.tsv" 2>/dev/null | wc -l) + 1))
    cp "$sandbox/callgrind.out" "$BENCH_PROFILES/$profile_count.out"
    printf '%s\t%s\t%s\n' "$profile_count" "${measured_vars[*]}" "${*:${#measured_vars[@]}+2}" \
      >>"$BENCH_PROFILES/index.tsv"
  fi
  awk '/^summary:/ { print $2 }' "$sandbox/callgrind.out"
}

# Exclusive instructions of the objects whose path matches the pattern, in the last profile.
object_instructions() {
  awk -v pattern="$1" '
    /^c?ob=/ { id = $1; sub(/^c?ob=/, "", id); if (NF > 1) { name = $0; sub(/^[^ ]* /, "", name); objects[id] = name }
               if ($0 ~ /^ob=/) current = (id in objects ? objects[id] : id); next }
    /^calls=/ { skip = 1; next }
    /^[0-9+*-]/ { if (skip) { skip = 0; next } if (current ~ pattern) total += $2 }
    END { print total + 0 }' "$sandbox/callgrind.out"
}

# Calls of malloc, calloc and realloc in the last profile.
heap_allocations() {
  awk '
    /^c?fn=/ { id = $1; sub(/^c?fn=/, "", id); if (NF > 1) { name = $0; sub(/^[^ ]* /, "", name); names[id] = name }
               if ($0 ~ /^cfn=/) callee = names[id]; next }
    /^calls=/ { if (callee ~ /^(malloc|calloc|realloc)$/) { n = $1; sub(/^calls=/, "", n); total += n } }
    END { print total + 0 }' "$sandbox/callgrind.out"
}

# Best-of-N wall seconds of the commands, timed by hyperfine in three rounds so that a busy spell
# of the machine cannot fall on one alone: wall_times RUNS [VAR=value...] -- COMMAND...
# A run that ends otherwise than expected fails the bench, and so does the list the last leaves.
wall_times() {
  local runs=$1 vars=() round ignore=()
  shift
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  record_locale "${vars[@]}"
  [ "$expect_status" = 0 ] || ignore=(-i)
  for round in 1 2 3; do
    env -i "${common_env[@]}" "${vars[@]}" hyperfine -N "${ignore[@]}" --style none --warmup 2 --runs "$runs" \
      ${prepare:+--prepare "$prepare"} --export-csv "$sandbox/wall.$round.csv" "$@" >/dev/null 2>&1 ||
      fail "a timed run of $* failed"
  done
  if [ -n "$expect_list" ]; then
    cmp -s "$expect_list" "$list" || fail "a timed run of $* left a list other than the expected one"
  fi
  awk -F, 'FNR > 1 { i = FNR - 1; if (!(i in best) || $7 < best[i]) best[i] = $7; n = i > n ? i : n }
    END { for (i = 1; i <= n; i++) printf "%s%s", best[i], i < n ? " " : "\n" }' "$sandbox"/wall.?.csv
}

# The system calls of one run as strace logs them, the walks from / among them and those of them
# that go on to open the list: system_calls [VAR=value...] -- program [arguments...]
system_calls() {
  # shellcheck disable=SC2034 # used by name
  local strace=(strace -qq -o "$sandbox/strace.log")
  measured_run strace "$@"
  awk '!/^(\+\+\+|---)/ { calls++ }
    /^openat\(AT_FDCWD, "\/", .*O_PATH/ { walks++ }
    /^openat\([0-9]+, "homeplaces\.dirs"/ && walks > reached { list++; reached = walks }
    END { print calls + 0, walks + 0, list + 0 }' "$sandbox/strace.log"
}

# Peak resident memory in kilobytes of one run: peak_memory [VAR=value...] -- program [arguments...]
peak_memory() {
  # shellcheck disable=SC2034 # used by name
  local gnu_time=(/usr/bin/time -f %M -o "$sandbox/time.out")
  measured_run gnu_time "$@"
  tail -n 1 "$sandbox/time.out"
}

# One figure: row SECTION CASE UNIT PROGRAM SENSIBLE LEAST WALL GOAL [NOTE]. The ratios are
# computed from the figures as given, which are exact counts or exact differences of them. The
# goal is "≤ N" on the program over the least yardstick, "≤ N of the program" on the program's
# own figure, or "-".
row() {
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" "${9:-}" >>"$rows"
}
divide() { awk -v a="$1" -v b="$2" -v f="${3:-%.3f}" 'BEGIN { if (b == "-" || b == 0) print "-"; else printf f "\n", a / b }'; }
# The exact growth per unit: slope NOW BASE UNITS, unrounded.
slope() { awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%.6f\n", (a - b) / n }'; }

echo "measuring; this takes a few minutes" >&2

# Wall time of the programs run side by side, round by round (paired_wall), all on one core so
# that a pair never straddles two: the median over the rounds of the first program's time over
# the last's in the same round. Every run is checked by the driver against its program's first
# run, which is checked here.
# paired_wall_ratio ROUNDS [VAR=value...] -- PROGRAM... -- [arguments...]
paired_core=$(($(nproc) - 1))
paired_wall_ratio() {
  local rounds=$1 vars=() programs=() ratios i
  shift
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  record_locale "${vars[@]}"
  while [ "$1" != -- ]; do programs+=("$1"); shift; done
  shift
  mkdir -p "$sandbox/paired"
  ratios=$(cd "$sandbox/paired" && env -i "${common_env[@]}" "${vars[@]}" taskset -c "$paired_core" "${built[paired_wall]}" \
    "$rounds" "$expect_status" "${programs[@]}" -- "$@") || fail "paired runs of ${programs[*]} $*"
  for i in "${!programs[@]}"; do
    check "${programs[$i]} $* (paired)" "$expect_status" "$sandbox/paired/paired.$i.out" \
      "$sandbox/paired/paired.$i.err" "${programs[$i]}"
  done
  echo "${ratios%% *}"
}

# A figure of whole runs: program, sensible and least yardstick with the same environment and
# arguments. figure VARIABLE-PREFIX [VAR=value...] -- PROGRAM SENSIBLE LEAST -- [arguments...]
# sets ${prefix}_p, _s, _l (instructions), _heap_p... (heap allocations), _loader_p... (the
# dynamic loader's instructions); with wall_runs set also ${prefix}_wall, the paired wall time
# of the program over the least in that many rounds.
wall_runs=
letters=(p s l)
figure() {
  local prefix=$1 vars=() programs=()
  shift
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  while [ "$1" != -- ]; do programs+=("$1"); shift; done
  shift
  local i letter
  for i in 0 1 2; do
    letter=${letters[$i]}
    printf -v "${prefix}_$letter" %s "$(instructions "${vars[@]}" -- "${programs[$i]}" "$@")"
    printf -v "${prefix}_heap_$letter" %s "$(heap_allocations)"
    printf -v "${prefix}_loader_$letter" %s "$(object_instructions ld-linux)"
  done
  if [ -n "$wall_runs" ]; then
    printf -v "${prefix}_wall" %s "$(paired_wall_ratio "$wall_runs" "${vars[@]}" -- "${programs[@]}" -- "$@")"
  else
    printf -v "${prefix}_wall" %s -
  fi
}

toggle=

# --- Start-up: whole runs. No login, query or test run may cost more instructions than in the
# table of commit f693b93 (2027-01-03), before the login decided without the lock, give or take
# the 1 % by which a count moves with the sandbox.
declare -A earlier=(
  ["test a = a, C"]=124545 ["test -f /etc/passwd, C"]=125235
  ["test 1 -lt 2 -a ( -n x -o -z y ), C"]=126944 ["test 1 -eq x, C"]=139059
  ["test a = a, C.UTF-8"]=275385 ["test -f /etc/passwd, C.UTF-8"]=276089
  ["test 1 -lt 2 -a ( -n x -o -z y ), C.UTF-8"]=277801 ["test 1 -eq x, C.UTF-8"]=298174
  ["xdg-homeplaces-update, no change, C.UTF-8"]=365538
  ["xdg-homeplaces-update, no change, de_DE.UTF-8"]=233397
  ["xdg-homeplaces-update, no change, de_DE.UTF-8, LANGUAGE=de_DE:de"]=233397
  ["xdg-homeplaces-dir VIDEOS, 8 entries, C.UTF-8"]=169557
  ["xdg-homeplaces-dir VIDEOS, 8 entries, de_DE.UTF-8"]=169560
)
start_up_row() {
  local name=$1 goal=$2
  [ -z "${earlier[$name]:-}" ] || goal="$goal, ≤ $((earlier[$name] * 101 / 100)) of the program"
  row start-up "$name" instructions "$f_p" "$f_s" "$f_l" "$f_wall" "$goal"
}

test_programs=("${built[evaluator]}" "${built[test_yardstick]}" "${built[test_least]}")
for locale in C C.UTF-8; do
  if [ "$locale" = C ]; then goal="≤ 1.08" open=\' close=\'; else goal="≤ 1.05" open=$'\xe2\x80\x98' close=$'\xe2\x80\x99'; fi
  for expression in "a = a" "-f /etc/passwd" "1 -lt 2 -a ( -n x -o -z y )" "1 -eq x"; do
    if [ "$expression" = "1 -eq x" ]; then expect 2 "" "@PROGRAM@: invalid integer ${open}x${close}"; else expect 0; fi
    wall_runs=300
    # shellcheck disable=SC2086 # the expression is split into operands on purpose
    figure f LC_ALL=$locale -- "${test_programs[@]}" -- $expression
    start_up_row "test $expression, $locale" "$goal"
    # The loader's share of the excess over the least yardstick, in a section of its own.
    rows="$sandbox/loader.tsv" row "test's dynamic loader" "test $expression, $locale" instructions "$f_loader_p" "$f_loader_s" \
      "$f_loader_l" - - "share of the excess over the least: $(divide "$((f_loader_p - f_loader_l))" "$((f_p - f_l))" %.2f)"
  done
done

# The list as the program writes it: the header, then the lines.
write_list() { printf '%s\n' "$header"; cat; }
plain_list() {
  local -n dirs=$1
  for i in "${!names[@]}"; do echo "XDG_${names[$i]}_DIR=\"\$HOME/${dirs[$i]}\""; done
}
plain_list english | write_list >"$sandbox/list.plain.C.UTF-8"
plain_list german | write_list >"$sandbox/list.plain.de_DE.UTF-8"
updater_programs=("${built[updater]}" "${built[updater_yardstick]}" "${built[updater_least]}")
dir_programs=("${built[dir_query]}" "${built[dir_yardstick]}" "${built[dir_least]}")
# The no-change login, also as desktop sessions start it, with LANGUAGE set: the catalogues are
# looked into only when some folder may carry another language's name, so it costs what the
# login without LANGUAGE costs.
expect 0
for session in C.UTF-8 de_DE.UTF-8 de_DE.UTF-8,LANGUAGE=de_DE:de; do
  locale=${session%%,*} language=()
  [ "$session" = "$locale" ] || language=("${session#*,}")
  cp "$sandbox/list.plain.$locale" "$list"
  wall_runs=500
  figure f LC_ALL=$locale "${language[@]}" -- "${updater_programs[@]}" --
  [ "$locale" = C.UTF-8 ] && goal="≤ 1.15" || goal="≤ 1.25"
  start_up_row "xdg-homeplaces-update, no change, ${session//,/, }" "$goal, wall ≤ 1.05"
  [ "$locale" != de_DE.UTF-8 ] || printf -v "login_${#language[@]}" %s "$f_p"
  # A login with nothing to change walks the list's path once.
  calls=() walks=() list_walks=()
  for program in "${updater_programs[@]}"; do
    read -r c w l <<<"$(system_calls LC_ALL=$locale "${language[@]}" -- "$program")"
    calls+=("$c") walks+=("$w") list_walks+=("$l")
  done
  rows="$sandbox/calls.tsv" row "system calls" "no change, ${session//,/, }" calls "${calls[@]}" - - \
    "walks from /: ${walks[0]}, ${walks[1]}, ${walks[2]}"
  rows="$sandbox/calls.tsv" row "system calls" "no change, ${session//,/, }, walks of the list's path" walks \
    "${list_walks[@]}" - "≤ 1 of the program"
done
row start-up "no-change login, de_DE.UTF-8: LANGUAGE=de_DE:de ÷ without" ratio "$(divide "$login_1" "$login_0")" \
  - - - "≤ 1.01 of the program"
for locale in C.UTF-8 de_DE.UTF-8; do
  cp "$sandbox/list.plain.$locale" "$list"
  [ "$locale" = C.UTF-8 ] && videos=Videos || videos=${german[7]}
  expect 0 "$home/$videos"
  figure f LC_ALL=$locale -- "${dir_programs[@]}" -- VIDEOS
  start_up_row "xdg-homeplaces-dir VIDEOS, 8 entries, $locale" "≤ 1.15"
done
expect 0
for locale in C C.UTF-8; do
  figure f LC_ALL=$locale -- "${built[scripthost]}" "${built[scripthost_yardstick]}" \
    "${built[scripthost_yardstick]}" -- -e 0
  start_up_row "scripthost -e 0 (libperl ${built[perl_link]}), $locale" "≤ 0.7"
done
wall_runs=
cat "$sandbox/loader.tsv" "$sandbox/calls.tsv" >>"$rows"

# --- Integer comparison: two operands of n digits that differ in the last one; the cost per
# digit is the growth over a one-digit comparison.
digits() { awk -v n="$1" -v last="$2" 'BEGIN { for (i = 1; i < n; i++) printf "%d", i % 9 + 1; print last }'; }
expect 0
figure base LC_ALL=C -- "${test_programs[@]}" -- 1 -lt 2
first=
for n in 10 1000 10000 131000; do
  figure f LC_ALL=C -- "${test_programs[@]}" -- "$(digits "$n" 1)" -lt "$(digits "$n" 2)"
  goal=-
  [ "$n" = 131000 ] && goal="≤ 1.3"
  row "integer comparison" "$n digits" instr/digit "$(slope "$f_p" "$base_p" $((n - 1)))" \
    "$(slope "$f_s" "$base_s" $((n - 1)))" "$(slope "$f_l" "$base_l" $((n - 1)))" - "$goal"
  [ -n "$first" ] || first="$(slope "$f_p" "$base_p" $((n - 1)))"
done
row "integer comparison" "per digit, 131000 ÷ 10 digits" ratio \
  "$(divide "$(slope "$f_p" "$base_p" 130999)" "$first")" - - - -

# --- Quoting, in process: the instructions of the one quote_operand call, per byte over the
# quoting of an empty operand.
toggle='evaluator::quote_operand(*'
expect 0
base_p=$(instructions LC_ALL=C.UTF-8 -- "${built[quote_scaling]}" 0)
first=
for n in 10 1000 100000 10000000; do
  p=$(instructions LC_ALL=C.UTF-8 -- "${built[quote_scaling]}" "$n")
  pb=$(slope "$p" "$base_p" "$n")
  row quoting "$n bytes, C.UTF-8" instr/byte "$pb" - - - -
  first=${first:-$pb}
done
row quoting "per byte, 10 MB ÷ 10 bytes" ratio "$(divide "$pb" "$first")" - - - -
toggle=

# --- Cost per list entry: a login over 8, 100 and 10,000 entries, each a real directory, the
# defaults' eight among them; per entry over the eight-entry login. Also the heap allocations
# per entry. Figures only: what is asked of the cost per entry is that it grows linearly.
entries_list() {
  local count=$1 locale=$2
  {
    [ "$locale" = C.UTF-8 ] && plain_list english || plain_list german
    awk -v n="$((count - 8))" 'BEGIN { for (i = 0; i < n; i++) printf "XDG_ENTRY%05d_DIR=\"$HOME/entries/e%05d\"\n", i, i }'
  } | write_list
}
mkdir -p "$home/entries"
(cd "$home/entries" && seq -f 'e%05g' 0 39999 | xargs mkdir -p)
expect 0
for locale in C.UTF-8 de_DE.UTF-8; do
  cp "$sandbox/list.plain.$locale" "$list"
  figure base LC_ALL=$locale -- "${updater_programs[@]}" --
  for n in 100 10000; do
    entries_list "$n" "$locale" >"$sandbox/entries"
    cp "$sandbox/entries" "$list"
    figure f LC_ALL=$locale -- "${updater_programs[@]}" --
    row "per list entry" "$n entries, $locale" instr/entry "$(slope "$f_p" "$base_p" $((n - 8)))" \
      "$(slope "$f_s" "$base_s" $((n - 8)))" "$(slope "$f_l" "$base_l" $((n - 8)))" - -
    heap=()
    for i in p s l; do
      now=f_heap_$i then=base_heap_$i
      heap+=("$(slope "${!now}" "${!then}" $((n - 8)))")
    done
    row "per list entry" "$n entries, $locale, heap allocations" allocs/entry "${heap[@]}" - -
  done
done

# The growth per unit of the figure f over the figure base, for each program: slopes PREFIX UNITS
# sets ${PREFIX}_p, _s and _l.
slopes() {
  local prefix=$1 units=$2 i now before
  for i in p s l; do
    now=f_$i before=base_$i
    printf -v "${prefix}_$i" %s "$(slope "${!now}" "${!before}" "$units")"
  done
}
# The three programs' figures of a prefix in a row: prefix_row SECTION CASE UNIT PREFIX GOAL
prefix_row() {
  local p=${4}_p s=${4}_s l=${4}_l
  row "$1" "$2" "$3" "${!p}" "${!s}" "${!l}" - "$5"
}
# The cost per unit at the large size over that at the small one, each program's; linear is at
# most 1.25, as 4 x the units in at most 5 x the time:
# growth_ratio_row SECTION CASE SMALL-PREFIX LARGE-PREFIX
growth_ratio_row() {
  local i small large ratios=()
  for i in p s l; do
    small=${3}_$i large=${4}_$i
    ratios+=("$(divide "${!large}" "${!small}")")
  done
  row "$1" "$2" ratio "${ratios[@]}" - "≤ 1.25 of the program"
}
# Seconds as milliseconds, for the table.
milliseconds() { awk -v s="$1" 'BEGIN { printf "%.1f\n", s * 1000 }'; }
# Best-of-N wall milliseconds of a login over the list as it is, of the program and the least,
# with the sensible yardstick left out where it grows faster than linearly: login_wall
# [VAR=value...] sets login_wall_p and login_wall_l.
login_wall() {
  local w
  read -r -a w <<<"$(wall_times 3 "$@" -- "${updater_programs[0]}" "${updater_programs[2]}")"
  login_wall_p=$(milliseconds "${w[0]}") login_wall_l=$(milliseconds "${w[1]}")
}
# The time of a login at 4 x the units over that at 1 x, timed: at most 5.
# time_growth_rows SECTION WHAT SMALL LARGE [VAR=value...], with the lists made by the caller's
# make_units COUNT into $list.
time_growth_rows() {
  local section=$1 what=$2 small=$3 large=$4 n
  shift 4
  for n in "$small" "$large"; do
    make_units "$n"
    login_wall "$@"
    row "$section" "login, $n $what (wall)" ms "$login_wall_p" - "$login_wall_l" - -
    printf -v "time_$n" %s "$login_wall_p"
    printf -v "least_time_$n" %s "$login_wall_l"
  done
  local now=time_$large then=time_$small least_now=least_time_$large least_then=least_time_$small
  row "$section" "time, $large ÷ $small $what" ratio "$(divide "${!now}" "${!then}")" - - - \
    "≤ 5 of the program" "the least's: $(divide "${!least_now}" "${!least_then}")"
}

# --- Linear growth: N defaults and N entries that match them, each a real directory; the cost
# per entry over a login with one of each.
growth_files() {
  local count=$1
  awk -v n="$count" 'BEGIN { for (i = 0; i < n; i++) printf "D%05d=entries/e%05d\n", i, i }' \
    >"$sandbox/growth/homeplaces.defaults"
  echo "enabled=True" >"$sandbox/growth/homeplaces.conf"
  awk -v n="$count" 'BEGIN { for (i = 0; i < n; i++) printf "XDG_D%05d_DIR=\"$HOME/entries/e%05d\"\n", i, i }' |
    write_list >"$list"
}
mkdir -p "$sandbox/growth"
expect 0
for locale in C.UTF-8 de_DE.UTF-8; do
  growth_files 1
  figure base XDG_CONFIG_DIRS="$sandbox/growth" LC_ALL=$locale -- "${updater_programs[@]}" --
  for n in 100 10000; do
    growth_files "$n"
    figure f XDG_CONFIG_DIRS="$sandbox/growth" LC_ALL=$locale -- "${updater_programs[@]}" --
    slopes "growth_$n" $((n - 1))
    prefix_row "linear growth" "$n defaults × $n entries, $locale" instr/entry "growth_$n" -
  done
  growth_ratio_row "linear growth" "per entry, 10000 ÷ 100, $locale" growth_100 growth_10000
done
make_units() { growth_files "$1"; }
time_growth_rows "linear growth" "defaults × entries, C.UTF-8" 10000 40000 \
  XDG_CONFIG_DIRS="$sandbox/growth" LC_ALL=C.UTF-8

# 80,000 default names that differ only in the middle, each with its entry (the root, outside
# the home, so that the names alone are measured): a login in well under a second.
awk 'BEGIN { a = sprintf("%040d", 0); gsub(/0/, "A", a); z = a; gsub(/A/, "Z", z)
  for (i = 0; i < 80000; i++) printf "N%s%05d%s=/\n", a, i, z }' >"$sandbox/growth/homeplaces.defaults"
sed 's|^\(.*\)=/$|XDG_\1_DIR="/"|' "$sandbox/growth/homeplaces.defaults" | write_list >"$list"
cp "$list" "$sandbox/middle.expected"
expect_list="$sandbox/middle.expected"
read -r -a w <<<"$(wall_times 3 XDG_CONFIG_DIRS="$sandbox/growth" LC_ALL=C.UTF-8 -- "${built[updater]}")"
expect_list=''
row "linear growth" "80000 defaults alike but in the middle, whole run" ms "$(milliseconds "${w[0]}")" - - - \
  "≤ 500 of the program"
rm "$sandbox/middle.expected"

# --- Lines of 5 KB: a login over n entries of 5 KB paths (none of them a default's) before the
# defaults' own eight, per line over the eight-entry login; then `--set`, which the yardsticks do
# not have, over such lists, timed: per line over `--set` on the eight-entry list, and whole.
long_lines() {
  {
    awk -v n="$1" 'BEGIN { s = sprintf("%01000d", 0); gsub(/0/, "long/", s)
      for (i = 0; i < n; i++) printf "XDG_L%05d_DIR=\"$HOME/%s%05d\"\n", i, s, i }'
    plain_list english
  } | write_list
}
expect 0
cp "$sandbox/list.plain.C.UTF-8" "$list"
figure base LC_ALL=C.UTF-8 -- "${updater_programs[@]}" --
for n in 100 10000; do
  long_lines "$n" >"$list"
  figure f LC_ALL=C.UTF-8 -- "${updater_programs[@]}" --
  slopes "long_$n" "$n"
  prefix_row "lines of 5 KB" "$n lines, C.UTF-8" instr/line "long_$n" -
done
growth_ratio_row "lines of 5 KB" "per line, 10000 ÷ 100 lines" long_100 long_10000
make_units() { long_lines "$1" >"$list"; }
time_growth_rows "lines of 5 KB" "lines, C.UTF-8" 10000 40000 LC_ALL=C.UTF-8
set_arguments="--set MUSIC $home/Pictures"
for n in 0 6400 64000; do
  if [ "$n" = 0 ]; then cp "$sandbox/list.plain.C.UTF-8" "$sandbox/set.list"; else long_lines "$n" >"$sandbox/set.list"; fi
  sed 's|^XDG_MUSIC_DIR="$HOME/Music"$|XDG_MUSIC_DIR="$HOME/Pictures"|' "$sandbox/set.list" >"$sandbox/set.expected"
  prepare="cp $sandbox/set.list $list" expect_list="$sandbox/set.expected"
  # shellcheck disable=SC2086 # the arguments are split on purpose
  set_memory=$(peak_memory LC_ALL=C.UTF-8 -- "${built[updater]}" $set_arguments)
  read -r -a w <<<"$(wall_times 1 LC_ALL=C.UTF-8 -- "${built[updater]} $set_arguments")"
  printf -v "set_$n" %s "${w[0]}"
  prepare='' expect_list=''
  [ "$n" != 0 ] || continue
  ns=$(awk -v a="${w[0]}" -v b="$set_0" -v n="$n" 'BEGIN { printf "%.1f", (a - b) * 1e9 / n }')
  row "lines of 5 KB" "--set, $n lines" ns/line "$ns" - - - -
  printf -v "set_ns_$n" %s "$ns"
done
row "lines of 5 KB" "--set, per line, 64000 ÷ 6400 lines (wall)" ratio "$(divide "$set_ns_64000" "$set_ns_6400")" \
  - - - "≤ 1.25 of the program"
row "lines of 5 KB" "--set, 64000 lines ($(($(stat -c %s "$sandbox/set.list") / 1048576)) MB), whole run" s \
  "$set_64000" - - - "≤ 1 of the program" \
  "peak memory $((set_memory / 1024)) MB"
rm -f "$sandbox/set.list" "$sandbox/set.expected"

# --- xdg-homeplaces-dir NAME over 10,000 entries, the name the last: per entry over 8 entries,
# and its peak memory.
for locale in C.UTF-8 de_DE.UTF-8; do
  [ "$locale" = C.UTF-8 ] && videos=Videos || videos=${german[7]}
  cp "$sandbox/list.plain.$locale" "$list"
  expect 0 "$home/$videos"
  figure base LC_ALL=$locale -- "${dir_programs[@]}" -- VIDEOS
  memory_base=()
  for program in "${dir_programs[@]}"; do memory_base+=("$(peak_memory LC_ALL=$locale -- "$program" VIDEOS)"); done
  {
    sed '$d' "$sandbox/list.plain.$locale" | tail -n +8
    awk 'BEGIN { for (i = 0; i < 9992; i++) printf "XDG_ENTRY%05d_DIR=\"$HOME/entries/e%05d\"\n", i, i }'
    tail -n 1 "$sandbox/list.plain.$locale"
  } | write_list >"$list"
  figure f LC_ALL=$locale -- "${dir_programs[@]}" -- VIDEOS
  row "xdg-homeplaces-dir" "10000 entries, $locale" instr/entry "$(slope "$f_p" "$base_p" 9992)" \
    "$(slope "$f_s" "$base_s" 9992)" "$(slope "$f_l" "$base_l" 9992)" - -
  memory=()
  for program in "${dir_programs[@]}"; do memory+=("$(peak_memory LC_ALL=$locale -- "$program" VIDEOS)"); done
  row "xdg-homeplaces-dir" "8 entries, $locale, peak memory" KB "${memory_base[@]}" - -
  row "xdg-homeplaces-dir" "10000 entries, $locale, peak memory" KB "${memory[@]}" - - \
    "growth over 8 entries: $((memory[0] - memory_base[0])) KB, file $(($(stat -c %s "$list") / 1024)) KB"
done

# --- Reading a list: n user lines before the defaults' own, read and reconciled (nothing to
# change) or also rewritten (one default's directory gone). Per line over the plain run.
make_list() {
  local lines=$1 gone=$2
  {
    awk -v n="$lines" 'BEGIN { for (i = 0; i < n; i++)
      printf "XDG_USER%06d_DIR=\"$HOME/projects/p%06d/with \\\"quotes\\\" and \\$dollars\"\n", i, i }'
    for i in "${!names[@]}"; do
      if [ "$gone" = yes ] && [ "${names[$i]}" = MUSIC ]; then
        echo "XDG_MUSIC_DIR=\"\$HOME/gone\""
      else
        echo "XDG_${names[$i]}_DIR=\"\$HOME/${english[$i]}\""
      fi
    done
  } | write_list
}
# What the rewrite leaves: the same list with MUSIC at the home directory.
rewritten() { sed 's|^XDG_MUSIC_DIR="$HOME/gone"$|XDG_MUSIC_DIR="$HOME/"|' "$1"; }
for gone in no yes; do
  [ "$gone" = no ] && what="list read" || what="list read+rewrite"
  if [ "$gone" = yes ]; then expect 0 "" "$home/gone was removed, reassigning MUSIC to homedir"; else expect 0; fi
  # Nor is the default's own folder there: an entry whose folder has gone follows it to the
  # default's name when that folder is there.
  if [ "$gone" = yes ]; then rmdir "$home/Music"; fi
  make_list 0 "$gone" >"$sandbox/list.0"
  [ "$gone" = no ] || rewritten "$sandbox/list.0" >"$sandbox/expected.0"
  [ "$gone" = no ] || expect_list="$sandbox/expected.0"
  prepare="cp $sandbox/list.0 $list"
  figure base LC_ALL=C.UTF-8 -- "${updater_programs[@]}" --
  read -r -a base_w <<<"$(wall_times 5 LC_ALL=C.UTF-8 -- "${updater_programs[@]}")"
  first_p=
  for n in 1000 10000 100000 1000000; do
    make_list "$n" "$gone" >"$sandbox/list.$n"
    prepare="cp $sandbox/list.$n $list"
    if [ "$gone" = yes ]; then rewritten "$sandbox/list.$n" >"$sandbox/expected.$n"; expect_list="$sandbox/expected.$n"; fi
    runs=5
    [ "$n" = 1000000 ] && runs=1
    read -r -a w <<<"$(wall_times "$runs" LC_ALL=C.UTF-8 -- "${updater_programs[@]}")"
    wall=$(divide "${w[0]}" "${w[2]}")
    if [ "$n" != 1000000 ]; then
      figure f LC_ALL=C.UTF-8 -- "${updater_programs[@]}" --
      row "$what" "$n lines" instr/line "$(slope "$f_p" "$base_p" "$n")" "$(slope "$f_s" "$base_s" "$n")" \
        "$(slope "$f_l" "$base_l" "$n")" "$wall" -
      [ -n "$first_p" ] || first_p=$(slope "$f_p" "$base_p" "$n")
      last_p=$(slope "$f_p" "$base_p" "$n")
    else
      # callgrind would take minutes here: the wall time per line stands in.
      ns=()
      for i in 0 1 2; do ns+=("$(awk -v a="${w[$i]}" -v b="${base_w[$i]}" -v n="$n" 'BEGIN { printf "%.1f", (a - b) * 1e9 / n }')"); done
      row "$what" "$n lines" ns/line "${ns[@]}" "$wall" -
    fi
  done
  row "$what" "per line, 100000 ÷ 1000 lines (instructions)" ratio "$(divide "$last_p" "$first_p")" - - - \
    "≤ 1.25 of the program"
  prepare='' expect_list=''
  if [ "$gone" = yes ]; then mkdir "$home/Music"; fi
done

# --- Peak memory of a long list (the updater with nothing to change, and the query of the last
# name) over that of the eight-entry list, for three shapes of about 40 MB: 13-byte lines
# (XDG_A_DIR="/", the names A to Z over and over), lines of 5 KB, and one line of 40 MB. The
# updater's against the file's size; the query's in KB, which stay those of a fixed buffer.
for shape in short long huge; do
  case $shape in
    short)
      label="13-byte lines"
      awk 'BEGIN { for (i = 0; i < 3000000; i++) printf "XDG_%c_DIR=\"/\"\n", 65 + i % 26 }' ;;
    long)
      label="5 KB lines"
      awk 'BEGIN { s = sprintf("%01000d", 0); gsub(/0/, "long/", s)
        for (i = 0; i < 8400; i++) printf "XDG_L%05d_DIR=\"$HOME/%s%05d\"\n", i, s, i }' ;;
    huge)
      label="one 40 MB line"
      printf 'XDG_HUGE_DIR="$HOME/'
      yes long | tr '\n' / | head -c 42000000
      printf '"\n' ;;
  esac >"$sandbox/lines.$shape"
  plain_list english | cat "$sandbox/lines.$shape" - | write_list >"$sandbox/memory.$shape"
  rm "$sandbox/lines.$shape"
  size=$(stat -c %s "$sandbox/memory.$shape")
  for kind in updater dir; do
    if [ "$kind" = updater ]; then programs=("${updater_programs[@]}") arguments=() name=xdg-homeplaces-update; expect 0
    else programs=("${dir_programs[@]}") arguments=(VIDEOS) name="xdg-homeplaces-dir VIDEOS"; expect 0 "$home/Videos"; fi
    figures=()
    for program in "${programs[@]}"; do
      cp "$sandbox/list.plain.C.UTF-8" "$list"
      plain=$(peak_memory LC_ALL=C.UTF-8 -- "$program" "${arguments[@]}")
      cp "$sandbox/memory.$shape" "$list"
      peak=$(peak_memory LC_ALL=C.UTF-8 -- "$program" "${arguments[@]}")
      if [ "$kind" = updater ]; then figures+=("$(divide "$(((peak - plain) * 1024))" "$size" %.2f)")
      else figures+=("$((peak - plain))"); fi
    done
    if [ "$kind" = updater ]; then
      row "peak memory" "$name, $label ($((size / 1048576)) MB), ÷ file" ratio "${figures[@]}" - "≤ 8 of the program"
    else
      row "peak memory" "$name, $label ($((size / 1048576)) MB), growth" KB "${figures[@]}" - "≤ 2048 of the program"
    fi
  done
  rm "$sandbox/memory.$shape"
done

# --- Micro-benchmarks (Google Benchmark), wall time per call.
micro=${built[micro_benchmarks]}
if [ -n "$micro" ] && [ -x "$micro" ]; then
  env -i "${common_env[@]}" LC_ALL=C.UTF-8 TMPDIR="$sandbox" "$micro" --benchmark_min_time=0.2 \
    --benchmark_format=csv --benchmark_out_format=json --benchmark_out="$out/micro.json" \
    2>/dev/null >"$sandbox/micro.csv"
  awk -F, '/^"/ { gsub(/"/, "", $1); printf "micro\t%s\t%s/call\t%.4g\t-\t-\t-\t-\t\n", $1, $5, $3 }' \
    "$sandbox/micro.csv" >>"$rows"
fi

# --- The table and the JSON.
commit=$(git -C "$(dirname "$0")" rev-parse --short HEAD 2>/dev/null || echo unknown)
when=$(date -u +%Y-%m-%dT%H:%M:%SZ)
awk -F'\t' -v commit="$commit" -v when="$when" -v json_file="$out/results.json" '
  function ratio(a, b) { return (a == "-" || b == "-" || b + 0 == 0) ? "-" : sprintf("%.3f", a / b) }
  # One goal: "≤ N" on the ratio over the least, "≤ N of the program", "wall ≤ N" on the wall.
  function one_verdict(goal, program, least, wall,   limit, value, g) {
    if (goal ~ /^wall /) { sub(/^wall /, "", goal); value = wall }
    else value = goal ~ /of the program/ ? program : ratio(program, least)
    split(goal, g, " "); limit = g[2]
    if (value == "-" || value == "") return "?"
    return value + 0 <= limit + 0 ? "met" : "MISSED"
  }
  # Goals joined by ", " are met when each is.
  function verdict(goal, program, least, wall,   parts, i, n, v, worst) {
    if (goal == "-" || goal == "") return ""
    n = split(goal, parts, ", "); worst = "met"
    for (i = 1; i <= n; i++) {
      v = one_verdict(parts[i], program, least, wall)
      if (v == "MISSED" || (v == "?" && worst == "met")) worst = v
    }
    return worst
  }
  function shown(x) { return x ~ /^-?[0-9]+\.[0-9][0-9][0-9][0-9]/ ? sprintf("%.1f", x) : x }
  function num(x) { return x == "-" || x == "" ? "null" : x }
  BEGIN {
    printf "brindle benchmarks, commit %s, %s\n", commit, when
    print "Instructions counted by callgrind, in a private mount namespace set up as a user has it"
    print "(locales from the archive, no LOCPATH, the system catalogue directory). Yardsticks: a"
    print "sensible C program and the least correct one (no stdio, no heap); each ratio is the program"
    print "over a yardstick, from the exact counts; a goal applies to the ratio over the least or,"
    print "where it says \"of the program\", to the program alone. wall = the program\047s wall time over"
    print "the least\047s: at start-up the median of the rounds of runs side by side, in the list rows"
    print "best-of-N (hyperfine). Scaling rows: cost per unit over the smallest run."
  }
  $1 != section {
    section = $1
    printf "\n%-66s %-12s %11s %11s %11s %7s %7s %6s  %s\n", toupper(substr(section, 1, 1)) substr(section, 2), "unit", "program", "sensible", "least", "÷sens.", "÷least", "wall", "goal"
  }
  {
    v = verdict($8, $4, $6, $7)
    line = sprintf("  %-64s %-12s %11s %11s %11s %7s %7s %6s  %s%s%s", $2, $3, shown($4), shown($5), shown($6), ratio($4, $5), ratio($4, $6), $7, ($8 == "-" ? "" : $8), (v == "" ? "" : "  " v), ($9 == "" ? "" : "  (" $9 ")"))
    sub(/ +$/, "", line)
    print line
    json = json (n++ ? ",\n" : "") sprintf("    {\"section\": \"%s\", \"case\": \"%s\", \"unit\": \"%s\", \"program\": %s, \"sensible\": %s, \"least\": %s, \"ratio_sensible\": %s, \"ratio_least\": %s, \"wall_ratio\": %s, \"goal\": \"%s\", \"verdict\": \"%s\", \"note\": \"%s\"}", \
      $1, $2, $3, num($4), num($5), num($6), num(ratio($4, $5)), num(ratio($4, $6)), num($7), $8, v, $9)
  }
  END {
    printf "{\n  \"commit\": \"%s\",\n  \"date\": \"%s\",\n  \"figures\": [\n%s\n  ]\n}\n", commit, when, json > json_file
  }
' "$rows" | tee "$out/table.txt"
echo "figures also in $out/results.json" >&2
