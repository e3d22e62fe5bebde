// Commands of the settings that apply to the whole switch.
#pragma once

#include <tov/command.h>

enum : tov_cmd_t {
    TOV_SWITCH_MAXFRAMESIZE_SET = tov_cmd(TOV_GROUP_SWITCH, 1),
    TOV_SWITCH_MAXFRAMESIZE_GET = tov_cmd(TOV_GROUP_SWITCH, 65),
};

inline constexpr u32 KEL_SWITCH_FRAME_SIZE_MIN = 1518;
inline constexpr u32 KEL_SWITCH_FRAME_SIZE_MAX = 10000;

struct tov_switch_ioctl_t {
    u32 maxFrameSize;
};
static_assert(sizeof(tov_switch_ioctl_t) == 4);
