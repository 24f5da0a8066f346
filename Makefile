# Everyday commands; the build itself is described by CMakePresets.json.
# WERROR=1 turns compiler warnings into errors (as CI does).

BUILD_PACKAGES := cmake g++ make
TEST_PACKAGES := $(BUILD_PACKAGES) libgtest-dev faketime
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
export YESTRAL_WERROR := $(if $(filter 1,$(WERROR)),ON,OFF)

.PHONY: all build run test install clean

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

install: build
	cmake --install build/release

clean:
	rm -rf build
