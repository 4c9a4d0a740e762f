#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The benchmarks of `make bench`: instruction counts (callgrind) and best-of-N wall times of the
# three programs, each beside a yardstick measured in the same run, the costs that grow with the
# input, and the micro-benchmarks. Prints one table and writes the same figures as JSON.
#   benchmarks/run.sh [build dir, default build/release] [output dir, default build/bench]
# As root it runs in a private mount namespace, where a sandbox password file and catalogue
# directory are bound over the real ones; otherwise nss_wrapper supplies the password entry.
set -eu
build=$(cd "${1:-build/release}" && pwd)
out=${2:-$(dirname "$build")/bench}

if [ "$(id -u)" -eq 0 ] && [ -z "${BENCH_NAMESPACE:-}" ]; then
  exec env BENCH_NAMESPACE=1 unshare --mount --propagation private bash "$0" "$build" "$out"
fi

settings="$build/bench/build.env"
[ -r "$settings" ] || { echo "no $settings: build the release preset first" >&2; exit 1; }
declare -A built
while IFS='=' read -r key value; do built[$key]=$value; done <"$settings"
for tool in valgrind hyperfine /usr/bin/time localedef msgfmt; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run tools/ensure-packages.sh bench" >&2; exit 1; }
done

mkdir -p "$out"
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
rows="$sandbox/rows.tsv"
: >"$rows"
home="$sandbox/home"
mkdir -p "$home/.config" "$sandbox/xdg" "$sandbox/locales" "$sandbox/catalogues/de/LC_MESSAGES"
echo "enabled=True" >"$sandbox/xdg/homeplaces.conf"
names=(DESKTOP DOWNLOAD TEMPLATES PUBLICSHARE DOCUMENTS MUSIC PICTURES VIDEOS)
english=(Desktop Downloads Templates Public Documents Music Pictures Videos)
german=(Schreibtisch Downloads Vorlagen Öffentlich Dokumente Musik Bilder Videos)
for i in "${!names[@]}"; do
  echo "${names[$i]}=${english[$i]}"
  mkdir -p "$home/${english[$i]}" "$home/${german[$i]}"
done >"$sandbox/xdg/homeplaces.defaults"

# The German locale and a catalogue of the default names, as a German installation has them.
localedef -i de_DE -f UTF-8 "$sandbox/locales/de_DE.UTF-8" >/dev/null 2>&1 || true
[ -e "$sandbox/locales/de_DE.UTF-8/LC_CTYPE" ] || { echo "localedef could not build de_DE.UTF-8" >&2; exit 1; }
{
  printf 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n'
  for i in "${!names[@]}"; do printf '\nmsgid "%s"\nmsgstr "%s"\n' "${english[$i]}" "${german[$i]}"; done
} >"$sandbox/de.po"
msgfmt -o "$sandbox/catalogues/de/LC_MESSAGES/xdg-homeplaces.mo" "$sandbox/de.po"

# The password entry whose home is the sandbox: the real lookup path when root can bind it
# over /etc/passwd in this namespace, nss_wrapper's otherwise.
echo "$(id -un):x:$(id -u):$(id -g):Benchmark:$home:/bin/sh" >"$sandbox/passwd"
echo "$(id -gn):x:$(id -g):" >"$sandbox/group"
common_env=(PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_DIRS="$sandbox/xdg")
if [ -n "${BENCH_NAMESPACE:-}" ]; then
  mount --bind "$sandbox/passwd" /etc/passwd
  [ -d "${built[locale_dir]}" ] && mount --bind "$sandbox/catalogues" "${built[locale_dir]}"
  password_path="the system's lookup, /etc/passwd replaced in a private mount namespace"
else
  common_env+=(LD_PRELOAD="${built[nss_wrapper]}" NSS_WRAPPER_PASSWD="$sandbox/passwd"
    NSS_WRAPPER_GROUP="$sandbox/group")
  password_path="nss_wrapper (not root: the system's lookup path is not measured, and the German catalogue is not installed)"
fi

# Instructions of one run: instructions [VAR=value...] -- program [arguments...]
instructions() {
  local vars=()
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  env -i "${common_env[@]}" "${vars[@]}" valgrind --tool=callgrind ${toggle:+"--toggle-collect=$toggle"} \
    --callgrind-out-file="$sandbox/callgrind.out" "$@" >/dev/null 2>"$sandbox/callgrind.err" || true
  awk '/^summary:/ { print $2 }' "$sandbox/callgrind.out"
}

