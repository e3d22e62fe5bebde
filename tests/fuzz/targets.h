// The fuzz targets. Each turns bytes into steps against the loaded driver, whose state carries over to the next input.
#pragma once

#include <span>
#include <string_view>

#include <tov/types.h>

struct FuzzTarget {
    std::string_view name;
    void (*prepare)();
    void (*run)(std::span<const u8> input);
};

extern const FuzzTarget FUZZ_TARGETS[3];
