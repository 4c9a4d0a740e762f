#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The source package on every Debian release its users run, each in fresh roots that
# mmdebstrap makes from the mirror this machine's apt uses:
# - in a root of the buildd variant with only the Build-Depends, offline, dpkg-buildpackage
#   with the whole test suite as root in a plain chroot and as an unprivileged user (their
#   packages must be the same, bit for bit); on trixie also a simulated cross build's
#   Build-Depends;
# - in a root with lintian, autopkgtest and a systemd: the release's lintian, the packages
#   installed with a new user's graphical sessions under a user manager, with a session bus and
#   a notification server, and purged (inside_root.sh), and debian/tests under autopkgtest's
#   null runner.
# Debian's tools written in Perl run in each root on a scripthost built there against that
# root's libperl, bound over its /usr/bin/perl in a private mount namespace; mmdebstrap runs
# on the scripthost of BUILD_DIR. The roots, as made before their first use, are kept in
# PACKAGE_TEST_CACHE (/var/cache/brindle-package-test), one tarball a release, kind and set of
# Build-Depends, made anew after a week.
#   fresh_root_test.sh BUILD_DIR PACKAGE_DIR WORK_DIR
# PACKAGE_TEST_BUILDS says which builds run: "RELEASE:WAY[+WAY]" words, ways root and user
# (default: every release both ways). PACKAGE_TEST_PARALLEL is the builds' parallel= (the
# number of cores, at most 6); PACKAGE_TEST_BUILD_OPTIONS adds to their DEB_BUILD_OPTIONS
# (nocheck, to look at the rest without the test suite).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tools=$(cd "$here/../../tools" && pwd)
build_dir=$(cd "$1" && pwd)
packages=$(cd "$2" && pwd)
work=$3
cache=${PACKAGE_TEST_CACHE:-/var/cache/brindle-package-test}
builds=${PACKAGE_TEST_BUILDS:-bookworm:root+user trixie:root+user sid:root+user}
cores=$(nproc)
parallel=${PACKAGE_TEST_PARALLEL:-$((cores < 6 ? cores : 6))}
build_options="parallel=$parallel${PACKAGE_TEST_BUILD_OPTIONS:+ $PACKAGE_TEST_BUILD_OPTIONS}"
# The release whose cross build's dependencies are resolved, and for which architecture.
cross_release=trixie cross_arch=arm64
fail() { echo "FAIL: $*" >&2; exit 1; }

dsc=$(ls "$packages"/brindle_*.dsc)
source_tar=$(ls "$packages"/brindle_*.tar.*)
rm -rf "$work"
mkdir -p "$work" "$cache"
work=$(cd "$work" && pwd)
timings=() results=()
# timed NAME COMMAND...: runs the command, and keeps how long it took under NAME.
timed() {
  local name=$1 started=$SECONDS
  shift
  "$@"
  timings+=("$(printf '%-34s %5d s' "$name" $((SECONDS - started)))")
}
# logged LOG COMMAND...: runs the command with its output in LOG, then shows it.
logged() {
  local log=$1 status=0
  shift
  "$@" >"$log" 2>&1 || status=$?
  cat "$log"
  return "$status"
}

# The URI of this machine's apt source that serves SUITE (deb822 or one-line sources).
source_uri() {
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -s "$file" ] || continue
    awk -v suite="$1" 'BEGIN { RS = ""; FS = "\n" }
      { types = ""; uris = ""; suites = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^Types:/) types = " " substr($i, 7) " "
          if ($i ~ /^URIs:/) uris = substr($i, 6)
          if ($i ~ /^Suites:/) suites = " " substr($i, 8) " " }
        gsub(/[ \t]+/, " ", types); gsub(/[ \t]+/, " ", suites)
        if (types ~ / deb / && index(suites, " " suite " ")) { split(uris, u, " "); print u[1] } }' \
      "$file"
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -s "$file" ] || continue
    awk -v suite="$1" '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
      if ($(i + 1) == suite) print $i }' "$file"
  done
}
host_suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
mirror=$(source_uri "$host_suite" | head -1)
security=$(source_uri "$host_suite-security" | head -1)
[ -n "$mirror" ] || fail "no apt source of this machine serves $host_suite"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
echo "mirror: $mirror, security updates: ${security:-none}"

# release_sources RELEASE: its suites as sources lines, with its updates and security ones.
release_sources() {
  local options="[signed-by=$keyring]"
  echo "deb $options $mirror $1 main"
  [ "$1" = sid ] && return
  echo "deb $options $mirror $1-updates main"
  [ -z "$security" ] || echo "deb $options $security $1-security main"
}
# expired RELEASE: names each of its suites whose release file is past its Valid-Until (the
# mirror may be a copy frozen at some date).
expired() {
  local line uri suite until file=$work/InRelease
  while read -r line; do
    read -r _ _ uri suite _ <<<"$line"
    rm -f "$file"
    /usr/lib/apt/apt-helper download-file "$uri/dists/$suite/InRelease" "$file" >/dev/null 2>&1 ||
      fail "cannot read $uri/dists/$suite/InRelease"
    until=$(sed -n 's/^Valid-Until: //p' "$file" | head -1)
    if [ -n "$until" ] && [ "$(date -d "$until" +%s)" -lt "$(date +%s)" ]; then
      echo "$suite (valid until $until)"
    fi
  done < <(release_sources "$1")
  rm -f "$file"
}

