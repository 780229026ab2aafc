# Thin wrapper over CMake. `make run` builds the shell alone and starts it;
# `make package` builds its Debian source and binary packages with
# dpkg-buildpackage (build/tindle_*.dsc, build/tindle_*.deb).
# `make test` builds and runs every test, then the unit, end-to-end and
# terminal tests again on a build with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), a bounded fuzzing run, the
# end-to-end cases with the shell under valgrind, less the few big-data ones,
# and a check of the package, after a check of the sources' format (`make
# format` rewrites them); one line a step, a step's output when it fails.
# `make valgrind` runs every end-to-end case under valgrind, `make differences
# SHELL_TO=dash` runs the end-to-end case files under dash (or bash) and lists
# how it differs, `make fuzz` fuzzes for longer, `make bench` runs the
# benchmarks, `make package-root` builds the package in a minimal Debian root
# (Build-Depends alone) and installs and removes it there, `make pty-soak` runs
# the terminal tests again and again under load. All install missing Debian
# packages.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DTINDLE_WERROR=ON
endif
CTEST = ctest --output-on-failure --no-tests=error -j $(JOBS)
# The valgrind step leaves out the tests with a label that matches this
# (ctest -LE): slow, cases that move megabytes a byte at a time, half the
# pass's time for code the other cases run too; `make valgrind` keeps them. A
# test says so itself: `## label: slow` in a case file, an e2e::Labelled
# beside a C++ test.
VALGRIND_SLOW ?= ^slow$$

.PHONY: all deps build build-tests asan run package package-root test valgrind differences fuzz \
	bench pty-soak clean

all: build

# Packages only some targets need are added per target; clang-rt is the
# sanitizer runtime of the installed clang (scripts/deps.sh).
DEPS =
test build-tests asan valgrind differences: DEPS += libgtest-dev
# The end-to-end cases run vim's filters through the shell.
test valgrind: DEPS += valgrind vim
# The shell the end-to-end cases are compared with.
differences: DEPS += $(SHELL_TO)
test: DEPS += clang-rt man-db groff-base lintian tmux clang-format
pty-soak: DEPS += libgtest-dev clang-rt tmux
test package: DEPS += build-deps file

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

# The shell's status is make's: an empty line ends it with 2, which make
# then reports as an error of its own.
run: build
	@echo "tindle: starting ./$(BUILD)/tindle (when it ends with a status other than 0, make reports an error: the build is fine)"
	@./$(BUILD)/tindle

# dpkg-buildpackage, on a copy of the tree (it writes beside the tree it
# builds), with the results copied into $(BUILD)/. The build runs the unit
# and end-to-end tests unless DEB_BUILD_OPTIONS has nocheck.
package: deps
	@JOBS=$(JOBS) sh scripts/package.sh $(BUILD)

# The source package built in a minimal Debian root that has only
# build-essential and the Build-Depends (mmdebstrap), then installed, removed
# and purged there; PACKAGE_OVER=FILE.deb installs that package first.
PACKAGE_OVER ?=
package-root:
	@sh scripts/deps.sh dpkg-dev mmdebstrap
	@JOBS=$(JOBS) sh scripts/package_root.sh $(BUILD) $(PACKAGE_OVER)

