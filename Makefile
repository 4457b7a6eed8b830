# The two commands of the README: `make run` and `make test`. Both install what
# is missing, configure and build first.
BUILD_DIR := build
CMAKE_BUILD := cmake --build --preset default -j2

.PHONY: deps configure build run test bench fuzz package clean

deps:
	./scripts/install-deps.sh

configure: deps
	cmake --preset default

build: configure
	$(CMAKE_BUILD)

run: build
	./scripts/run-zuvo.sh

test: build
	ctest --preset default

bench: build
	$(CMAKE_BUILD) --target bench_all
	./scripts/run-benchmarks.sh

# The Debian package (CPack), written to build/.
package: build
	$(CMAKE_BUILD) --target package

# libFuzzer targets, built with clang into their own folder; not part of `test`.
FUZZ_DIR := fuzz-build
fuzz: deps
	CXX=clang++ cmake -S fuzz -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_DIR) -j2

clean:
	rm -rf $(BUILD_DIR)