# Best-of-N wall seconds of program and yardstick, timed by hyperfine in three rounds so that
# a busy spell of the machine cannot fall on one of the two alone:
# wall_times RUNS PREPARE [VAR=value...] -- PROGRAM_COMMAND -- YARDSTICK_COMMAND
wall_times() {
  local runs=$1 prepare=$2 vars=() round
  shift 2
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  local program_command=$1 yardstick_command=$3
  for round in 1 2 3; do
    env -i "${common_env[@]}" "${vars[@]}" hyperfine -N -i --style none --warmup 3 --runs "$runs" \
      ${prepare:+--prepare "$prepare"} --export-csv "$sandbox/wall.$round.csv" \
      "$program_command" "$yardstick_command" >/dev/null 2>&1
  done
  awk -F, 'FNR == 2 && (p == "" || $7 < p) { p = $7 } FNR == 3 && (y == "" || $7 < y) { y = $7 }
    END { print p, y }' "$sandbox"/wall.?.csv
}

# Peak resident memory in kilobytes of one run: peak_memory [VAR=value...] -- program [arguments...]
peak_memory() {
  local vars=()
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  env -i "${common_env[@]}" "${vars[@]}" /usr/bin/time -f %M -o "$sandbox/time.out" "$@" \
    >/dev/null 2>&1 || true
  tail -n 1 "$sandbox/time.out"
}

