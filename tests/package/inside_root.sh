#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Run by fresh_root_test.sh inside the fresh root, as its root user, with /tmp/debs holding the
# packages. Every check says what it saw; the first failure stops the run.
set -eu
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }
packages=(xdg-homeplaces brindle-test scripthost)

step "apt installs the three packages, with a session bus and a notification server"
# What a desktop brings: the session bus of the user manager, and a notification server, which
# draws on an X display of its own here. No daemon of theirs starts while apt installs them.
desktop=(dbus-user-session dbus-bin dunst xvfb fonts-dejavu-core)
printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
chmod 755 /usr/sbin/policy-rc.d
apt-get update -q >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; fail "apt-get update"; }
apt-get install -y -q locales "${desktop[@]}" /tmp/debs/*.deb >/tmp/apt.log 2>&1 ||
  { cat /tmp/apt.log; fail "apt-get install"; }
rm /usr/sbin/policy-rc.d
for p in "${packages[@]}" "${desktop[@]}"; do
  dpkg-query -W -f='${Package} ${Version} ${Status}\n' "$p"
done
for p in "${packages[@]}"; do dpkg -L "$p" >"/tmp/$p.files"; done
for path in /usr/bin/xdg-homeplaces-update /usr/bin/xdg-homeplaces-ask \
    /usr/lib/systemd/user/xdg-homeplaces-update.service \
    /usr/lib/systemd/user/xdg-homeplaces-ask.service \
    /etc/xdg/autostart/xdg-homeplaces-update.desktop /etc/xdg/autostart/xdg-homeplaces-ask.desktop; do
  grep -qx "$path" /tmp/xdg-homeplaces.files || fail "xdg-homeplaces does not ship $path"
done
echo "xdg-homeplaces ships the updater and the companion, their user units and autostart entries"

step "the user units are enabled for every user, and systemd-analyze finds nothing to say"
for unit in xdg-homeplaces-update.service xdg-homeplaces-ask.service; do
  enabled=$(systemctl --global is-enabled "$unit")
  echo "systemctl --global is-enabled $unit: $enabled"
  [ "$enabled" = enabled ] || fail "$unit is $enabled"
  verify=$(systemd-analyze verify "/usr/lib/systemd/user/$unit" 2>&1) ||
    fail "systemd-analyze verify $unit failed: $verify"
  [ -z "$verify" ] || fail "systemd-analyze verify $unit: $verify"
  echo "systemd-analyze verify $unit: silent"
done

step "a new user logs in under de_DE.UTF-8: a user manager starts a session's target"
localedef -i de_DE -f UTF-8 de_DE.UTF-8
localedef -i fr_FR -f UTF-8 fr_FR.UTF-8
useradd --create-home --shell /bin/bash neu
# A display manager's greeter: a system account, its home under /var/lib, empty.
useradd --system --no-create-home --home-dir /var/lib/greeter --shell /usr/sbin/nologin greeter
mkdir /var/lib/greeter
chown greeter: /var/lib/greeter
# as USER COMMAND...: the command as that user, in its session's environment.
as() {
  local user=$1 runtime
  shift
  runtime=/run/user/$(id -u "$user")
  runuser -u "$user" -- env -i HOME="$(getent passwd "$user" | cut -d: -f6)" LANG=de_DE.UTF-8 \
    XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus" \
    PATH=/usr/bin:/bin "$@"
}
# A desktop session's target, as desktops write theirs: it needs the early session services,
# brings up the desktop's notification server, is the graphical session (what is part of it
# starts once it is reached) and starts the autostart entries, which systemd turns into units.
cat >/etc/systemd/user/test-session.target <<'UNIT'
[Unit]
Description=A desktop session, as the test imitates one
Requires=graphical-session-pre.target
After=graphical-session-pre.target
Wants=test-notifications.service xdg-desktop-autostart.target
After=test-notifications.service
BindsTo=graphical-session.target
Before=graphical-session.target
UNIT
# The notification server, up before the graphical session as a desktop's shell that serves
# notifications is; dunst's own unit, ordered after the graphical session on newer releases,
# would start beside the companion instead.
cat >/etc/systemd/user/test-notifications.service <<'UNIT'
[Unit]
Description=The desktop's notification server, as the test imitates one
PartOf=graphical-session.target

[Service]
Type=dbus
BusName=org.freedesktop.Notifications
ExecStart=/usr/bin/dunst
UNIT
# What a login's session manager does for the user manager, done by hand: systemd counts as
# running (this root has no PID 1 of its own), and each manager gets cgroups of its own to
# manage, delegated to the user, in each hierarchy the kernel offers. They are removed at the end.
mkdir -p /run/systemd/system
cgroups=() started=()
# The manager's processes are all in those cgroups: after a failure they are ended by their ids,
# as are the X server and the bus watchers the test started itself.
remove_cgroups() {
  for cgroup in "${cgroups[@]}"; do
    for try in $(seq 50); do
      pids=$(find "$cgroup" -name cgroup.procs -exec cat {} + 2>/dev/null)
      [ -z "$pids" ] && break
      signal=TERM
      [ "$try" -gt 20 ] && signal=KILL
      kill -s "$signal" $pids 2>/dev/null || true
      sleep 0.1
    done
    find "$cgroup" -depth -type d -exec rmdir {} \; 2>/dev/null || true
  done
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap remove_cgroups EXIT
# The display the sessions' notification server draws on: an X server without a screen.
display=:7
Xvfb "$display" -nolisten tcp -ac >/tmp/xvfb.log 2>&1 &
started+=($!)
for _ in $(seq 100); do
  [ -S "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done
[ -S "/tmp/.X11-unix/X${display#:}" ] || { cat /tmp/xvfb.log; fail "Xvfb did not start"; }
echo "Xvfb: display $display"
# start_manager USER: a user manager of the user's own, its pid in $manager.
start_manager() {
  local user=$1 uid runtime own=()
  uid=$(id -u "$user")
  runtime=/run/user/$uid
  mkdir -p "$runtime"
  chown "$user": "$runtime"
  chmod 700 "$runtime"
  for hierarchy in /sys/fs/cgroup/unified /sys/fs/cgroup/systemd /sys/fs/cgroup; do
    if [ -w "$hierarchy" ] && [ -e "$hierarchy/cgroup.procs" ] &&
        mkdir "$hierarchy/brindle-package-test-$uid" 2>/dev/null; then
      chown -R "$user": "$hierarchy/brindle-package-test-$uid"
      own+=("$hierarchy/brindle-package-test-$uid")
    fi
  done
  cgroups+=("${own[@]}")
  echo "cgroups delegated to $user's user manager: ${own[*]:-none}"
  (
    for cgroup in "${own[@]}"; do echo "$BASHPID" >"$cgroup/cgroup.procs"; done
    exec runuser -u "$user" -- env -i HOME="$(getent passwd "$user" | cut -d: -f6)" \
      XDG_RUNTIME_DIR="$runtime" PATH=/usr/bin:/bin /lib/systemd/systemd --user
  ) >"/tmp/user-manager-$user.log" 2>&1 &
  manager=$!
  for _ in $(seq 100); do
    [ -S "$runtime/systemd/private" ] && break
    kill -0 "$manager" 2>/dev/null || break
    sleep 0.1
  done
  [ -S "$runtime/systemd/private" ] ||
    { cat "/tmp/user-manager-$user.log"; fail "$user's user manager did not start"; }
  echo "$user's user manager: $(as "$user" systemctl --user is-system-running || true)"
  # A session manager hands the session's environment to the user manager first.
  as "$user" systemctl --user set-environment LANG=de_DE.UTF-8 DISPLAY="$display"
  watch_notifications "$user"
}
stop_manager() {
  as "$1" systemctl --user exit || true
  wait "$manager" || true
}
# watch_notifications USER: dbus-monitor on the user's session bus, which the user manager's
# socket starts, writes every call to the notification service into /tmp/notifications-USER.log.
watch_notifications() {
  local user=$1 uid log=/tmp/notifications-$1.log
  uid=$(id -u "$user")
  setpriv --reuid="$uid" --regid="$(id -g "$user")" --init-groups env -i \
    XDG_RUNTIME_DIR="/run/user/$uid" dbus-monitor --address "unix:path=/run/user/$uid/bus" \
    "type='method_call',interface='org.freedesktop.Notifications'" >"$log" 2>&1 &
  started+=($!)
  # Its first lines are the bus's answer to its becoming a monitor.
  for _ in $(seq 100); do
    [ -s "$log" ] && break
    sleep 0.1
  done
  [ -s "$log" ] || fail "dbus-monitor on $user's session bus printed nothing"
  echo "$user's session bus ($(as "$user" systemctl --user is-active dbus.socket) socket): watched"
}
# session_state USER: what the user manager says of the session's units, after a failure.
session_state() {
  as "$1" systemctl --user --no-pager --full status test-notifications.service xdg-homeplaces-update.service \
    "$companion" || true
  cat "/tmp/user-manager-$1.log" "/tmp/notifications-$1.log"
}
# notify_calls USER: how many Notify calls reached the user's notification service so far.
notify_calls() { grep -c 'member=Notify$' "/tmp/notifications-$1.log" || true; }
# property USER UNIT PROPERTY, and show USER PROPERTY for the updater's unit.
property() { as "$1" systemctl --user show -P "$3" "$2"; }
show() { property "$1" xdg-homeplaces-update.service "$2"; }
companion=xdg-homeplaces-ask.service
# until_ended USER UNIT: waits until the unit's run is over, as a program ends by itself.
until_ended() {
  for _ in $(seq 300); do
    case $(property "$1" "$2" ActiveState) in inactive | failed) return 0 ;; esac
    sleep 0.1
  done
  fail "$2 of $1 is still $(property "$1" "$2" ActiveState)"
}
# The units systemd made of the user's autostart entries for the updater and the companion.
autostart_units() {
  as "$1" systemctl --user list-units --all --plain --no-legend 'app-*homeplaces*' | sed 's/ .*//'
}

