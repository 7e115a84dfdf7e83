# make run · make test · make bench — each installs what is missing, configures and builds.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# The studio's builds treat warnings as errors; a plain `cmake` build (a packager's) does not.
STUDIO_FLAGS = -DTANK_WERROR=ON
# Trying the game never touches a player's own save: `make run PROFILE=...` to choose one.
PROFILE ?= build/profile.db
RUN_ARGS ?= --profile $(PROFILE)

.PHONY: all deps build run test test-normal test-asan bench clean format format-check

all: build

deps:
	@bash scripts/deps.sh

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(STUDIO_FLAGS) $(CMAKE_FLAGS) >/dev/null
	cmake --build build -j $(JOBS)

# Plays in a window; without a display it says so and lets the autopilot play the campaign
# headless, from a fresh profile kept in memory, a report line per mission.
run: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(STUDIO_FLAGS) $(CMAKE_FLAGS) >/dev/null
	cmake --build build -j $(JOBS) --target tankgame
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then ./build/src/app/tankgame $(RUN_ARGS); \
	else echo "make run: no display (DISPLAY is not set): the autopilot plays the campaign headless"; \
	  ./build/src/app/tankgame --headless --autopilot --campaign --seed 1; fi

test-normal: build
	cd build && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DTANK_SANITIZE=ON $(STUDIO_FLAGS) $(CMAKE_FLAGS) >/dev/null
	cmake --build build/asan -j $(JOBS)
	cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Every C++ file is kept in the style of .clang-format; `make format` rewrites, the check only reads.
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null)

format: deps
	clang-format -i $(FORMAT_FILES)

format-check: deps
	@clang-format --dry-run --Werror $(FORMAT_FILES) && echo "format: every file is formatted"

test: format-check test-normal test-asan

# The whole tree a user builds, tests included, so that no warning hides in a Release build.
bench: deps
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTANK_BENCH=ON $(STUDIO_FLAGS) $(CMAKE_FLAGS) >/dev/null
	cmake --build build/release -j $(JOBS)
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

clean:
	rm -rf build
