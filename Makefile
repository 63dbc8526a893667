# A thin wrapper over CMake, Ninja and CTest.
#   make run [FILE=path/to/VTS_01_0.IFO]   build when needed, then report FILE (a bundled sample by default)
#   make run ARGS='--titles disc.iso'      the same, with options: ARGS is split into words as
#                                          the shell splits them, and FILE is then unused
#                                          [RELEASE_DIR=build/release] the build to run it from
#   make check                             build and run every test, plain and under ASan + UBSan,
#                                          then fuzz-smoke and valgrind; one line per step, the
#                                          whole output in build/logs/
#   make test | test-sanitize              one of those steps alone
#   make fuzz-smoke [FUZZ_SECONDS=60]      fuzz the whole report from the seed corpus (clang)
#   make fuzz-images [FUZZ_SECONDS=60]     fuzz disc images made from the authored fixtures
#   make valgrind                          the authored and broken files under valgrind memcheck
#   make install [PREFIX=/usr/local]       install the executable and the man page
#   make bench [TYPICAL=path] [PAIRS=11]   time ifo-report against xxd and cat, on disc images and
#                                          99-title discs, each JSON view against its text, and
#                                          each view on a realistic disc, a 9,801-title disc and
#                                          a register loop (Release build)
# run and check first install what they need from tools/packages.txt (as root), or say how.

SAMPLE := tests/authored/pal_16x9/VTS_01_0.IFO
PREFIX ?= /usr/local
RELEASE_DIR ?= build/release
JOBS ?= $(shell nproc)
TYPICAL ?= $(SAMPLE)
PAIRS ?= 11
FUZZ_SECONDS ?= 60
LARGE := build/bench/large_VTS_01_0.IFO
DISCS := build/bench/discs
CMAKE_FLAGS := -G Ninja -Wno-dev
RELEASE_FLAGS := $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DIFO_BUILD_TESTS=OFF

.PHONY: all run check test test-sanitize fuzz-smoke fuzz-images valgrind install bench clean

all: $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR)

# FILE exactly as given: never expanded by make (a path may hold a $), and quoted for
# the shell, so blanks, quotes, * and ; stay part of it.
run_file = $(if $(value FILE),$(value FILE),$(SAMPLE))
shell_quote = '$(subst ','\'',$(1))'

# Only the report goes to standard output; the build speaks (on standard error) only
# when it fails.
run:
	@tools/packages.sh run >&2
	@mkdir -p build/logs
	@{ [ -f $(RELEASE_DIR)/build.ninja ] || cmake -S . -B $(RELEASE_DIR) $(RELEASE_FLAGS); } \
	  >build/logs/release.log 2>&1 && \
	  cmake --build $(RELEASE_DIR) --target ifo-report >>build/logs/release.log 2>&1 || \
	  { cat build/logs/release.log >&2; exit 1; }
	@$(RELEASE_DIR)/ifo-report $(if $(value ARGS),$(value ARGS),$(call shell_quote,$(run_file)))

check:
	@tools/packages.sh check
	@JOBS=$(JOBS) tools/check.sh test
	@JOBS=$(JOBS) tools/check.sh test-sanitize
	@JOBS=$(JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) tools/check.sh fuzz-smoke
	@JOBS=$(JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) tools/check.sh fuzz-images
	@JOBS=$(JOBS) tools/check.sh valgrind

test test-sanitize fuzz-smoke fuzz-images valgrind:
	@tools/packages.sh check
	@JOBS=$(JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) tools/check.sh $@

install: $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR)
	cmake --install $(RELEASE_DIR) --prefix $(PREFIX)

bench: build/bench/build.ninja
	@cmake --build build/bench --target ifo-report make_large_ifo make_bench_discs ifo_bench \
	  disc_bench json_bench view_bench format_bench >/dev/null
	@./build/bench/bench/make_large_ifo $(LARGE) >/dev/null
	@./build/bench/bench/make_bench_discs $(DISCS) >/dev/null
	@./build/bench/bench/ifo_bench ./build/bench/ifo-report $(LARGE) $(TYPICAL) $(PAIRS); \
	  status=$$?; ./build/bench/bench/disc_bench ./build/bench/ifo-report $(LARGE) $(PAIRS) || status=1; \
	  ./build/bench/bench/json_bench ./build/bench/ifo-report $(PAIRS) || status=1; \
	  ./build/bench/bench/view_bench ./build/bench/ifo-report $(DISCS) $(PAIRS) || status=1; \
	  ./build/bench/bench/format_bench; exit $$status

$(RELEASE_DIR)/build.ninja:
	cmake -S . -B $(RELEASE_DIR) $(RELEASE_FLAGS)

# Release, with the test fixtures that build the large IFO.
build/bench/build.ninja:
	cmake -S . -B build/bench $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DIFO_BUILD_BENCH=ON

clean:
	rm -rf build