home=/home/neu
start_manager neu
[ ! -e "$home/.config/homeplaces.dirs" ] || fail "the list exists before the session"
as neu systemctl --user start test-session.target
echo "xdg-homeplaces-update.service in the session: $(show neu ActiveState), exit status" \
  "$(show neu ExecMainStatus), result $(show neu Result)"
[ "$(show neu ActiveState)" = active ] && [ "$(show neu ExecMainStatus)" = 0 ] &&
  [ "$(show neu Result)" = success ] || fail "the unit did not run"
# Once: the autostart entries, which sessions without systemd run, give no second run.
[ "$(as neu systemctl --user is-active xdg-desktop-autostart.target)" = active ] ||
  fail "the session's autostart target is not active"
units=$(autostart_units neu)
[ -z "$units" ] || fail "the autostart entry became a unit too: $units"
echo "the autostart target is active and made no unit of the entries: each ran once"
# The companion is part of the graphical session; in the session's own language it asks nothing.
until_ended neu "$companion"
echo "$companion in the session: ran with exit status $(property neu "$companion" ExecMainStatus)," \
  "result $(property neu "$companion" Result); Notify calls: $(notify_calls neu)"
[ "$(property neu "$companion" ConditionResult)" = yes ] &&
  [ -n "$(property neu "$companion" ExecMainPID)" ] &&
  [ "$(property neu "$companion" ExecMainStatus)" = 0 ] &&
  [ "$(property neu "$companion" Result)" = success ] || fail "the companion did not run"
