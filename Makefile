# The project's commands. Each configures its own CMake build tree.
#   make demo    build and run the demo program
#   make test    build and run every test
#   make bench   build and run the benchmarks (installs their peers)
#   make asan    tests under AddressSanitizer + UndefinedBehaviorSanitizer (clang)
#   make tsan    tests under ThreadSanitizer (clang)
#   make fuzz    build the libFuzzer targets (clang) and run each briefly
#   make unicode-tables   regenerate library/core/src/unicode from the data
#   make format  reformat every source file with clang-format
#   make help    this list

JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
GEN := -G Ninja

.PHONY: demo test bench asan tsan fuzz format clean deps unicode-tables help

help:
	@sed -n 's/^#   make /make /p' Makefile

deps:
	@bash tools/install-deps.sh

build/release/build.ninja: | deps
	cmake -S . -B build/release $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

demo: build/release/build.ninja
	cmake --build build/release -j $(JOBS) --target vesk_demo
	./build/release/demo/vesk_demo 'naïve' "$$(printf 'ab\342\202')"

test: build/release/build.ninja
	cmake --build build/release -j $(JOBS)
	cd build/release && ctest --output-on-failure -j $(JOBS)

bench: | deps
	@bash tools/install-deps.sh bench
	cmake -S . -B build/bench $(GEN) -DCMAKE_BUILD_TYPE=Release -DVESK_TESTS=OFF -DVESK_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build/bench -j $(JOBS)
	bash bench/run.sh build/bench

asan: | deps
	CC=clang CXX=clang++ cmake -S . -B build/asan $(GEN) -DCMAKE_BUILD_TYPE=Debug -DVESK_SANITIZE=address,undefined $(CMAKE_FLAGS)
	cmake --build build/asan -j $(JOBS)
	cd build/asan && ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

tsan: | deps
	CC=clang CXX=clang++ cmake -S . -B build/tsan $(GEN) -DCMAKE_BUILD_TYPE=Debug -DVESK_SANITIZE=thread $(CMAKE_FLAGS)
	cmake --build build/tsan -j $(JOBS)
	cd build/tsan && TSAN_OPTIONS=allocator_may_return_null=1 ctest --output-on-failure -j $(JOBS)

fuzz: | deps
	@bash tools/install-deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B build/fuzz $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_TESTS=OFF -DVESK_FUZZ=ON -DVESK_SANITIZE=address,undefined $(CMAKE_FLAGS)
	cmake --build build/fuzz -j $(JOBS)
	bash fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

# Regenerates the Unicode tables from the data beside the repository; the
# output is committed, so a build never needs this.
unicode-tables:
	python3 tools/unicode/generate.py

format:
	clang-format -i $$(git ls-files '*.h' '*.cpp')

clean:
	rm -rf build
