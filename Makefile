# SHIPLOG top-level targets. `make run` and `make test` do all the set-up on a fresh Debian machine.
JOBS      ?= $(shell nproc)
BUILD     ?= build
ASANBUILD ?= build-asan
DATADIR   ?= shipdata
CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)

PREFIX    ?= /usr/local
# The program, run from its data directory whatever DATADIR and BUILD are (relative or not).
SHIPLOG_BIN = $(abspath $(BUILD))/bin/shiplog

.PHONY: all deps deps-run build build-run configure run test test-asan bench fuzz guide install uninstall clean

all: build

deps:
	@scripts/ensure-deps.sh test

deps-run:
	@scripts/ensure-deps.sh run

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Configured again each time the whole tree is built, so that a build first made by `make run`
# (without the test libraries) picks up the test suite once `make deps` has installed them.
configure:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

# Only what runs: the program and what it is built from.
build-run: deps-run $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target shiplog

# Starts the program in its own data directory, created when missing.
run: build-run
	@mkdir -p $(DATADIR)
	cd $(DATADIR) && $(SHIPLOG_BIN) $(ARGS)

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

# The operator's guide's pictures: docs/guide/pictures/NAME.png and NAME.txt from every
# docs/guide/scripts/NAME.keys, the program run over the fixture site of docs/guide/site; and
# the key card's printed page, docs/guide/keycard.pdf from the printer bytes of keycard.txt.
# Builds only the two tools it runs.
GUIDE := docs/guide
guide: deps-run $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target shiplog-picture shiplog-files
	$(BUILD)/bin/shiplog-picture --site $(GUIDE)/site --out $(GUIDE)/pictures $(GUIDE)/scripts/*.keys
	@if [ -f $(GUIDE)/keycard.txt ]; then \
	  $(BUILD)/bin/shiplog-files render $(GUIDE)/keycard.txt $(GUIDE)/keycard.pdf --type 0 --page letter; \
	else echo "no $(GUIDE)/keycard.txt: the key card is not rendered"; fi

bench: build
	$(BUILD)/bin/shiplog-bench $(ARGS)

# The programs, manual pages and docs under PREFIX (default /usr/local), staged under DESTDIR
# when it is set; uninstall removes exactly what the last install put there.
install: build-run
	cmake --build $(BUILD) -j $(JOBS) --target shiplog shiplog-files shiplog-keys
	cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	@if [ ! -f $(BUILD)/install_manifest.txt ]; then echo "nothing installed from $(BUILD)"; exit 0; fi; \
	while IFS= read -r f; do rm -f "$$f" && echo "removed $$f"; done < $(BUILD)/install_manifest.txt; \
	rm -f $(BUILD)/install_manifest.txt

clean:
	rm -rf $(BUILD) $(ASANBUILD) $(FUZZBUILD)
