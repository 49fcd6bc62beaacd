# SHIPLOG top-level targets. `make run` and `make test` do all the set-up on a fresh Debian machine.
JOBS      ?= $(shell nproc)
BUILD     ?= build
ASANBUILD ?= build-asan
DATADIR   ?= shipdata
CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)

.PHONY: all deps build run test test-asan bench fuzz clean

all: build

deps:
	@scripts/ensure-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Starts the program in its own data directory, created when missing.
run: build
	@mkdir -p $(DATADIR)
	cd $(DATADIR) && ../$(BUILD)/bin/shiplog $(ARGS)

test: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 600

# The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(ASANBUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DSHIPLOG_SANITIZE=ON
	cmake --build $(ASANBUILD) -j $(JOBS)
	cd $(ASANBUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest -j $(JOBS) --output-on-failure --timeout 900

# The libFuzzer targets (clang), each run for FUZZ_SECONDS.
FUZZBUILD    ?= build-fuzz
FUZZ_SECONDS ?= 30
fuzz: build
	CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHIPLOG_FUZZ=ON
	cmake --build $(FUZZBUILD) -j $(JOBS) --target input_decoder_fuzz screen_image_fuzz csv_fuzz chart_csv_fuzz record_file_fuzz port_map_fuzz
	scripts/run-fuzzers.sh $(FUZZBUILD) $(FUZZ_SECONDS) $(CURDIR)/$(BUILD)/bin/shiplog-files

bench: build
	$(BUILD)/bin/shiplog-bench $(ARGS)

clean:
	rm -rf $(BUILD) $(ASANBUILD) $(FUZZBUILD)
