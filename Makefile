# The front door. CMakePresets.json has the builds; each lives in build/<preset>.
#
#   make run      the tour, on the real module in a guest; CHIP=X3A picks the model
#   make test     every test
#   make check    the host tests alone; FILTER='Vlan*' picks some
#   make bench    ratios, measured side by side
#   make fuzz     each fuzz target for SECONDS on CHIP
#   make modules  tov.ko and tov_sim.ko; POE_FIRMWARE=file links a controller image in

CHIP ?= X2A
FILTER ?= *
JOBS ?= $(shell nproc)
POE_FIRMWARE ?=
SECONDS ?= 600

MAKEFLAGS += --no-print-directory
TEST_FLAGS = --gtest_filter='$(FILTER)'
RUN_TARGET = TOV_BUILT=1 scripts/run-target

# $(call build,PRESET,TARGETS)
build = { [ -e build/$1/build.ninja ] || cmake --preset $1 >/dev/null; } && cmake --build build/$1 -j $(JOBS) --target $2

.NOTPARALLEL:
.PHONY: run test check test-tsan test-mips test-system modules bench fuzz format format-check lint clean

run: modules
	@$(call build,target,tour)
	@$(RUN_TARGET) --chip $(CHIP) build/target/tour

test: check test-tsan test-mips test-system

check:
	@scripts/install-packages host
	@$(call build,host,tov_tests)
	build/host/tov_tests --jobs=$(JOBS) $(TEST_FLAGS)

test-tsan:
	@scripts/install-packages host
	@$(call build,tsan,tov_tests)
	setarch -R build/tsan/tov_tests --jobs=$(JOBS) $(TEST_FLAGS)

# The sweep of failed starts is long, and learns nothing from another byte order.
test-mips:
	@scripts/install-packages target
	@$(call build,target,tov_tests)
	qemu-mips build/target/tov_tests --jobs=$(JOBS) --gtest_filter='$(FILTER)-StartFault.*'

# A guest has one processor, so the tests are shared out over several guests.
test-system: modules
	@$(call build,target,tov_system_tests tour)
	$(RUN_TARGET) build/target/tour >/dev/null
	seq 0 $$(($(JOBS) - 1)) | TIMEOUT=900 SHOW_STACK=1 xargs -P $(JOBS) -I% \
		env $(RUN_TARGET) --no-load build/target/tov_system_tests --shard=%/$(JOBS) $(TEST_FLAGS)

modules:
	@scripts/install-packages target
	@scripts/build-kernel >/dev/null
	@cmake --preset target -DTOV_POE_FIRMWARE='$(abspath $(POE_FIRMWARE))' >/dev/null
	@$(call build,target,tov_modules)

# The guest runs without slab and lock debugging, whose stack traces would be most of what is measured. It runs
# twice: on the host's time, and with the emulator counting instructions, where a TLB refill costs what the
# refill handler executes rather than what emulating it costs.
GUEST_BENCH = KERNEL_ARGS="slub_debug=- lockdep.prove_locking=0" $(RUN_TARGET) build/target/tov_bench

bench: modules
	@scripts/install-packages host bench
	@$(call build,bench,tov_bench)
	@$(call build,target,tov_bench)
	build/bench/tov_bench
	$(GUEST_BENCH)
	QEMU_ARGS="-icount shift=0" $(GUEST_BENCH) --instructions
	mips-linux-gnu-size build/target/modules/tov.ko

# New inputs gather in build/fuzz/<target>; tests/fuzz/corpus has the ones that the tests replay.
fuzz:
	@scripts/install-packages host clang
	@$(call build,fuzz,tov_fuzz)
	ls tests/fuzz/corpus | xargs -P $(JOBS) -I% sh -c 'mkdir -p build/fuzz/% && TARGET=% CHIP=$(CHIP) setarch -R \
		build/fuzz/tov_fuzz -max_total_time=$(SECONDS) -max_len=1024 -artifact_prefix=build/fuzz/%- \
		build/fuzz/% tests/fuzz/corpus/%'

SOURCES = git ls-files -z '*.c' '*.cpp' '*.h'

format:
	@scripts/install-packages clang
	$(SOURCES) | xargs -0 clang-format -i

format-check:
	@scripts/install-packages clang
	$(SOURCES) | xargs -0 -P $(JOBS) -n 50 clang-format --dry-run --Werror

# The static checks, and the rule that the driver sees neither the kernel's headers nor the simulator.
lint:
	@scripts/install-packages clang
	! git grep -nE '#include *[<"](linux|sim|tests|os/host|os/linux)/' -- plat include siblings
	! git grep -nE '#include *"plat/' -- sim os include siblings
	! git grep -nE '#include *"' -- include
	git ls-files -z 'plat/*.cpp' | xargs -0 -P $(JOBS) -I% clang-tidy --quiet % -- -std=c++20 -w -fno-caret-diagnostics -I. -Iinclude

clean:
	rm -rf build
