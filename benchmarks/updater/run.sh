#!/usr/bin/env bash
# Times xdg-homeplaces-update: the plain run that changes nothing (every login) and runs over
# list files of 100,000 and 200,000 lines, read and reconciled only, or also rewritten.
# Doubling the list should at most double the time; the instruction counts of --callgrind are
# the steady measure on a busy machine, times include the disk flush of the rewritten list.
#   benchmarks/updater/run.sh [build-dir] [--callgrind]
# --callgrind counts instructions with valgrind instead of timing (slower, but steady).
set -eu
build=${1:-build/release}
mode=${2:-time}
program="$(cd "$build" && pwd)/updater/xdg-homeplaces-update"
[ -x "$program" ] || { echo "no $program; build first" >&2; exit 1; }
# nss_wrapper's library as the build found it: nss_wrapper_library=...
. "$build/nss_wrapper.sh"

sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
home="$sandbox/home"
mkdir -p "$home/.config" "$sandbox/xdg"
echo "bench:x:$(id -u):$(id -g):Bench:$home:/bin/sh" >"$sandbox/passwd"
echo "bench:x:$(id -g):" >"$sandbox/group"
names=(DESKTOP DOWNLOAD TEMPLATES PUBLICSHARE DOCUMENTS MUSIC PICTURES VIDEOS)
for n in "${names[@]}"; do
  echo "$n=${n,,}"
  mkdir -p "$home/${n,,}"
done >"$sandbox/xdg/homeplaces.defaults"

run() {
  env -i PATH=/usr/bin:/bin LC_ALL=C HOME="$home" \
    LD_PRELOAD="$nss_wrapper_library" \
    NSS_WRAPPER_PASSWD="$sandbox/passwd" NSS_WRAPPER_GROUP="$sandbox/group" \
    XDG_CONFIG_DIRS="$sandbox/xdg" "$@" "$program" >/dev/null 2>&1
}

# A list of `lines` user lines of one length, the defaults' own lines last so that every lookup walks it all.
# With `gone`, one default's directory is missing, so the run re-points it and rewrites the list.
make_list() {
  local lines=$1 gone=$2
  {
    awk -v n="$lines" 'BEGIN { for (i = 0; i < n; i++)
      printf "XDG_USER%06d_DIR=\"$HOME/projects/p%06d/with \\\"quotes\\\" and \\$dollars\"\n", i, i }'
    for n in "${names[@]}"; do
      if [ "$gone" = yes ] && [ "$n" = MUSIC ]; then
        echo "XDG_MUSIC_DIR=\"\$HOME/gone\""
      else
        echo "XDG_${n}_DIR=\"\$HOME/${n,,}\""
      fi
    done
  } >"$sandbox/list.$lines.$gone"
}

# Best of five runs, in milliseconds of wall-clock and of processor (user + system) time;
# the list is restored before each run.
measure() {
  local lines=$1 gone=$2 best_wall= best_cpu= i wall user sys cpu
  local TIMEFORMAT='%R %U %S'
  for i in 1 2 3 4 5; do
    cp "$sandbox/list.$lines.$gone" "$home/.config/homeplaces.dirs"
    { time run; } 2>"$sandbox/time"
    read -r wall user sys <"$sandbox/time"
    wall=$(awk -v w="$wall" 'BEGIN { printf "%.1f", w * 1000 }')
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.1f", (u + s) * 1000 }')
    if [ -z "$best_wall" ] || awk -v t="$wall" -v b="$best_wall" 'BEGIN { exit !(t < b) }'; then best_wall=$wall; fi
    if [ -z "$best_cpu" ] || awk -v t="$cpu" -v b="$best_cpu" 'BEGIN { exit !(t < b) }'; then best_cpu=$cpu; fi
  done
  echo "$best_wall ms wall, $best_cpu ms cpu"
}

count() {
  local lines=$1 gone=$2
  cp "$sandbox/list.$lines.$gone" "$home/.config/homeplaces.dirs"
  run valgrind --tool=callgrind --callgrind-out-file="$sandbox/cg.out" --trace-children=no
  awk '/^summary:/ { print $2 " instructions" }' "$sandbox/cg.out"
}

[ "$mode" = --callgrind ] && how=count || how=measure
printf '%-44s %s\n' "case" "result"
make_list 0 no
printf '%-44s %s\n' "plain run, nothing to change (8 lines)" "$($how 0 no)"
for lines in 100000 200000; do
  make_list "$lines" no
  make_list "$lines" yes
  printf '%-44s %s\n' "$lines lines, nothing to change" "$($how "$lines" no)"
  printf '%-44s %s\n' "$lines lines, one reassigned and rewritten" "$($how "$lines" yes)"
done
