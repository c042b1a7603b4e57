# The README's commands.
BUILD ?= build
JOBS  ?= $(shell nproc)

PREFIX ?= /usr/local

# Warnings are errors in the build that `make test` (and so CI) makes. A
# build folder that only `make run` made stays tolerant, so that a newer
# compiler with new warnings does not keep anyone from running the program;
# `make run` leaves the folder's choice alone (no second full build).
# WERROR=ON or OFF on the command line decides for any target.
test: WERROR = ON

# The sanitizer build has a folder of its own.
BUILD_ASAN ?= build-asan

.PHONY: all deps build run test test-asan bench install package clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	@[ -z "$(WERROR)" ] || grep -qx 'BLW_WERROR:BOOL=$(WERROR)' $(BUILD)/CMakeCache.txt || \
	  cmake -S . -B $(BUILD) -DBLW_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-program $(BUILD)/blattwerk

test: build
	@scripts/run-tests $(BUILD)

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/sanitizer/ holds their options and suppressions).
$(BUILD_ASAN)/CMakeCache.txt:
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLW_SANITIZE=ON -DBLW_BENCH=OFF

test-asan: deps $(BUILD_ASAN)/CMakeCache.txt
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	@scripts/run-tests $(BUILD_ASAN)

bench: build
	@scripts/run-benchmarks $(BUILD)

# The program, its menu entry and icons below $(PREFIX) (DESTDIR is honoured).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, written to $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD_ASAN)