# The Build-Depends as the source package declares them, for the build roots' key.
debian_dir=$work/debian
mkdir "$debian_dir"
tar -C "$debian_dir" --strip-components=2 -xf "$source_tar" --wildcards '*/debian/control' \
  '*/debian/changelog'
build_depends=$(sed -n '/^Build-Depends:/,/^[^ ]/p' "$debian_dir/control")
check_packages=lintian,autopkgtest,systemd,passwd,man-db,util-linux

# root_tarball RELEASE KIND: the cached tarball of a fresh root of that kind (build: the
# buildd variant and the Build-Depends; check: the apt variant and the checking tools), made
# now when it is missing or more than a week old.
root_tarball() {
  local release=$1 kind=$2 key tarball sources hooks=() variant expiry options=()
  mapfile -t sources < <(release_sources "$release")
  if [ "$kind" = build ]; then
    variant=buildd
    hooks=(--customize-hook='mkdir -p "$1/tmp/build-depends"'
      --customize-hook="copy-in $debian_dir /tmp/build-depends"
      --customize-hook='chroot "$1" apt-get build-dep -y -q --no-install-recommends /tmp/build-depends'
      --customize-hook='rm -rf "$1/tmp/build-depends"')
    key=$build_depends
  else
    variant=apt
    options=(--include="$check_packages")
    key=$check_packages
  fi
  key=$(printf '%s\n' "$release $kind $variant" "$key" "${sources[@]}" | sha256sum | cut -c1-16)
  tarball=$cache/$release-$kind-$key.tar
  if [ -s "$tarball" ] && [ -z "$(find "$tarball" -mtime +6)" ]; then
    echo "$release $kind root: cached, $(basename "$tarball")" >&2
    echo "$tarball"
    return
  fi
  expiry=$(expired "$release")
  if [ -n "$expiry" ]; then
    echo "$release: release files past their Valid-Until: $expiry" >&2
    options+=(--aptopt='Acquire::Check-Valid-Until "false"')
  fi
  echo "$release $kind root: made by mmdebstrap --variant=$variant" >&2
  rm -rf "$cache/$release-$kind-"*.tar
  "$tools/under-scripthost.sh" "$build_dir" mmdebstrap --mode=root --variant="$variant" \
    "${options[@]}" "${hooks[@]}" "$release" "$tarball.new.tar" "${sources[@]}" \
    >"$work/mmdebstrap.log" 2>&1 ||
    { cat "$work/mmdebstrap.log" >&2; rm -f "$tarball.new.tar"; fail "mmdebstrap of the $release $kind root"; }
  grep -E '^I: (success|[0-9]+ packages)' "$work/mmdebstrap.log" >&2 || true
  mv "$tarball.new.tar" "$tarball"
  echo "$tarball"
}

# unpack TARBALL DIRECTORY: a fresh root from the tarball, reaching the mirror by name.
unpack() {
  rm -rf "$2"
  mkdir -p "$2"
  tar -C "$2" -xf "$1"
  cp /etc/resolv.conf "$2/etc/resolv.conf"
}

# in_root ROOT PERL NETWORK CHROOT_ARGUMENT...: chroot with the arguments, in a private mount
# namespace holding the machine's /dev and /sys, a /proc and /run of its own, and PERL (a path
# in the root, or empty) bound over the root's /usr/bin/perl; NETWORK off gives it a network
# namespace of its own with loopback alone.
in_root() {
  local root=$1 perl=$2 network=$3 namespaces=(--mount)
  shift 3
  [ "$network" = off ] && namespaces+=(--net)
  unshare "${namespaces[@]}" --propagation private bash -c '
    set -e
    root=$1 perl=$2 network=$3
    shift 3
    [ "$network" = on ] || ip link set lo up
    mount --rbind /dev "$root/dev"
    mount --rbind /sys "$root/sys"
    # Current systemd runs only on the unified cgroup hierarchy: over a legacy layout, the
    # root gets the unified one in its place.
    [ "$(stat -fc %T /sys/fs/cgroup)" = cgroup2fs ] || mount -t cgroup2 cgroup2 "$root/sys/fs/cgroup"
    mount -t proc proc "$root/proc"
    mount -t tmpfs tmpfs "$root/run"
    [ -z "$perl" ] || mount --bind "$root$perl" "$root/usr/bin/perl"
    exec chroot "$@"' in_root "$root" "$perl" "$network" "$@"
}
clean_env=(env -i LC_ALL=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin)

