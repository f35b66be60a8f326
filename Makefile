# Convenience wrapper around CMake presets.
.PHONY: all build test run asan bench fuzz deb clean

all: build

build:
	cmake --preset dev
	cmake --build --preset dev

test:
	cmake --preset ci
	cmake --build --preset ci
	ctest --preset ci

run: build
	./build/dev/bin/vandrelkast

bench:
	cmake --preset bench
	cmake --build --preset bench

fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz

# The Debian package, built from a copy of the tree so that dpkg-buildpackage's
# files land in build/deb and not beside the checkout. The tests run in CI; no
# debug-symbol package.
DEB_DIR := build/deb
deb:
	rm -rf $(DEB_DIR)/src $(DEB_DIR)/*.deb $(DEB_DIR)/*.buildinfo $(DEB_DIR)/*.changes
	mkdir -p $(DEB_DIR)/src
	tar --exclude=./build --exclude=./.git -cf - . | tar -xf - -C $(DEB_DIR)/src
	# debhelper gives the build a HOME of its own; ccache keeps the user's cache.
	cd $(DEB_DIR)/src && CCACHE_DIR="$${CCACHE_DIR:-$$(ccache -k cache_dir 2>/dev/null)}" CCACHE_BASEDIR="$$PWD" \
	  DEB_BUILD_OPTIONS="nocheck noddebs $(DEB_BUILD_OPTIONS)" dpkg-buildpackage -us -uc -b
	@ls $(DEB_DIR)/*.deb

clean:
	rm -rf build
