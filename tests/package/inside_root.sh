#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Run by fresh_root_test.sh inside the fresh root, as its root user, with /tmp/debs holding the
# packages. Every check says what it saw; the first failure stops the run.
set -eu
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }
packages=(xdg-homeplaces brindle-test scripthost)

step "apt installs the three packages"
apt-get update -q >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; fail "apt-get update"; }
apt-get install -y -q locales /tmp/debs/*.deb >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; fail "apt-get install"; }
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Package} ${Version} ${Status}\n' "$p"
  dpkg -L "$p" >"/tmp/$p.files"
done

step "the user unit is enabled for every user, and systemd-analyze finds nothing to say"
enabled=$(systemctl --global is-enabled xdg-homeplaces-update.service)
echo "systemctl --global is-enabled: $enabled"
[ "$enabled" = enabled ] || fail "the unit is $enabled"
verify=$(systemd-analyze verify /usr/lib/systemd/user/xdg-homeplaces-update.service 2>&1) ||
  fail "systemd-analyze verify failed: $verify"
[ -z "$verify" ] || fail "systemd-analyze verify: $verify"
echo "systemd-analyze verify: silent"

step "a new user logs in under de_DE.UTF-8: a user manager starts a session's target"
localedef -i de_DE -f UTF-8 de_DE.UTF-8
useradd --create-home --shell /bin/bash neu
# A display manager's greeter: a system account, its home under /var/lib, empty.
useradd --system --no-create-home --home-dir /var/lib/greeter --shell /usr/sbin/nologin greeter
mkdir /var/lib/greeter
chown greeter: /var/lib/greeter
# as USER COMMAND...: the command as that user, in its session's environment.
as() {
  local user=$1
  shift
  runuser -u "$user" -- env -i HOME="$(getent passwd "$user" | cut -d: -f6)" LANG=de_DE.UTF-8 \
    XDG_RUNTIME_DIR="/run/user/$(id -u "$user")" PATH=/usr/bin:/bin "$@"
}
# A desktop session's target, as desktops write theirs: it needs the early session services
# and starts the autostart entries, which systemd turns into units.
cat >/etc/systemd/user/test-session.target <<'UNIT'
[Unit]
Description=A desktop session, as the test imitates one
Requires=graphical-session-pre.target
After=graphical-session-pre.target
Wants=xdg-desktop-autostart.target
UNIT
# What a login's session manager does for the user manager, done by hand: systemd counts as
# running (this root has no PID 1 of its own), and each manager gets cgroups of its own to
# manage, delegated to the user, in each hierarchy the kernel offers. They are removed at the end.
mkdir -p /run/systemd/system
cgroups=()
# The manager's processes are all in those cgroups: after a failure they are ended by their ids.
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
}
trap remove_cgroups EXIT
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
  as "$user" systemctl --user set-environment LANG=de_DE.UTF-8
}
stop_manager() {
  as "$1" systemctl --user exit || true
  wait "$manager" || true
}
# show USER PROPERTY: the property of the user's xdg-homeplaces-update.service.
show() { as "$1" systemctl --user show -P "$2" xdg-homeplaces-update.service; }
# The units systemd made of the user's autostart entries for the updater.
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
# Once: the autostart entry, which sessions without systemd run, gives no second run.
[ "$(as neu systemctl --user is-active xdg-desktop-autostart.target)" = active ] ||
  fail "the session's autostart target is not active"
units=$(autostart_units neu)
[ -z "$units" ] || fail "the autostart entry became a unit too: $units"
echo "the autostart target is active and made no unit of the updater's entry: it ran once"
first_run=$(show neu ExecMainStartTimestampMonotonic)
# The unit is part of graphical-session-pre.target: the session's end stops it, and the next
# session runs it again.
as neu systemctl --user stop test-session.target
echo "after the session: $(show neu ActiveState)"
as neu systemctl --user start test-session.target
[ "$(show neu ExecMainStartTimestampMonotonic)" != "$first_run" ] || fail "the next session did not run it"
echo "the next session ran it again: $(show neu ActiveState), exit status $(show neu ExecMainStatus)"
stop_manager neu

step "a system account's session does not start the unit"
start_manager greeter
as greeter systemctl --user start test-session.target
echo "xdg-homeplaces-update.service for greeter (uid $(id -u greeter)): $(show greeter ActiveState)," \
  "condition $(show greeter ConditionResult)"
[ "$(show greeter ActiveState)" = inactive ] && [ "$(show greeter ConditionResult)" = no ] ||
  fail "the unit ran for a system account"
[ -z "$(autostart_units greeter)" ] || fail "the autostart entry became a unit for greeter"
left=$(ls -A /var/lib/greeter)
[ -z "$left" ] || fail "the greeter's home holds $left"
echo "the greeter's home is still empty"
stop_manager greeter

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
    /var/lib/systemd/deb-systemd-user-helper-enabled/xdg-homeplaces-update.service.dsh-also; do
  [ ! -e "$path" ] && [ ! -L "$path" ] || fail "left after purge: $path"
done
left=$(systemctl --global is-enabled xdg-homeplaces-update.service 2>&1 || true)
echo "systemctl --global is-enabled after purge: $left"
step "all checks passed"
