# The user's words. Each target installs what is missing, configures and builds first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test test-asan test-tsan bench clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset release >/dev/null

build: configure
	@cmake --build --preset release -j $(JOBS)

run: build
	@$(BUILD_DIR)/release/src/ui/orvane2

test: build
	@QT_QPA_PLATFORM=offscreen ctest --preset release -j $(JOBS)

test-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@QT_QPA_PLATFORM=offscreen ctest --preset asan -j $(JOBS)

test-tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)
	@QT_QPA_PLATFORM=offscreen ctest --preset tsan -j $(JOBS)

bench: build
	@for b in $(BUILD_DIR)/release/bench/bench_*; do echo "== $$b"; $$b; done
	@echo "== $(BUILD_DIR)/release/bench/view3d_frames (software OpenGL under Xvfb)"
	@xvfb-run -a -s "-screen 0 1920x1080x24" $(BUILD_DIR)/release/bench/view3d_frames 1025 4097

clean:
	@rm -rf $(BUILD_DIR)
