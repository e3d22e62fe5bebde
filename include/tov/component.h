// Component ids: they tag debug lines and tracked resources.
#pragma once

#include <tov/types.h>

// SYS_COMP_FIRST and SYS_COMP_LAST only bound the range.
enum sys_comp_t : u32 {
#define SYS_COMPONENT(constant, name, description) constant,
#include <tov/component.def>
};

inline constexpr u32 SYS_COMP_COUNT = SYS_COMP_LAST + 1;
inline constexpr u32 SYS_SUB_COMP_COUNT = 32;

constexpr bool sys_comp_is_real(u32 component)
{
    return component > SYS_COMP_FIRST && component < SYS_COMP_LAST;
}
