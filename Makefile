# Top-level driver over CMake.  make check: dependencies, build, every test.  make demo: the main job.
JOBS      ?= $(shell nproc)
BUILD     ?= build
ASAN      ?= build-asan
FUZZBUILD ?= build-fuzz
BENCHBUILD?= build-bench
FUZZTIME  ?= 20

.PHONY: all deps configure build programs check check-loaded check-asan fuzz demo install bench bench-build bench-e2e bench-objects bench-gui clean

all: build

deps:
	tools/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# What an installation needs and the test server, without the tests; a build directory made here leaves the
# tests out (make check turns them on again).
programs:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVRK_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target programs

check: deps
	@if grep -q '^VRK_TESTS:BOOL=OFF' $(BUILD)/CMakeCache.txt 2>/dev/null; then cmake -S . -B $(BUILD) -DVRK_TESTS=ON; fi
	$(MAKE) build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite under load: each test up to five times (until it fails), thirty at once, beside a busy loop on
# every core; see tools/check-loaded.
check-loaded: build
	tools/check-loaded $(BUILD)

check-asan: deps
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DVRK_SANITIZE=ON
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

fuzz: deps
	tools/install-deps fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVRK_FUZZ=ON -DVRK_TESTS=OFF -DVRK_WERROR=OFF
	cmake --build $(FUZZBUILD) -j $(JOBS)
	tools/run-fuzz $(FUZZBUILD)/tests/fuzz $(FUZZTIME)

# The demo needs the client, the test server and the message repository, not every test program.
demo: configure
	@cmake --build $(BUILD) -j $(JOBS) --target vrkc vrktestsrv vrk_repository -- --no-print-directory >/dev/null \
	  || cmake --build $(BUILD) -j $(JOBS) --target vrkc vrktestsrv vrk_repository -- --no-print-directory
	@tools/demo.sh $(BUILD)

# make install [PREFIX=DIR]: the programs, messages, help, libApiVR and samples into PREFIX (default /usr/zoma).
install: programs
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

bench-build: deps
	tools/install-deps bench
	cmake -S . -B $(BENCHBUILD) -DCMAKE_BUILD_TYPE=Release -DVRK_BENCH=ON -DVRK_TESTS=OFF
	cmake --build $(BENCHBUILD) -j $(JOBS)

bench: bench-build
	tools/run-bench $(BENCHBUILD)/bench

# Backup, unchanged incremental and restore of four generated tree shapes with vrkc at its option defaults and
# tuned, side by side with rsync, borg, restic and the raw limit, the tools interleaved; small sizes by default,
# VRK_E2E_SIZE=full for the full ones, VRK_E2E_REPEAT runs per case (default 3); see bench/e2e.sh.
bench-e2e: bench-build
	bench/e2e.sh $(BENCHBUILD)

# Backup and both restores of 1,000,000 small objects in 100,000 directories (VRK_OBJ_DIRS, VRK_OBJ_FILES), with
# the peak memory of client and test server; see bench/objects.sh.
bench-objects: bench-build
	bench/objects.sh $(BENCHBUILD)

# A backup and a restore of 20,000 small files through the windows of vrk under Xvfb and mwm, driven through the
# UI hook and xdotool, beside vrkc on the same tree; the progress window's updates, the hook's answers and Stop
# (VRK_GUI_FILES, VRK_GUI_DIRS, VRK_GUI_REPEAT); see bench/guibench.cpp.
bench-gui: bench-build
	$(BENCHBUILD)/bench/guibench

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZBUILD) $(BENCHBUILD)
