#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's picture of the companion's notification, as a desktop shows it: a German user's
# folders, the session then in French, the built xdg-homeplaces-ask asking through dunst, a real
# notification server, on an Xvfb display with a session bus of its own. Everything runs in a
# private mount namespace with tmpfs over /root and the caller's home, for a throwaway user
# whose home (through nss_wrapper), locales (LOCPATH) and system defaults lie in a temporary
# directory; the build's own catalogues stand in for the installed ones.
#   notification-screenshot.sh BUILD_DIR PICTURE
set -eu
build=$(cd "$1" && pwd)
picture=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "${BRINDLE_SCREENSHOT_SANDBOX:-}" != yes ]; then
  for tool in Xvfb dbus-daemon dunst dunstctl convert import localedef; do
    command -v "$tool" >/dev/null || fail "$tool is missing: bash tools/ensure-packages.sh screenshot"
  done
  [ -x "$build/companion/xdg-homeplaces-ask" ] || fail "no $build/companion/xdg-homeplaces-ask"
  sandbox=$(mktemp -d)
  trap 'rm -rf "$sandbox"' EXIT
  chmod 755 "$sandbox"
  own=(--mount --propagation private)
  [ "$(id -u)" -eq 0 ] || own+=(--map-root-user)
  BRINDLE_SCREENSHOT_SANDBOX=yes SANDBOX="$sandbox" CALLER_HOME="${HOME:-/root}" \
    unshare "${own[@]}" bash "$0" "$build" "$sandbox/notification.png"
  mkdir -p "$(dirname "$picture")"
  cp "$sandbox/notification.png" "$picture"
  echo "the notification: $picture"
  exit 0
fi

# In the namespace: nothing written here reaches a real home.
sandbox=$SANDBOX
mount -t tmpfs tmpfs /root
[ "$CALLER_HOME" = /root ] || [ ! -d "$CALLER_HOME" ] || mount -t tmpfs tmpfs "$CALLER_HOME"
# The programs read their catalogues from the built-in directory when it exists, else from
# XDG_DATA_DIRS: either way, the build's.
. "$build/installed_paths.sh"
[ ! -d "$catalogue_dir" ] || mount --bind "$build/locale" "$catalogue_dir"
. "$build/nss_wrapper.sh"

home=$sandbox/home/ann
mkdir -p "$home" "$sandbox/xdg" "$sandbox/locales" "$sandbox/run"
chmod 700 "$sandbox/run"
echo "ann:x:$(id -u):$(id -g):Ann:$home:/bin/sh" >"$sandbox/passwd"
echo "ann:x:$(id -g):" >"$sandbox/group"
cat >"$sandbox/xdg/homeplaces.defaults" <<'DEFAULTS'
DESKTOP=Desktop
DOWNLOAD=Downloads
TEMPLATES=Templates
PUBLICSHARE=Public
DOCUMENTS=Documents
MUSIC=Music
PICTURES=Pictures
VIDEOS=Videos
DEFAULTS
for locale in de_DE fr_FR; do
  localedef -i "$locale" -f UTF-8 "$sandbox/locales/$locale.UTF-8"
done

pids=()
# Everything started here is ended by its id.
end_started() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap end_started EXIT
# until_true WHAT COMMAND...: waits, within a bound, until the command succeeds.
until_true() {
  local what=$1
  shift
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  tail -n 20 "$sandbox"/*.log >&2
  fail "$what"
}

exec 3>"$sandbox/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x640x24 >"$sandbox/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
until_true "Xvfb did not start" test -s "$sandbox/display"
display=:$(cat "$sandbox/display")
# A session bus of its own that starts nothing on demand: dunst owns the service's name first.
bus=unix:path=$sandbox/run/bus
cat >"$sandbox/bus.conf" <<CONFIG
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>$bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONFIG
dbus-daemon --config-file="$sandbox/bus.conf" --nofork --nopidfile >"$sandbox/bus.log" 2>&1 &
pids+=($!)
until_true "the session bus did not start" test -S "$sandbox/run/bus"

# The session of the user: the same environment for every program of it.
session() {
  local language=$1
  shift
  env -i PATH=/usr/bin:/bin HOME="$home" LANG="$language" LOCPATH="$sandbox/locales" \
    LD_PRELOAD="$nss_wrapper_library" NSS_WRAPPER_PASSWD="$sandbox/passwd" \
    NSS_WRAPPER_GROUP="$sandbox/group" XDG_CONFIG_DIRS="$sandbox/xdg" XDG_DATA_DIRS="$build" \
    XDG_RUNTIME_DIR="$sandbox/run" DBUS_SESSION_BUS_ADDRESS="$bus" DISPLAY="$display" "$@"
}
cat >"$sandbox/dunstrc" <<'CONFIG'
[global]
    font = DejaVu Sans 11
    width = 520
    origin = top-right
    offset = 24x24
    padding = 14
    horizontal_padding = 16
    frame_width = 2
    frame_color = "#5e81ac"
    separator_height = 2
    corner_radius = 0
    icon_position = off
    markup = full
    format = "<b>%s</b>\n%b"
    word_wrap = yes
    show_indicators = yes
[urgency_normal]
    background = "#2e3440"
    foreground = "#eceff4"
    timeout = 0
CONFIG
session fr_FR.UTF-8 dunst -config "$sandbox/dunstrc" >"$sandbox/dunst.log" 2>&1 &
pids+=($!)
served() {
  session C.UTF-8 dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications | grep -q 'boolean true'
}
until_true "dunst took no name on the bus" served

# The first login, in German, makes the folders; the next session is in French.
session de_DE.UTF-8 "$build/updater/xdg-homeplaces-update"
ls "$home"
session fr_FR.UTF-8 "$build/companion/xdg-homeplaces-ask" &
companion=$!
pids+=("$companion")
shown() { [ "$(session C.UTF-8 dunstctl count displayed)" = 1 ]; }
until_true "the companion showed no notification" shown
# Drawn by now, the picture holds the notification alone: the screen around it is black.
sleep 1
import -display "$display" -window root "$sandbox/screen.png"
convert "$sandbox/screen.png" -trim +repage -bordercolor "#d8dee9" -border 12 -strip \
  -define png:exclude-chunks=date,time "$sandbox/notification.png"
# Closed unanswered: the companion ends, and would ask again at the next login.
session C.UTF-8 dunstctl close
wait "$companion" || fail "the companion ended with status $?"