# Each step prints one line, with its output in $(BUILD)/test-logs/. The two
# builds run side by side: each leaves cores idle while it links.
STEP = sh scripts/step.sh
LOGS = $(BUILD)/test-logs
SUBMAKE = $(MAKE) --no-print-directory
ifneq ($(filter test,$(MAKECMDGOALS)),)
TEST_START := $(shell date +%s)
endif
test: deps
	@$(STEP) 1/8 "the sources as .clang-format has them (make format rewrites them)" \
		$(LOGS)/format.log sh scripts/format.sh check
	@$(STEP) 2/8 "build the shell and the tests, plain and with ASan and UBSan" $(LOGS)/build.log \
		$(SUBMAKE) -j2 build-tests asan
	@$(STEP) 3/8 "unit, end-to-end, terminal and allocation-failure tests" $(LOGS)/tests.log \
		$(CTEST) --test-dir $(BUILD) -LE valgrind
	@$(STEP) 4/8 "unit, end-to-end and terminal tests under ASan+UBSan" $(LOGS)/asan-tests.log \
		$(CTEST) --test-dir $(ASAN_BUILD) -L '^(unit|e2e|pty)$$'
	@$(STEP) 5/8 "build the line fuzzer with clang (build-fuzz/)" $(LOGS)/fuzz-build.log \
		sh scripts/fuzz.sh 0
	@$(STEP) 6/8 "fuzzing the line stages (a longer run: make fuzz)" $(LOGS)/fuzz.log \
		sh scripts/fuzz.sh ci
	@$(STEP) 7/8 "end-to-end cases under valgrind (all of them: make valgrind)" \
		$(LOGS)/valgrind.log $(CTEST) --test-dir $(BUILD) -L valgrind -LE '$(VALGRIND_SLOW)'
	@$(STEP) 8/8 "the Debian packages: dpkg-buildpackage, lintian, contents, manual page, scripts" \
		$(LOGS)/package.log env JOBS=$(JOBS) sh scripts/check_package.sh $(BUILD)
	@echo "tindle: make test passed, 8 steps in $$(($$(date +%s) - $(TEST_START))) s"

valgrind: build-tests
	@cd $(BUILD) && $(CTEST) -L valgrind

# The end-to-end case files run under another shell (dash, bash), case by case:
# the same or how not, with the differences the cases note. CASES names files
# or topics (CASES="echo cd").
SHELL_TO ?= dash
CASES ?=
differences: deps
	@$(call configure,$(BUILD),$(RELWITHDEBINFO) -DBUILD_TESTING=ON -DTINDLE_VALGRIND=ON \
		$(CMAKE_FLAGS))
	@cmake --build $(BUILD) -j $(JOBS) --target e2e_tests
	@./$(BUILD)/tests/e2e_tests --e2e-compare=$(SHELL_TO) $(CASES)

# The terminal tests SOAK_RUNS times in a row on both builds, beside the unit
# and end-to-end suites in a loop on every core, then all of it on two cores
# (scripts/pty_soak.sh). A key sent before its prompt fails there.
SOAK_RUNS ?= 30
pty-soak: build-tests asan
	@sh scripts/pty_soak.sh $(SOAK_RUNS) $(BUILD) $(ASAN_BUILD)

FUZZ_SECONDS ?= 600
fuzz:
	@sh scripts/fuzz.sh $(FUZZ_SECONDS)

# The benchmarks measure the shell that the package ships: built as `make
# package` builds it, packaged, and taken out of the package, against the
# other shells Debian has (bench/run leaves out one that is missing) and the
# limit programs, which the runner compiles statically with cc.
BENCH_BUILD ?= build-bench
BENCH_SHELLS ?= mksh busybox yash zsh posh fish
bench:
	@sh scripts/deps.sh dash time libbenchmark-dev python3 build-deps file $(BENCH_SHELLS) gcc libc6-dev
	@$(call configure,$(BENCH_BUILD),$(RELWITHDEBINFO) -DTINDLE_BENCH=ON -DBUILD_TESTING=OFF)
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@rm -rf $(BENCH_BUILD)/package
	@DEB_BUILD_OPTIONS="nocheck $(DEB_BUILD_OPTIONS)" JOBS=$(JOBS) sh scripts/package.sh \
		$(BENCH_BUILD) >$(BENCH_BUILD)/package.log 2>&1 || { cat $(BENCH_BUILD)/package.log; exit 1; }
	@dpkg-deb --extract $(BENCH_BUILD)/tindle_*.deb $(BENCH_BUILD)/package
	@python3 bench/run --build $(BENCH_BUILD) --tindle $(BENCH_BUILD)/package/usr/bin/tindle $(BENCH_ARGS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz build-bench

# Rewrites the sources as .clang-format has them, with the clang-format that
# make test's check expects.
format: DEPS += clang-format
format: deps
	@sh scripts/format.sh fix
