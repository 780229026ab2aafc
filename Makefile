# Thin wrapper over CMake. `make run` builds the shell alone and starts it;
# `make package` builds a Debian package of it (build/tindle_*.deb).
# `make test` builds and runs every test, then the unit, end-to-end and
# terminal tests again on a build with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), a bounded fuzzing run, then the
# end-to-end cases with the shell under valgrind, less the few big-data ones.
# `make valgrind` runs every end-to-end case under valgrind, `make fuzz` fuzzes
# for longer, `make bench` runs the benchmarks. All install missing Debian
# packages.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DTINDLE_WERROR=ON
endif
CTEST = ctest --output-on-failure --no-tests=error -j $(JOBS)
# Cases that move megabytes a byte at a time: half the valgrind pass's time for
# code the other cases run too. `make valgrind` keeps them.
VALGRIND_SLOW ?= TenMiB|TenMebibytes|LongLines|AwkwardSizes

.PHONY: all deps build build-tests asan run package test valgrind fuzz bench clean

all: build

# Packages only some targets need are added per target.
DEPS =
test build-tests asan valgrind: DEPS += libgtest-dev
test valgrind: DEPS += valgrind
package: DEPS += dpkg-dev file

deps:
	@sh scripts/deps.sh $(DEPS)

# $(call configure,DIR,FLAGS): cmake's warnings and errors show; its status
# lines go to DIR/configure.log, which shows as well when the configure fails.
configure = mkdir -p $(1) && cmake -S . -B $(1) -G Ninja $(2) >$(1)/configure.log || \
	{ cat $(1)/configure.log; exit 1; }
RELWITHDEBINFO = -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The shell alone. A first configure leaves the tests out (they need GTest);
# once `make test` has turned them on, they stay configured but unbuilt here.
build: deps
	@$(call configure,$(BUILD),$(RELWITHDEBINFO) \
		$(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF) $(CMAKE_FLAGS))
	@cmake --build $(BUILD) -j $(JOBS) --target tindle

build-tests: deps
	@$(call configure,$(BUILD),$(RELWITHDEBINFO) -DBUILD_TESTING=ON -DTINDLE_VALGRIND=ON \
		$(CMAKE_FLAGS))
	@cmake --build $(BUILD) -j $(JOBS)

# Warnings are the main build's business: under the sanitizers g++ warns of
# things that are not there.
asan: deps
	@$(call configure,$(ASAN_BUILD),$(RELWITHDEBINFO) \
		-DCMAKE_PROJECT_INCLUDE=$(CURDIR)/scripts/sanitize.cmake \
		$(filter-out -DTINDLE_WERROR=ON,$(CMAKE_FLAGS)))
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target unit_tests e2e_tests pty_tests

run: build
	@./$(BUILD)/tindle

# cpack runs the install rules into a staging directory; it builds nothing.
package: build
	@cd $(BUILD) && cpack -G DEB

test: build-tests asan
	@cd $(BUILD) && $(CTEST) -LE valgrind
	@echo "tindle: the unit, end-to-end and terminal tests with ASan and UBSan"
	@cd $(ASAN_BUILD) && $(CTEST) -L '^(unit|e2e|pty)$$'
	@echo "tindle: a bounded fuzzing run over the line stages (a longer one: make fuzz)"
	@sh scripts/fuzz.sh ci
	@echo "tindle: the end-to-end cases under valgrind (all of them: make valgrind)"
	@cd $(BUILD) && $(CTEST) -L valgrind -E '$(VALGRIND_SLOW)'

valgrind: build-tests
	@cd $(BUILD) && $(CTEST) -L valgrind

FUZZ_SECONDS ?= 600
fuzz:
	@sh scripts/fuzz.sh $(FUZZ_SECONDS)

bench:
	@sh scripts/deps.sh dash time libbenchmark-dev python3
	@$(call configure,build-bench,-DCMAKE_BUILD_TYPE=Release -DTINDLE_BENCH=ON -DBUILD_TESTING=OFF)
	@cmake --build build-bench -j $(JOBS)
	@python3 bench/run --build build-bench $(BENCH_ARGS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz build-bench
