#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The companion's user unit and autostart entry as the build makes them: systemd-analyze and
# desktop-file-validate have nothing to say, and the entry stays out of a systemd session. The
# unit runs the program as the build made it.
#   session_files_test.sh UNIT ENTRY PROGRAM MANUAL_PAGES AUTOSTART_GENERATOR
# Every finding is said; any output fails the test.
set -u
unit=$1 entry=$2 program=$3 pages=$4 generator=$5
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
mkdir -p "$copy/man/man1"
ln -s "$pages/xdg-homeplaces-ask.1" "$copy/man/man1/"
grep -qx 'ExecStart=.*/xdg-homeplaces-ask' "$unit" || echo "$unit does not run xdg-homeplaces-ask"
sed "s|^ExecStart=.*|ExecStart=$program|" "$unit" >"$copy/${unit##*/}"
MANPATH="$copy/man" systemd-analyze verify "$copy/${unit##*/}" 2>&1 ||
  echo "systemd-analyze verify failed"
desktop-file-validate "$entry" 2>&1 || echo "desktop-file-validate failed"
for line in TryExec=xdg-homeplaces-ask Exec=xdg-homeplaces-ask X-systemd-skip=true \
  X-GNOME-HiddenUnderSystemd=true; do
  grep -qx "$line" "$entry" || echo "$entry has no line $line"
done
if grep -q TRANSLATORS "$entry"; then echo "$entry keeps the notes for translators"; fi
for language in de fr ja; do
  grep -q "^Name\[$language\]=." "$entry" || echo "$entry has no Name in $language"
  grep -q "^Comment\[$language\]=." "$entry" || echo "$entry has no Comment in $language"
done

# systemd's autostart generator makes no unit of it: the user unit runs the companion there.
mkdir -p "$copy/xdg/autostart" "$copy/config" "$copy/units"
cp "$entry" "$copy/xdg/autostart/"
said=$(XDG_CONFIG_HOME="$copy/config" XDG_CONFIG_DIRS="$copy/xdg" SYSTEMD_LOG_LEVEL=debug \
  SYSTEMD_LOG_TARGET=console "$generator" "$copy/units" "$copy/units" "$copy/units" 2>&1) ||
  echo "the autostart generator failed: $said"
case $said in
  *"${entry##*/}: not generating unit, marked as skipped"*) ;;
  *) echo "the autostart generator did not skip the entry: $said" ;;
esac
if [ -n "$(ls -A "$copy/units")" ]; then echo "the autostart generator made units"; fi