[ "$(notify_calls neu)" = 0 ] || fail "the companion asked with the folders in the session's language"
first_run=$(show neu ExecMainStartTimestampMonotonic)
# The unit is part of graphical-session-pre.target: the session's end stops it, and the next
# session runs it again.
as neu systemctl --user stop test-session.target
echo "after the session: $(show neu ActiveState)"
as neu systemctl --user start test-session.target
[ "$(show neu ExecMainStartTimestampMonotonic)" != "$first_run" ] || fail "the next session did not run it"
echo "the next session ran it again: $(show neu ActiveState), exit status $(show neu ExecMainStatus)"
until_ended neu "$companion"
as neu systemctl --user stop test-session.target

step "the same user logs in under fr_FR.UTF-8: the companion asks once, in French"
as neu systemctl --user set-environment LANG=fr_FR.UTF-8
german_run=$(property neu "$companion" ExecMainStartTimestampMonotonic)
as neu systemctl --user start test-session.target
for _ in $(seq 300); do
  [ "$(notify_calls neu)" = 0 ] || break
  sleep 0.1
done
[ "$(notify_calls neu)" != 0 ] ||
  { session_state neu; fail "no Notify call reached the notification server"; }
# The call and its arguments, up to the next message dbus-monitor shows.
awk '/member=Notify$/ { shown = 1; print; next } /^(method|signal|error)/ { shown = 0 } shown' \
  /tmp/notifications-neu.log | tee /tmp/notify-call.txt
