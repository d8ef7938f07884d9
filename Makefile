# Zendaro: the two set-up commands are `make run` and `make test`.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD_DIR := build
TEST_BUILD_DIR := build-test
BENCH_BUILD_DIR := build-bench

.PHONY: deps build ui native native-test run test bench clean

deps:
	@scripts/install-deps

ui:
	@cd ui && npm run build --silent

native:
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENDARO_TESTS=OFF >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The web app is embedded in the program, so it is built first.
build: deps ui native

run: build
	@scripts/run-app

native-test:
	@cmake -S . -B $(TEST_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZENDARO_SANITIZE=ON >/dev/null
	@cmake --build $(TEST_BUILD_DIR) -j $(JOBS)

# Each step is timed (its start and end, as name=start:end); run-tests prints the times under its
# table of suites.
test:
	@t0=$$EPOCHREALTIME; $(MAKE) --no-print-directory deps || exit $$?; \
	t1=$$EPOCHREALTIME; $(MAKE) --no-print-directory ui || exit $$?; \
	t2=$$EPOCHREALTIME; $(MAKE) --no-print-directory native-test || exit $$?; \
	t3=$$EPOCHREALTIME; \
	ZENDARO_STEP_TIMES="install=$$t0:$$t1;web build=$$t1:$$t2;native build=$$t2:$$t3" scripts/run-tests

bench: deps ui
	@cmake -S . -B $(BENCH_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENDARO_TESTS=OFF -DZENDARO_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD_DIR) -j $(JOBS)
	@scripts/run-bench

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR) $(BENCH_BUILD_DIR) ui/dist
