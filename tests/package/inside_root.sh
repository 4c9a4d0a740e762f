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
apt-get install -y -q /tmp/debs/*.deb >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; fail "apt-get install"; }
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
uid=$(id -u neu)
runtime=/run/user/$uid
mkdir -p "$runtime"
chown neu: "$runtime"
chmod 700 "$runtime"
as_neu() {
  runuser -u neu -- env -i HOME=/home/neu LANG=de_DE.UTF-8 XDG_RUNTIME_DIR="$runtime" \
    PATH=/usr/bin:/bin "$@"
}
# A desktop session's target, as desktops write theirs: it needs the early session services.
cat >/etc/systemd/user/test-session.target <<'UNIT'
[Unit]
Description=A desktop session, as the test imitates one
Requires=graphical-session-pre.target
After=graphical-session-pre.target
UNIT
# What a login's session manager does for the user manager, done by hand: systemd counts as
# running (this root has no PID 1 of its own), and the manager gets cgroups of its own to
# manage, delegated to the user, in each hierarchy the kernel offers. They are removed at the end.
mkdir -p /run/systemd/system
cgroups=()
for hierarchy in /sys/fs/cgroup/unified /sys/fs/cgroup/systemd /sys/fs/cgroup; do
  if [ -w "$hierarchy" ] && [ -e "$hierarchy/cgroup.procs" ] &&
      mkdir "$hierarchy/brindle-package-test-$uid" 2>/dev/null; then
    chown -R neu: "$hierarchy/brindle-package-test-$uid"
    cgroups+=("$hierarchy/brindle-package-test-$uid")
  fi
done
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
echo "cgroups delegated to the user manager: ${cgroups[*]:-none}"
(
  for cgroup in "${cgroups[@]}"; do echo "$BASHPID" >"$cgroup/cgroup.procs"; done
  exec runuser -u neu -- env -i HOME=/home/neu XDG_RUNTIME_DIR="$runtime" PATH=/usr/bin:/bin \
    /lib/systemd/systemd --user
) >/tmp/user-manager.log 2>&1 &
manager=$!
for _ in $(seq 100); do
  [ -S "$runtime/systemd/private" ] && break
  kill -0 "$manager" 2>/dev/null || break
  sleep 0.1
done
home=/home/neu
[ -S "$runtime/systemd/private" ] || { cat /tmp/user-manager.log; fail "the user manager did not start"; }
echo "user manager: $(as_neu systemctl --user is-system-running || true)"
[ ! -e "$home/.config/homeplaces.dirs" ] || fail "the list exists before the session"
# A session manager hands the session's environment to the user manager, then starts the target.
as_neu systemctl --user set-environment LANG=de_DE.UTF-8
as_neu systemctl --user start test-session.target
show() { as_neu systemctl --user show -P "$1" xdg-homeplaces-update.service; }
echo "xdg-homeplaces-update.service in the session: $(show ActiveState), exit status" \
  "$(show ExecMainStatus), result $(show Result)"
[ "$(show ActiveState)" = active ] && [ "$(show ExecMainStatus)" = 0 ] &&
  [ "$(show Result)" = success ] || fail "the unit did not run"
first_run=$(show ExecMainStartTimestampMonotonic)
# The unit is part of graphical-session-pre.target: the session's end stops it, and the next
# session runs it again.
as_neu systemctl --user stop test-session.target
echo "after the session: $(show ActiveState)"
as_neu systemctl --user start test-session.target
[ "$(show ExecMainStartTimestampMonotonic)" != "$first_run" ] || fail "the next session did not run it"
echo "the next session ran it again: $(show ActiveState), exit status $(show ExecMainStatus)"
as_neu systemctl --user exit || true
wait "$manager" || true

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
[ "$(as_neu xdg-homeplaces-dir MUSIC)" = "$home/Musik" ] || fail "xdg-homeplaces-dir MUSIC"

step "test and scripthost"
set +e
diagnostic=$(as_neu bash -c 'exec -a test /usr/libexec/brindle/test 5 -gt x' 2>&1)
status=$?
set -e
echo "test 5 -gt x: status $status, $diagnostic"
[ "$status" = 2 ] && [ "$diagnostic" = "test: ungültige Ganzzahl „x“" ] || fail "test's diagnostic"
as_neu /usr/libexec/brindle/[ -d /home/neu/Musik ] || fail "[ -d"
printed=$(as_neu scripthost -MPOSIX -e 'print POSIX::floor(2.5), " ", scalar(@ARGV), "\n"' a b)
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