for text in 'string "xdg-homeplaces-ask"' 'Des dossiers portent des noms dans une autre langue' \
    'Schreibtisch → Bureau' 'Bilder → Images' 'string "Renommer les dossiers"' \
    'string "Garder les noms"'; do
  grep -qF "$text" /tmp/notify-call.txt || fail "the Notify call has no $text"
done
echo "the notification is the companion's, in French, with its two actions"
for _ in $(seq 100); do
  [ "$(as neu dunstctl count displayed)" = 1 ] && break
  sleep 0.1
done
echo "dunst displays $(as neu dunstctl count displayed) notification"
[ "$(as neu dunstctl count displayed)" = 1 ] || fail "dunst displays no notification"
# Closed unanswered, as a user dismisses it: the companion ends, and nothing is renamed.
as neu dunstctl close
until_ended neu "$companion"
echo "$companion after the notification was closed: exit status" \
  "$(property neu "$companion" ExecMainStatus), result $(property neu "$companion" Result)," \
  "restarts $(property neu "$companion" NRestarts); Notify calls: $(notify_calls neu)"
[ "$(property neu "$companion" ExecMainStartTimestampMonotonic)" != "$german_run" ] ||
  fail "the French session did not start the companion"
[ "$(property neu "$companion" ExecMainStatus)" = 0 ] &&
  [ "$(property neu "$companion" Result)" = success ] &&
  [ "$(property neu "$companion" NRestarts)" = 0 ] || fail "the companion's run"
[ "$(notify_calls neu)" = 1 ] || fail "$(notify_calls neu) Notify calls, not one"
[ -d "$home/Schreibtisch" ] && [ ! -e "$home/Bureau" ] || fail "a folder was renamed unasked"
as neu systemctl --user stop test-session.target
stop_manager neu

step "a system account's session starts neither unit"
start_manager greeter
as greeter systemctl --user start test-session.target
for unit in xdg-homeplaces-update.service "$companion"; do
  echo "$unit for greeter (uid $(id -u greeter)): $(property greeter "$unit" ActiveState)," \
    "condition $(property greeter "$unit" ConditionResult)"
  [ "$(property greeter "$unit" ActiveState)" = inactive ] &&
    [ "$(property greeter "$unit" ConditionResult)" = no ] || fail "$unit ran for a system account"
done
echo "notification server for greeter: $(as greeter systemctl --user is-active test-notifications.service);" \
  "Notify calls: $(notify_calls greeter)"
