# Everyday commands; the build itself is described by CMakePresets.json.
# WERROR=1 turns compiler warnings into errors (as CI does).

BUILD_PACKAGES := cmake g++ make libcli11-dev libfmt-dev libhwy-dev libical-dev libdtl-dev nettle-dev pkg-config libacl1-dev libattr1-dev
TEST_PACKAGES := $(BUILD_PACKAGES) libgtest-dev calendar cpp fortunes-min fortunes bsdextrautils locales-all python3-icalendar python3-dateutil acl attr strace \
                 python3 msmtp python3-aiosmtpd chromium systemd
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
export YESTRAL_WERROR := $(if $(filter 1,$(WERROR)),ON,OFF)

WINDOWS_PACKAGES := $(BUILD_PACKAGES) g++-mingw-w64-x86-64-posix
WINE_PACKAGES := wine64 wine
BENCH_PACKAGES := $(BUILD_PACKAGES) libbenchmark-dev time grep ripgrep coreutils strace util-linux
SANITIZE_PACKAGES := $(TEST_PACKAGES)
CLANG_PACKAGES := $(TEST_PACKAGES) clang
FUZZ_PACKAGES := $(BUILD_PACKAGES) clang libclang-rt-14-dev
LINT_PACKAGES := $(BUILD_PACKAGES) clang-tidy cppcheck g++-mingw-w64-x86-64-posix
PACKAGE_PACKAGES := $(BUILD_PACKAGES) dpkg-dev file
PACKAGE_TEST_PACKAGES := lintian systemd calendar
WINDOWS_ZIP_PACKAGES := $(WINDOWS_PACKAGES) zip
WINDOWS_ZIP_TEST_PACKAGES := $(WINE_PACKAGES) unzip
VERSION := $(shell awk '/^project/ { for (i = 1; i < NF; i++) if ($$i == "VERSION") print $$(i + 1) }' CMakeLists.txt)
FUZZ_SECONDS ?= 60
FUZZERS := scan configuration configuration_check check_scan fix export merge calendar fortune vcard icalendar
.PHONY: all build run test test-release test-clang windows test-windows bench sanitize tsan fuzz lint install clean
.PHONY: package test-package package-windows test-package-windows

all: build

build:
	@tools/ensure-packages $(BUILD_PACKAGES)
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# Writes today's bulletin from the sample data and shows it. The sample
# configuration is found through a relative PATH entry, as a user's would be.
run: build
	@PATH="examples:$$PATH" build/release/yestral; status=$$?; \
	  if [ -f examples/today.txt ]; then cat examples/today.txt; printf '\033[0m\n'; fi; exit $$status

test:
	@tools/ensure-packages $(TEST_PACKAGES)
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug

# The same tests on the release build, which is what users run and what the
# benchmarks time.
test-release:
	@tools/ensure-packages $(TEST_PACKAGES)
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	ctest --preset release

# The Windows programs, cross-built and statically linked: build/windows/*.exe.
windows:
	@tools/ensure-packages $(WINDOWS_PACKAGES)
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

# The Windows programs end to end under Wine, in a throwaway Wine prefix.
test-windows: windows
	@tools/ensure-packages $(WINE_PACKAGES)
	tests/windows/run-tests build/windows

# The release programs timed beside the tools a user would compare them with,
# pair by pair: yestral beside grep and ripgrep on generated 256 MiB day files
# (short CR LF and LF lines, five keys, the date set by a preload that replaces
# only the clock), yestral-check and --fix beside wc -w on trap-dense files,
# with peak memory, and the scan's throughput. The inputs go to build/bench/data.
bench:
	@tools/ensure-packages $(BENCH_PACKAGES)
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target yestral yestral-check yestral-import
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	bench/run-bench

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	@tools/ensure-packages $(SANITIZE_PACKAGES)
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize

# The tests that run the reading ahead in a second thread (the input stream,
# the stages and the program end to end) under ThreadSanitizer.
tsan:
	@tools/ensure-packages $(SANITIZE_PACKAGES)
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan

# Every test, built with clang: code whose meaning differs between compilers
# shows here.
test-clang:
	@tools/ensure-packages $(CLANG_PACKAGES)
	cmake --preset clang
	cmake --build --preset clang -j $(JOBS)
	ctest --preset clang

# Each fuzz target for FUZZ_SECONDS on the seeds in fuzz/corpus; what it
# finds goes to build/fuzz (the seeds in the tree stay as they are).
fuzz:
	@tools/ensure-packages $(FUZZ_PACKAGES)
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target $(FUZZERS:%=yestral_%_fuzzer)
	@for name in $(FUZZERS); do \
	  mkdir -p build/fuzz/corpus/$$name build/fuzz/findings && \
	  echo "fuzz: $$name for $(FUZZ_SECONDS) s" && \
	  build/fuzz/fuzz/yestral_$${name}_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -print_final_stats=1 \
	    -artifact_prefix=build/fuzz/findings/$$name- build/fuzz/corpus/$$name fuzz/corpus/$$name || exit 1; \
	done

# clang-tidy and cppcheck over src/.
lint:
	@tools/ensure-packages $(LINT_PACKAGES)
	tools/lint

# The Debian package, build/package/yestral_VERSION_amd64.deb (programs under /usr).
package:
	@tools/ensure-packages $(PACKAGE_PACKAGES)
	cmake --preset package
	cmake --build --preset package -j $(JOBS)
	cd build/package && cpack
	@echo "package: build/package/yestral_$(VERSION)_amd64.deb"

# Its contents, dependencies, lintian, the systemd units, and the extracted
# programs run on the package's samples (nothing is installed).
test-package: package
	@tools/ensure-packages $(PACKAGE_TEST_PACKAGES)
	tools/check-package build/package/yestral_$(VERSION)_amd64.deb

# The Windows zip, build/yestral-VERSION-windows.zip: a folder YESTRAL of its own, to unpack anywhere.
package-windows: windows
	@tools/ensure-packages $(WINDOWS_ZIP_PACKAGES)
	tools/make-windows-zip build/windows build/yestral-$(VERSION)-windows.zip

# The zip under Wine, unpacked far below C:\ into a folder with spaces, run from elsewhere.
test-package-windows: package-windows
	@tools/ensure-packages $(WINDOWS_ZIP_TEST_PACKAGES)
	tools/check-windows-zip build/yestral-$(VERSION)-windows.zip

install: build
	cmake --install build/release

clean:
	rm -rf build
