JOBS ?= $(shell nproc)
FILTER ?= *

build/%/build.ninja:
	cmake --preset $* >/dev/null

.PRECIOUS: build/%/build.ninja
.PHONY: check

check: build/host/build.ninja
	cmake --build build/host -j $(JOBS) --target tov_tests
	build/host/tov_tests --jobs=$(JOBS) --gtest_filter='$(FILTER)'
