# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

# Only what the program needs: itself, the package and their libraries.
run: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target ranvik-ide
	$(BUILD)/bin/ranvik-ide --demo

# Ends with the tests that skipped, each with its reason; the status is ctest's.
test: build
	@status=0; ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) \
	  --output-junit ctest-results.xml || status=$$?; \
	scripts/skipped-tests $(BUILD)/ctest-results.xml; exit $$status

BENCHES = ranvik-bench-res ranvik-bench-ide ranvik-bench-vcl ranvik-bench-keys ranvik-bench-app \
          ranvik-bench-group

bench: build
	@for b in $(BENCHES); do echo "== $$b"; $(BUILD)/bin/$$b || exit 1; done

clean:
	rm -rf $(BUILD)