# One figure: row SECTION CASE UNIT PROGRAM YARDSTICK RATIO WALL GOAL (the goal is "≤ N" on the
# ratio, "≤ N of the program" on the program's own figure, or "-").
row() {
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >>"$rows"
}
divide() { awk -v a="$1" -v b="$2" -v f="${3:-%.3f}" 'BEGIN { if (b == 0) print "-"; else printf f "\n", a / b }'; }
slope() { awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%.1f\n", (a - b) / n }'; }

echo "measuring; this takes a few minutes" >&2

# --- Start-up: whole runs against the least a correct run must do.
toggle=
start_up_case() {
  local name=$1 goal=$2 runs=$3 program=$4 yardstick=$5 vars=()
  shift 5
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  local p y w
  p=$(instructions "${vars[@]}" -- "$program" "$@")
  y=$(instructions "${vars[@]}" -- "$yardstick" "$@")
  read -r wp wy <<<"$(wall_times "$runs" "" "${vars[@]}" -- "$program $*" -- "$yardstick $*")"
  row start-up "$name" instructions "$p" "$y" "$(divide "$p" "$y")" "$(divide "$wp" "$wy")" "$goal"
}

for locale in C C.UTF-8; do
  for expression in "a = a" "-f /etc/passwd" "1 -lt 2 -a ( -n x -o -z y )" "1 -eq x"; do
    # shellcheck disable=SC2086 # the expression is split into operands on purpose
    start_up_case "test $expression, $locale" "≤ 1.05" 40 "${built[evaluator]}" \
      "${built[test_yardstick]}" LC_ALL=$locale -- $expression
  done
done

plain_list() {
  local -n dirs=$1
  for i in "${!names[@]}"; do echo "XDG_${names[$i]}_DIR=\"\$HOME/${dirs[$i]}\""; done
}
plain_list english >"$sandbox/list.plain.C.UTF-8"
plain_list german >"$sandbox/list.plain.de_DE.UTF-8"
for locale in C.UTF-8 de_DE.UTF-8; do
  cp "$sandbox/list.plain.$locale" "$home/.config/homeplaces.dirs"
  start_up_case "xdg-homeplaces-update, no change, $locale" "≤ 1.1" 30 "${built[updater]}" \
    "${built[updater_yardstick]}" LC_ALL=$locale LOCPATH="$sandbox/locales" --
done

start_up_case "scripthost -e 0 (libperl ${built[perl_link]})" "≤ 0.7" 30 "${built[scripthost]}" \
  "${built[scripthost_yardstick]}" LC_ALL=C -- -e 0

# --- Integer comparison: two operands of n digits that differ in the last one; the cost per
# digit is the growth over a one-digit comparison.
digits() { awk -v n="$1" -v last="$2" 'BEGIN { for (i = 1; i < n; i++) printf "%d", i % 9 + 1; print last }'; }
base_p=$(instructions LC_ALL=C -- "${built[evaluator]}" 1 -lt 2)
base_y=$(instructions LC_ALL=C -- "${built[test_yardstick]}" 1 -lt 2)
first_p= first_y=
for n in 10 1000 10000 131000; do
  p=$(instructions LC_ALL=C -- "${built[evaluator]}" "$(digits "$n" 1)" -lt "$(digits "$n" 2)")
  y=$(instructions LC_ALL=C -- "${built[test_yardstick]}" "$(digits "$n" 1)" -lt "$(digits "$n" 2)")
  pp=$(slope "$p" "$base_p" "$((n - 1))") py=$(slope "$y" "$base_y" "$((n - 1))")
  goal=-
  [ "$n" = 131000 ] && goal="≤ 1.3"
  row "integer comparison" "$n digits" instr/digit "$pp" "$py" "$(divide "$pp" "$py")" - "$goal"
  first_p=${first_p:-$pp} first_y=${first_y:-$py}
done
row "integer comparison" "per digit, 131000 ÷ 10 digits" ratio "$(divide "$pp" "$first_p")" \
  "$(divide "$py" "$first_y")" - - -

# --- Quoting, in process: the instructions of the one quote_operand call, per byte over
# the quoting of an empty operand.
toggle='evaluator::quote_operand(*'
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

# --- The list file: n user lines before the defaults' own, read and reconciled (nothing to
# change) or also rewritten (one default's directory gone). Per line over the plain run.
make_list() {
  local lines=$1 gone=$2
  awk -v n="$lines" 'BEGIN { for (i = 0; i < n; i++)
    printf "XDG_USER%06d_DIR=\"$HOME/projects/p%06d/with \\\"quotes\\\" and \\$dollars\"\n", i, i }'
  for i in "${!names[@]}"; do
    if [ "$gone" = yes ] && [ "${names[$i]}" = MUSIC ]; then
      echo "XDG_MUSIC_DIR=\"\$HOME/gone\""
    else
      echo "XDG_${names[$i]}_DIR=\"\$HOME/${english[$i]}\""
    fi
  done
}
list="$home/.config/homeplaces.dirs"
for gone in no yes; do
  [ "$gone" = no ] && what="list read" || what="list read+rewrite"
  make_list 0 "$gone" >"$sandbox/list.0"
  cp "$sandbox/list.0" "$list"
  base_p=$(instructions LC_ALL=C.UTF-8 -- "${built[updater]}")
  cp "$sandbox/list.0" "$list"
  base_y=$(instructions LC_ALL=C.UTF-8 -- "${built[updater_yardstick]}")
  read -r base_wp base_wy <<<"$(wall_times 5 "cp $sandbox/list.0 $list" LC_ALL=C.UTF-8 -- \
    "${built[updater]}" -- "${built[updater_yardstick]}")"
  cp "$sandbox/list.0" "$list"
  base_mp=$(peak_memory LC_ALL=C.UTF-8 -- "${built[updater]}")
  cp "$sandbox/list.0" "$list"
  base_my=$(peak_memory LC_ALL=C.UTF-8 -- "${built[updater_yardstick]}")
  first_ip= first_iy= first_wp= first_wy=
  for n in 1000 10000 100000 1000000; do
    make_list "$n" "$gone" >"$sandbox/list.$n"
    size=$(stat -c %s "$sandbox/list.$n")
    runs=5
    [ "$n" = 1000000 ] && runs=1
    read -r wp wy <<<"$(wall_times "$runs" "cp $sandbox/list.$n $list" LC_ALL=C.UTF-8 -- \
      "${built[updater]}" -- "${built[updater_yardstick]}")"
    wpl=$(awk -v a="$wp" -v b="$base_wp" -v n="$n" 'BEGIN { printf "%.1f", (a - b) * 1e9 / n }')
    wyl=$(awk -v a="$wy" -v b="$base_wy" -v n="$n" 'BEGIN { printf "%.1f", (a - b) * 1e9 / n }')
    wall=$(divide "$wp" "$wy")
    if [ "$n" != 1000000 ]; then
      cp "$sandbox/list.$n" "$list"
      p=$(instructions LC_ALL=C.UTF-8 -- "${built[updater]}")
      cp "$sandbox/list.$n" "$list"
      y=$(instructions LC_ALL=C.UTF-8 -- "${built[updater_yardstick]}")
      ip=$(slope "$p" "$base_p" "$n") iy=$(slope "$y" "$base_y" "$n")
      row "$what" "$n lines" instr/line "$ip" "$iy" "$(divide "$ip" "$iy")" "$wall" "≤ 1.3"
      first_ip=${first_ip:-$ip} first_iy=${first_iy:-$iy}
    else
      # callgrind would take minutes here: the wall time per line stands in.
      row "$what" "$n lines" ns/line "$wpl" "$wyl" "$(divide "$wpl" "$wyl")" "$wall" "≤ 1.3"
    fi
    # At 1,000 lines the wall time is mostly start-up: the wall slope starts at 10,000.
    [ "$n" = 1000 ] || { first_wp=${first_wp:-$wpl} first_wy=${first_wy:-$wyl}; }
    # Below 100,000 lines the peak is lost in the page-sized noise of a plain run.
    [ "$n" -ge 100000 ] || continue
    cp "$sandbox/list.$n" "$list"
    mp=$(peak_memory LC_ALL=C.UTF-8 -- "${built[updater]}")
    cp "$sandbox/list.$n" "$list"
    my=$(peak_memory LC_ALL=C.UTF-8 -- "${built[updater_yardstick]}")
    row "$what" "$n lines, peak memory ÷ file size" ratio \
      "$(divide "$(( (mp - base_mp) * 1024 ))" "$size" %.2f)" \
      "$(divide "$(( (my - base_my) * 1024 ))" "$size" %.2f)" - - "≤ 1.5 of the program"
  done
  row "$what" "per line, 100000 ÷ 1000 lines (instructions)" ratio "$(divide "$ip" "$first_ip")" \
    "$(divide "$iy" "$first_iy")" - - "≤ 1.2 of the program"
  row "$what" "per line, 1000000 ÷ 10000 lines (wall)" ratio "$(divide "$wpl" "$first_wp")" \
    "$(divide "$wyl" "$first_wy")" - - "≤ 1.2 of the program"
