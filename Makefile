# A thin wrapper over CMake, Ninja and CTest.
#   make run [FILE=path/to/VTS_01_0.IFO]   build when needed, then report FILE (a bundled sample by default)
#   make check                             build and run every test, plain and under ASan + UBSan,
#                                          then fuzz-smoke and valgrind
#   make fuzz-smoke [FUZZ_SECONDS=60]      fuzz the whole report from the seed corpus (clang)
#   make valgrind                          the authored and broken files under valgrind memcheck
#   make install [PREFIX=/usr/local]       install the executable and the man page
#   make bench [TYPICAL=path] [PAIRS=11]   time ifo-report against xxd and cat (Release build)

SAMPLE := tests/authored/pal_16x9/VTS_01_0.IFO
FILE ?= $(SAMPLE)
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
TYPICAL ?= $(SAMPLE)
PAIRS ?= 11
FUZZ_SECONDS ?= 60
LARGE := build/bench/large_VTS_01_0.IFO
CMAKE_FLAGS := -G Ninja -Wno-dev

.PHONY: all run check test test-sanitize fuzz-smoke valgrind install bench clean

all: build/release/build.ninja
	cmake --build build/release

# Only the report goes to standard output; the build speaks (on standard error) only
# when it fails.
run:
	@log=$$($(MAKE) --no-print-directory -s build/release/build.ninja 2>&1 && \
	  cmake --build build/release --target ifo-report 2>&1) || { printf '%s\n' "$$log" >&2; exit 1; }
	@./build/release/ifo-report $(FILE)

check: test test-sanitize fuzz-smoke valgrind

test: build/debug/build.ninja
	cmake --build build/debug
	ctest --test-dir build/debug --output-on-failure -j $(JOBS)

test-sanitize: build/sanitize/build.ninja
	cmake --build build/sanitize
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build/sanitize --output-on-failure -j $(JOBS)

fuzz-smoke:
	JOBS=$(JOBS) tests/fuzz/run.sh $(FUZZ_SECONDS)

valgrind: build/debug/build.ninja
	cmake --build build/debug --target ifo-report
	tests/fuzz/valgrind.sh build/debug/ifo-report

install: build/release/build.ninja
	cmake --build build/release
	cmake --install build/release --prefix $(PREFIX)

bench: build/bench/build.ninja
	@cmake --build build/bench --target ifo-report make_large_ifo ifo_bench format_bench >/dev/null
	@./build/bench/bench/make_large_ifo $(LARGE) >/dev/null
	@./build/bench/bench/ifo_bench ./build/bench/ifo-report $(LARGE) $(TYPICAL) $(PAIRS); \
	  status=$$?; ./build/bench/bench/format_bench; exit $$status

build/release/build.ninja:
	cmake -S . -B build/release $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DIFO_BUILD_TESTS=OFF

build/debug/build.ninja:
	cmake -S . -B build/debug $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug

# Release, with the test fixtures that build the large IFO.
build/bench/build.ninja:
	cmake -S . -B build/bench $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DIFO_BUILD_BENCH=ON

build/sanitize/build.ninja:
	cmake -S . -B build/sanitize $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DIFO_SANITIZE=ON

clean:
	rm -rf build
