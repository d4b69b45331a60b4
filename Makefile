# Thin front for CMake. `make demo` builds and converts the bundled samples;
# `make test` builds and runs every test.
BUILD ?= build
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc)
PREFIX ?= $(HOME)/.local

.PHONY: all build demo test test-asan test-tsan bench bench-micro fuzz install uninstall deb clean

all: build

# A configure that fails leaves no cache behind, so the next make configures
# again (after the missing package was installed, say).
$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release || { rm -f $@; exit 1; }

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The demo runs the program alone, so only the program (and the phrase data
# copied beside it) is built, not the libraries and tests.
demo: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target wenkit
	sh samples/demo.sh $(BUILD)/wenkit

# Without GoogleTest the build leaves the tests out; configure again in case
# it has been installed since, and say what is missing when it still is.
test: build
	@[ -x $(BUILD)/wenkit_tests ] || { cmake $(BUILD) >/dev/null && cmake --build $(BUILD) -j $(JOBS); }
	@[ -x $(BUILD)/wenkit_tests ] || { echo "make test: GoogleTest is missing; install it (sudo apt-get install libgtest-dev) and run make test again" >&2; exit 1; }
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The program folder is $(PREFIX)/lib/wenkit (WENKIT_PROGRAM_SUBDIR), linked from $(PREFIX)/bin/wenkit.
# uninstall removes what the last install from $(BUILD) put under $(PREFIX).
# Then one line says what to set when python3 or pkg-config would not find
# what went under this prefix (as for ~/.local, whose site folder python3
# names by its own version).
install: build
	cmake --install $(BUILD) --prefix "$(abspath $(PREFIX))"
	@sh cmake/InstallHint.sh "$(abspath $(PREFIX))" "$(BUILD)/CMakeCache.txt"

uninstall:
	cmake -DMANIFEST=$(abspath $(BUILD))/install_manifest.txt \
	  -DSETTINGS_DIGEST_FILE=$(abspath $(BUILD))/install_settings.sha256 \
	  -DPREFIX="$(abspath $(PREFIX))" -P cmake/Uninstall.cmake

deb: build
	cd $(BUILD) && cpack -G DEB

# Whole-process benchmarks against iconv, uconv, OpenCC, opencc-js, iconv-lite
# and cat (installs them when missing); results in bench/results/ and the README.
bench:
	JOBS=$(JOBS) sh bench/run.sh $(abspath $(BUILD))

# The in-process benchmarks get their own tree so that the test build stays as it is.
bench-micro:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DWENKIT_TESTS=OFF -DWENKIT_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@set -e; for b in $(BENCH_BUILD)/bench/bench_*; do [ -x "$$b" ] || continue; echo "== $$b"; "$$b"; done

clean:
	rm -rf $(BUILD) $(BENCH_BUILD) build-asan build-tsan build-fuzz

# Sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer) of the whole test suite.
test-asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWENKIT_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# ThreadSanitizer build of the whole test suite: the threaded conversion and
# the threads that close replaced files, in the tests and in the program the
# end-to-end tests run.
test-tsan:
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWENKIT_TSAN=ON
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# Every fuzz target for FUZZ_TIME seconds (libFuzzer, clang).
FUZZ_TIME ?= 600
FUZZ_JOBS ?= $(JOBS)
FUZZ_BUILD ?= build-fuzz
fuzz:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWENKIT_FUZZ=ON -DWENKIT_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	sh fuzz/run.sh $(abspath $(FUZZ_BUILD)) $(FUZZ_TIME) $(FUZZ_JOBS)
