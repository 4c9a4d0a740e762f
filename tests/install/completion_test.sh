#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installed bash completions, each sourced in a fresh bash with a sandboxed home and driven
# through COMP_WORDS and COMP_CWORD as bash drives them; the offered words are compared.
#   completion_test.sh COMPLETIONS_DIR
set -u
completions=$1
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
home="$sandbox/home"
mkdir -p "$home/.config" "$home/Music" "$home/Mixes" "$home/notes" "$sandbox/xdg"
printf '%s\n' '# written by xdg-homeplaces-update' 'XDG_DESKTOP_DIR="$HOME/Desktop"' \
  'XDG_MUSIC_DIR="$HOME/Music"' '  XDG_My_Own_DIR="/srv/mine"' 'NOT_A_LINE' \
  >"$home/.config/homeplaces.dirs"
printf '%s\n' '# comment' 'DESKTOP=Desktop' 'DOWNLOAD = Downloads' '  MUSIC=Music' \
  >"$sandbox/xdg/homeplaces.defaults"
touch "$home/notes.txt"
failures=0

# complete COMMAND EXPECTED WORD...: the words offered for the last WORD, sorted, one a line.
complete_words() {
  local command=$1 expected=$2
  shift 2
  local got
  got=$(cd "$home" && env -i HOME="$home" PATH=/usr/bin:/bin XDG_CONFIG_DIRS="$sandbox/xdg" \
    bash --norc --noprofile -c '
      source "$0/$1"
      shift
      COMP_WORDS=("$@")
      COMP_CWORD=$(($# - 1))
      COMP_LINE="$*"
      COMP_POINT=${#COMP_LINE}
      complete_function=$(complete -p "${COMP_WORDS[0]}" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
      "$complete_function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
      printf "%s\n" "${COMPREPLY[@]}" | sort' "$completions" "$command" "$command" "$@")
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $command ${*@Q}"
    echo "  expected: $(echo $expected)"
    echo "  offered:  $(echo $got)"
    failures=$((failures + 1))
  fi
}
lines() { printf '%s\n' "$@"; }

complete_words xdg-homeplaces-update "$(lines --dummy-output --force --help --rename --set --version)" ''
complete_words xdg-homeplaces-update "$(lines --rename)" --r
# --rename goes with neither --force nor --set.
complete_words xdg-homeplaces-update "$(lines --dummy-output --help --version)" --rename ''
complete_words xdg-homeplaces-update "$(lines --dummy-output --force --help --set --version)" --force ''
complete_words xdg-homeplaces-update "$(lines --dummy-output --force --help --set --version)" --set MUSIC /m ''
complete_words xdg-homeplaces-update "$(lines --set)" --force --s
# After --set: the names of the list and of the defaults, each once.
complete_words xdg-homeplaces-update "$(lines DESKTOP DOWNLOAD MUSIC My_Own)" --set ''
complete_words xdg-homeplaces-update "$(lines MUSIC My_Own)" --set M
# Then a directory, not a file.
complete_words xdg-homeplaces-update "$(lines Mixes Music)" --set MUSIC M
complete_words xdg-homeplaces-update "$(lines notes)" --set MUSIC no
complete_words xdg-homeplaces-update "$(lines notes notes.txt)" --dummy-output no
complete_words xdg-homeplaces-update "" --set MUSIC /x --bogus-prefix
complete_words xdg-homeplaces-dir "$(lines DESKTOP MUSIC My_Own)" ''
complete_words xdg-homeplaces-dir "$(lines DESKTOP)" D
complete_words xdg-homeplaces-dir "$(lines --all --help --version)" --
complete_words xdg-homeplaces-dir "" DESKTOP ''
# A listing takes --null and then nothing more.
complete_words xdg-homeplaces-dir "$(lines --null)" --all ''
complete_words xdg-homeplaces-dir "" --help ''
complete_words xdg-homeplaces-dir "" --all --null ''

# A per-user defaults file replaces the system ones, as it does for the updater.
printf 'TEMPLATES=Templates\n' >"$home/.config/homeplaces.defaults"
complete_words xdg-homeplaces-update "$(lines TEMPLATES)" --set T
rm "$home/.config/homeplaces.defaults"
# Without a list, the query has nothing to offer and the updater offers the defaults.
rm "$home/.config/homeplaces.dirs"
complete_words xdg-homeplaces-dir "" ''
complete_words xdg-homeplaces-update "$(lines DESKTOP DOWNLOAD MUSIC)" --set ''

[ "$failures" -eq 0 ] && echo "every completion offered what it should"
exit $((failures > 0))
