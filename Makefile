# The project's commands. Each configures its own CMake build tree.
#   make demo    build and run the demo program
#   make test    build and run every test
#   make bench   build and run the benchmarks (installs their peers)
#   make asan    tests under AddressSanitizer + UndefinedBehaviorSanitizer (clang)
#   make tsan    tests under ThreadSanitizer (clang), the whole suite
#   make tsan-concurrent   only the tests labelled concurrent under ThreadSanitizer (what CI runs)
#   make fuzz    build the libFuzzer targets (clang) and run each briefly
#   make install  install the release build under PREFIX (default /usr/local),
#                 staged under DESTDIR when it is set
#   make docs     render the API documentation into build/docs (Doxygen)
#   make unicode-tables   regenerate library/core/src/unicode from the data
#   make format  reformat every source file with clang-format
#   make lint    check the formatting and run clang-tidy over the library
#   make help    this list
# The builds are the presets of CMakePresets.json (release, debug, asan,
# tsan), which an IDE or `cmake --preset` can use directly.

JOBS ?= $(shell nproc)
# A test that runs this long has hung: it fails instead of holding the run
# (the slowest test takes well under a minute, even under a sanitizer).
TEST_TIMEOUT ?= 600
CMAKE_FLAGS ?=
GEN := -G Ninja

.PHONY: demo test bench asan tsan tsan-concurrent fuzz format clean deps unicode-tables install docs lint help

PREFIX ?= /usr/local

help:
	@sed -n 's/^#   make /make /p' Makefile

deps:
	@bash tools/install-deps.sh

build/release/build.ninja: | deps
	cmake --preset release $(CMAKE_FLAGS)

demo: build/release/build.ninja
	cmake --build build/release -j $(JOBS) --target vesk_demo
	./build/release/demo/vesk_demo 'naïve' "$$(printf 'ab\342\202')"

test: build/release/build.ninja
	cmake --build build/release -j $(JOBS)
	cd build/release && ctest --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS)

bench: | deps
	@bash tools/install-deps.sh bench
	cmake -S . -B build/bench $(GEN) -DCMAKE_BUILD_TYPE=Release -DVESK_TESTS=OFF -DVESK_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build/bench -j $(JOBS)
	bash bench/run.sh build/bench

asan: | deps
	@bash tools/install-deps.sh clang
	cmake --preset asan $(CMAKE_FLAGS)
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan --timeout $(TEST_TIMEOUT) -j $(JOBS)

tsan: | deps
	@bash tools/install-deps.sh clang
	cmake --preset tsan $(CMAKE_FLAGS)
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan --timeout $(TEST_TIMEOUT) -j $(JOBS)

# The modules marked CONCURRENT in their CMake definitions (tests/CMakeLists.txt
# says what the mark means and how it is checked); the rest of the suite
# starts no thread, so ThreadSanitizer has nothing to find there.
tsan-concurrent: | deps
	@bash tools/install-deps.sh clang
	cmake --preset tsan $(CMAKE_FLAGS)
	cmake --build --preset tsan -j $(JOBS) --target concurrent_tests
	ctest --preset tsan --timeout $(TEST_TIMEOUT) -j $(JOBS) -L concurrent

install: build/release/build.ninja
	cmake --build build/release -j $(JOBS) --target vesk
	cmake --install build/release --prefix $(PREFIX)

docs:
	@command -v doxygen >/dev/null || bash tools/install-deps.sh docs
	mkdir -p build/docs
	doxygen Doxyfile

fuzz: | deps
	@bash tools/install-deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B build/fuzz $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_TESTS=OFF -DVESK_FUZZ=ON -DVESK_SANITIZE=address,undefined $(CMAKE_FLAGS)
	cmake --build build/fuzz -j $(JOBS)
	bash fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

# Regenerates the Unicode tables from the data beside the repository; the
# output is committed, so a build never needs this.
unicode-tables:
	python3 tools/unicode/generate.py

lint: | deps
	@bash tools/install-deps.sh clang
	bash tools/ci/lint.sh

format:
	clang-format -i $$(git ls-files '*.h' '*.cpp' | grep -v '^library/core/src/unicode/unicode_data.cpp$$')

clean:
	rm -rf build
