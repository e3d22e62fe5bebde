// What a 10G port's cage can hold.
#pragma once

#include <tov/types.h>

enum board_fiber_media_t : u32 {
    BOARD_FIBER_MEDIA_NONE,
    BOARD_FIBER_MEDIA_10G,
    BOARD_FIBER_MEDIA_1G,
    BOARD_FIBER_MEDIA_100M,
    BOARD_FIBER_MEDIA_DAC_50CM,
    BOARD_FIBER_MEDIA_DAC_100CM,
    BOARD_FIBER_MEDIA_DAC_300CM,
    BOARD_FIBER_MEDIA_DAC_500CM,
    BOARD_FIBER_MEDIA_END,
};

enum board_fiber_mode_t : u32 {
    BOARD_FIBER_MODE_FORCE,
    BOARD_FIBER_MODE_DETECT, // every other mode forces the media
};

struct board_fiber_10gMediaCfg_t {
    u32 mode;
    u32 media;
};