[ "$(notify_calls greeter)" = 0 ] || fail "a notification was shown to a system account"
[ -z "$(autostart_units greeter)" ] || fail "an autostart entry became a unit for greeter"
as greeter systemctl --user stop test-session.target
stop_manager greeter
left=$(ls -A /var/lib/greeter)
[ -z "$left" ] || fail "the greeter's home holds $left"
echo "the greeter's home is still empty"

step "the user's folders, list and locale file"
expected="Schreibtisch Downloads Vorlagen Öffentlich Dokumente Musik Bilder Videos"
for name in $expected; do
  [ -d "$home/$name" ] || fail "no $home/$name"
done
ls "$home"
grep '^XDG_' "$home/.config/homeplaces.dirs"
grep -qx 'XDG_DESKTOP_DIR="$HOME/Schreibtisch"' "$home/.config/homeplaces.dirs" || fail "list"
locale_file=$(cat "$home/.config/homeplaces.locale")
echo "homeplaces.locale: $locale_file"
[ "$locale_file" = de_DE ] || fail "locale file says $locale_file"
[ "$(as neu xdg-homeplaces-dir MUSIC)" = "$home/Musik" ] || fail "xdg-homeplaces-dir MUSIC"

step "test and scripthost"
set +e
diagnostic=$(as neu bash -c 'exec -a test /usr/libexec/brindle/test 5 -gt x' 2>&1)
status=$?
set -e
echo "test 5 -gt x: status $status, $diagnostic"
[ "$status" = 2 ] && [ "$diagnostic" = "test: ungültige Ganzzahl „x“" ] || fail "test's diagnostic"
as neu /usr/libexec/brindle/[ -d /home/neu/Musik ] || fail "[ -d"
printed=$(as neu scripthost -MPOSIX -e 'print POSIX::floor(2.5), " ", scalar(@ARGV), "\n"' a b)
echo "scripthost: $printed"
[ "$printed" = "2 2" ] || fail "scripthost printed $printed"

step "each package removed, then purged, leaves nothing of it"
for p in "${packages[@]}"; do
  apt-get remove -y -q "$p" >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; fail "remove $p"; }
  echo "$p removed: $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || echo 'gone, no conffiles kept')"
  # apt no longer knows a local package once removed, so dpkg purges what is left of it.
  dpkg --purge "$p" >/tmp/dpkg.log 2>&1 || { cat /tmp/dpkg.log; fail "purge $p"; }
  left=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ -z "$left" ] || [ "$left" = "unknown ok not-installed" ] || fail "$p is still $left"
  while IFS= read -r path; do
    # Directories other packages share stay; every file and link of the package goes.
    if [ -e "$path" ] && [ ! -d "$path" ] || [ -L "$path" ]; then fail "$p left $path"; fi
  done <"/tmp/$p.files"
  echo "$p purged: none of its $(wc -l <"/tmp/$p.files") paths but shared directories is left"
done
for path in /etc/xdg/homeplaces.conf /etc/xdg/homeplaces.defaults /usr/libexec/brindle \
    /etc/systemd/user/graphical-session-pre.target.wants/xdg-homeplaces-update.service \
    /var/lib/systemd/deb-systemd-user-helper-enabled/xdg-homeplaces-update.service.dsh-also \
    /etc/systemd/user/graphical-session.target.wants/xdg-homeplaces-ask.service \
    /var/lib/systemd/deb-systemd-user-helper-enabled/xdg-homeplaces-ask.service.dsh-also; do
  [ ! -e "$path" ] && [ ! -L "$path" ] || fail "left after purge: $path"
done
for unit in xdg-homeplaces-update.service xdg-homeplaces-ask.service; do
  left=$(systemctl --global is-enabled "$unit" 2>&1 || true)
  echo "systemctl --global is-enabled $unit after purge: $left"
done
step "all checks passed"