done

# --- Micro-benchmarks (Google Benchmark), wall time per call.
micro=${built[micro_benchmarks]}
if [ -n "$micro" ] && [ -x "$micro" ]; then
  env -i "${common_env[@]}" LC_ALL=C.UTF-8 TMPDIR="$sandbox" "$micro" --benchmark_min_time=0.2 \
    --benchmark_format=csv --benchmark_out_format=json --benchmark_out="$out/micro.json" \
    2>/dev/null >"$sandbox/micro.csv"
  awk -F, '/^"/ { gsub(/"/, "", $1); printf "micro\t%s\t%s/call\t%.4g\t-\t-\t-\t-\n", $1, $5, $3 }' \
    "$sandbox/micro.csv" >>"$rows"
fi

# --- The table and the JSON.
commit=$(git -C "$(dirname "$0")" rev-parse --short HEAD 2>/dev/null || echo unknown)
when=$(date -u +%Y-%m-%dT%H:%M:%SZ)
awk -F'\t' -v commit="$commit" -v when="$when" -v password="$password_path" -v json_file="$out/results.json" '
  function verdict(goal, program, ratio,   limit, value) {
    if (goal == "-" || goal == "") return ""
    split(goal, g, " "); limit = g[2]
    value = goal ~ /of the program/ ? program : ratio
    if (value == "-" || value == "") return "?"
    return value + 0 <= limit + 0 ? "met" : "MISSED"
  }
  BEGIN {
    printf "brindle benchmarks, commit %s, %s\n", commit, when
    print "Instructions counted by callgrind; ratio = program / yardstick in the same run;"
    print "wall = best-of-N wall time of the program / that of the yardstick (hyperfine)."
    print "Scaling rows: cost per unit over the smallest run; at 1000000 lines wall time per line,"
    print "as callgrind would take minutes; peak memory = maximum resident size above a plain run."
    printf "Password lookup: %s.\n", password
  }
  $1 != section {
    section = $1
    printf "\n%-52s %-12s %12s %12s %7s %6s  %s\n", toupper(substr(section, 1, 1)) substr(section, 2), "unit", "program", "yardstick", "ratio", "wall", "goal"
  }
  {
    v = verdict($8, $4, $6)
    line = sprintf("  %-50s %-12s %12s %12s %7s %6s  %s%s", $2, $3, $4, $5, $6, $7, ($8 == "-" ? "" : $8), (v == "" ? "" : "  " v))
    sub(/ +$/, "", line)
    print line
    json = json (n++ ? ",\n" : "") sprintf("    {\"section\": \"%s\", \"case\": \"%s\", \"unit\": \"%s\", \"program\": %s, \"yardstick\": %s, \"ratio\": %s, \"wall_ratio\": %s, \"goal\": \"%s\", \"verdict\": \"%s\"}", \
      $1, $2, $3, num($4), num($5), num($6), num($7), $8, v)
  }
  function num(x) { return x == "-" || x == "" ? "null" : x }
  END {
    printf "{\n  \"commit\": \"%s\",\n  \"date\": \"%s\",\n  \"password_lookup\": \"%s\",\n  \"figures\": [\n%s\n  ]\n}\n", commit, when, password, json > json_file
  }
' "$rows" | tee "$out/table.txt"
echo "figures also in $out/results.json" >&2
