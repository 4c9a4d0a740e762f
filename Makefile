# SPDX-License-Identifier: MIT
# Drives CMake; all real build logic lives in CMakeLists.txt and CMakePresets.json.
PRESET  ?= release
PREFIX  ?= /usr/local
DESTDIR ?=
FUZZ_SECONDS ?= 60

.PHONY: all build packages check fuzz memcheck demo bench screenshot install uninstall package \
	package-test update-po clean format format-check tidy

all: build

build:
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

packages:
	bash tools/ensure-packages.sh

check: packages
	$(MAKE) build PRESET=release
	ctest --preset release
	bash tests/memcheck/run.sh build/release --subset
	$(MAKE) build PRESET=asan
	ctest --preset asan
	$(MAKE) build PRESET=fuzz
	FUZZ_SECONDS= ctest --preset fuzz

# Every fuzz target at once for FUZZ_SECONDS; what they find stays under build/fuzz/fuzzing.
fuzz: packages
	$(MAKE) build PRESET=fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --preset fuzz --timeout $$(( $(FUZZ_SECONDS) + 300 ))

# Every test, with each program it starts under valgrind memcheck.
memcheck: packages
	$(MAKE) build PRESET=release
	bash tests/memcheck/run.sh build/release

demo: packages
	$(MAKE) build PRESET=release
	bash demo/run.sh build/release

# Never part of check: it takes minutes and its figures depend on the machine.
# Measured as a distribution installs the programs: prefix /usr, its catalogue directory.
bench:
	bash tools/ensure-packages.sh bench
	$(MAKE) build PRESET=usr
	bash benchmarks/run.sh build/usr build/bench

# Never part of check: the README's picture of the companion's notification, drawn anew by dunst
# under Xvfb in a sandbox (doc/notification.png).
screenshot:
	bash tools/ensure-packages.sh screenshot
	$(MAKE) build PRESET=release
	bash tools/notification-screenshot.sh build/release doc/notification.png

# The prefix is a configure setting: GNUInstallDirs derives sysconfdir from it (/etc for /usr).
# What was installed is kept in build/installed-files.txt, for uninstall; the tests' own
# installs into a DESTDIR leave that list alone.
install:
	cmake --preset $(PRESET) -DCMAKE_INSTALL_PREFIX="$(PREFIX)"
	cmake --build --preset $(PRESET)
	DESTDIR="$(DESTDIR)" cmake --install build/$(PRESET)
	sed 's|^|$(DESTDIR)|' build/$(PRESET)/install_manifest.txt >build/installed-files.txt

# Removes exactly the files the last `make install` installed.
uninstall:
	cmake -DMANIFEST=build/installed-files.txt -P cmake/Uninstall.cmake

# build/package/: the source package and the three .debs (and their debug symbols) with
# dpkg-buildpackage, lintian's report in lintian.txt. Debian's Perl tools run on the scripthost
# just built.
package: packages
	$(MAKE) build PRESET=release
	bash tools/build-package.sh build/release build/package

# Never part of check: the source package (build/package-source/), then on bookworm, trixie
# and sid, each in fresh roots made from the Debian mirror: its builds with the test suite as
# root and as a user, the release's lintian, the packages installed in a session, and
# autopkgtest. PACKAGE_TEST_BUILDS picks the builds (see tests/package/fresh_root_test.sh).
package-test: packages
	$(MAKE) build PRESET=release
	bash tools/build-package.sh --source build/release build/package-source
	bash tests/package/fresh_root_test.sh build/release build/package-source build/package-test

# Fresh templates from the sources, merged into every translation.
update-po:
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) --target update-po

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails unless every tracked source is formatted as .clang-format says.
format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

# Any finding fails. The fuzz targets are compiled in the fuzz preset alone, so they are
# checked against it.
TIDY = xargs -P $$(nproc) -n 4 clang-tidy --quiet --warnings-as-errors='*'
tidy: build
	git ls-files '*.cpp' ':!fuzz/' | $(TIDY) -p build/$(PRESET)
	$(MAKE) build PRESET=fuzz
	git ls-files 'fuzz/*.cpp' | $(TIDY) -p build/fuzz

clean:
	rm -rf build
