#!/usr/bin/env bash
# Builds the Debian package from a configure of its own and checks what dpkg-deb shows of it.
# It is never installed here; dpkg -S only asks this machine's package database who owns a path.
#   package_test.sh <source dir> <scratch dir> <catalogue file>...
set -eu
source_dir=$1 scratch=$2
shift 2
rm -rf "$scratch"
mkdir -p "$scratch"
cmake -S "$source_dir" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/usr -DBRINDLE_TEST_IN_LIBEXEC=ON -DBRINDLE_BUILD_TESTS=OFF >/dev/null
cmake --build "$scratch/build" -j4 >/dev/null
(cd "$scratch/build" && cpack -G DEB >/dev/null)
deb=$(echo "$scratch"/build/brindle_*.deb)

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == brindle ]] || fail "Package is '$(field Package)'"
[[ -n $(field Version) && -n $(field Maintainer) && -n $(field Description) ]] ||
  fail "Version, Maintainer or Description missing"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "Architecture $(field Architecture)"
# Computed from the binaries: libc for all; for scripthost libperl, or the interface of the
# libperl linked into it.
depends=$(field Depends)
[[ $depends == *"libc6 (>= "* && $depends =~ libperl|perlapi- ]] || fail "Depends is '$depends'"

mapfile -t conffiles < <(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)
expected_conffiles=(/etc/xdg/homeplaces.defaults /etc/xdg/homeplaces.conf
  /etc/xdg/autostart/xdg-homeplaces-update.desktop)
[[ "${conffiles[*]}" == "${expected_conffiles[*]}" ]] || fail "conffiles: ${conffiles[*]}"

# Paths as dpkg-deb -c lists them, without the leading '.'; files and links only.
mapfile -t files < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./|/|')
expected=(
  /usr/bin/xdg-homeplaces-update /usr/bin/xdg-homeplaces-dir /usr/bin/scripthost
  /usr/libexec/brindle/test '/usr/libexec/brindle/['
  "${expected_conffiles[@]}"
  /usr/share/doc/brindle/copyright
  /usr/share/man/man1/xdg-homeplaces-update.1 /usr/share/man/man1/xdg-homeplaces-dir.1
  /usr/share/man/man1/scripthost.1 /usr/share/man/man1/test.1brindle
  '/usr/share/man/man1/[.1brindle'
  /usr/share/man/man5/homeplaces.dirs.5 /usr/share/man/man5/homeplaces.defaults.5
  /usr/share/man/man5/homeplaces.conf.5
  "$@")
for want in "${expected[@]}"; do
  printf '%s\n' "${files[@]}" | grep -qxF -- "$want" || fail "missing $want"
done
for path in "${files[@]}"; do
  case $path in
  /usr/* | /etc/*) ;;
  *) fail "outside /usr and /etc: $path" ;;
  esac
done

# No file another package owns on this system; a bracket is escaped, dpkg takes patterns.
owned=$(printf '%s\n' "${files[@]}" | sed 's/\[/\\[/g' | xargs -d '\n' dpkg -S 2>/dev/null || true)
[[ -z $owned ]] || fail "owned by installed packages: $owned"

# The programs of the package run from its unpacked tree.
dpkg-deb -x "$deb" "$scratch/root"
(exec -a '[' "$scratch/root/usr/libexec/brindle/[" a = a ']') || fail "[ a = a ] is not true"
"$scratch/root/usr/bin/xdg-homeplaces-update" --help | grep -q '^Usage: ' || fail "updater --help"
status=0
"$scratch/root/usr/bin/scripthost" -MPOSIX -e 'exit 3' || status=$?
[[ $status -eq 3 ]] || fail "scripthost exits with $status, not 3"

[[ $failures -eq 0 ]] || exit 1
echo "package $deb holds its $((${#files[@]})) files as expected"