# build_release RELEASE WAYS: the builds in a fresh build root; what the first one made goes
# to $work/RELEASE/result, for the checks.
build_release() {
  local release=$1 ways=$2 root=$work/$1/build-root tarball way first="" started=$SECONDS
  tarball=$(root_tarball "$release" build)
  timings+=("$(printf '%-34s %5d s' "$release: the build root" $((SECONDS - started)))")
  timed "$release: unpack the build root" unpack "$tarball" "$root"
  mkdir -p "$root/tmp/source"
  cp "$dsc" "$source_tar" "$here/steps_inside_root.sh" "$root/tmp/source/"
  chmod -R a+rX "$root/tmp/source"
  # The account of the unprivileged build.
  echo 'builder:x:1000:1000:package builder:/home/builder:/bin/sh' >>"$root/etc/passwd"
  echo 'builder:x:1000:' >>"$root/etc/group"
  install -d -o 1000 -g 1000 "$root/home/builder" "$root/build/user"
  install -d "$root/build/root"
  # Until the root has a scripthost of its own, its perl is not there for anything to run.
  timed "$release: scripthost in the root" in_root "$root" /usr/bin/false on "$root" \
    "${clean_env[@]}" HOME=/root bash /tmp/source/steps_inside_root.sh scripthost
  for way in ${ways//+/ }; do
    case $way in
    root)
      timed "$release: build as root" in_root "$root" /tmp/scripthost off "$root" \
        "${clean_env[@]}" HOME=/root DEB_BUILD_OPTIONS="$build_options" \
        bash /tmp/source/steps_inside_root.sh build /build/root
      ;;
    user)
      timed "$release: build as user" in_root "$root" /tmp/scripthost off \
        --userspec=1000:1000 --groups=1000 "$root" "${clean_env[@]}" HOME=/home/builder \
        USER=builder LOGNAME=builder DEB_BUILD_OPTIONS="$build_options" \
        bash /tmp/source/steps_inside_root.sh build /build/user
      ;;
    *) fail "unknown way $way" ;;
    esac
    results+=("$release, build as $way: $(grep -E '^[0-9]+% tests passed' "$root/build/$way/build.log" ||
      echo "no test suite")")
    [ -n "$first" ] || first=$way
  done
  if [[ $ways == *root* && $ways == *user* ]]; then
    echo "== the packages built as root and as the user are the same"
    local deb same=0
    for deb in "$root"/build/root/*.deb; do
      cmp "$deb" "$root/build/user/$(basename "$deb")" ||
        fail "$(basename "$deb") differs between the builds as root and as the user"
      same=$((same + 1))
    done
    echo "$same packages, the same bit for bit"
  fi
  if [ "$release" = "$cross_release" ]; then
    timed "$release: cross Build-Depends" in_root "$root" /tmp/scripthost on "$root" \
      "${clean_env[@]}" HOME=/root bash /tmp/source/steps_inside_root.sh cross "$cross_arch"
  fi
  rm -rf "$work/$release/result" "$work/$release/scripthost"
  mv "$root/build/$first" "$work/$release/result"
  cp "$root/tmp/scripthost" "$work/$release/scripthost"
  rm -rf "$root"
}

# check_release RELEASE: lintian, the installed packages and autopkgtest in a fresh check root.
check_release() {
  local release=$1 root=$work/$1/check-root tarball started=$SECONDS steps
  tarball=$(root_tarball "$release" check)
  timings+=("$(printf '%-34s %5d s' "$release: the check root" $((SECONDS - started)))")
  timed "$release: unpack the check root" unpack "$tarball" "$root"
  mkdir -p "$root/tmp/debs"
  cp -r "$work/$release/result" "$root/tmp/result"
  cp "$work/$release/scripthost" "$root/tmp/scripthost"
  cp "$root"/tmp/result/{xdg-homeplaces,brindle-test,scripthost}_*.deb "$here/inside_root.sh" \
    "$root/tmp/debs/"
  mkdir "$root/tmp/source"
  cp "$here/steps_inside_root.sh" "$tools/lintian-gate.sh" "$root/tmp/source/"
  steps=(in_root "$root" /tmp/scripthost on "$root" "${clean_env[@]}" HOME=/root bash)
  timed "$release: lintian" logged "$work/$release/lintian.log" "${steps[@]}" \
    /tmp/source/steps_inside_root.sh lintian "$release"
  results+=("$release, $(grep '^lintian on ' "$work/$release/lintian.log")")
  timed "$release: installed, a session, purged" "${steps[@]}" /tmp/debs/inside_root.sh
  results+=("$release, installed in a session and purged: passed")
  timed "$release: autopkgtest" logged "$work/$release/autopkgtest.log" "${steps[@]}" \
    /tmp/source/steps_inside_root.sh autopkgtest
  results+=("$release, autopkgtest: $(grep -E '^smoke ' "$work/$release/autopkgtest.log" | tr -s ' ')")
  rm -rf "$root"
}

echo "builds: $builds; DEB_BUILD_OPTIONS=$build_options on $cores cores"
for entry in $builds; do
  release=${entry%%:*}
  echo "=== $release"
  mkdir -p "$work/$release"
  build_release "$release" "${entry#*:}"
  check_release "$release"
done
echo "=== results"
printf '%s\n' "${results[@]}"
echo "=== time of each step, on $cores cores"
printf '%s\n' "${timings[@]}"
echo "=== all releases passed: $builds"
