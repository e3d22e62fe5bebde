// A row of the board's port table. The row's index is the logical port.
#pragma once

#include <tov/portmask.h>

inline constexpr u32 BOARD_PORT_END = 65535; // the unit of the row that ends the table
inline constexpr u32 BOARD_PORT_FLAG_POE = 1u << 0;

struct board_conf_port_t {
    u32 type; // sys_port_type_t
    u32 userPort;
    u32 unit;
    u32 chipPort;
    u32 media; // 0 copper, else fiber; for a combo port, what the chip is given at start
    u32 reserved[2];
    u32 flags;

    constexpr bool is_combo() const { return type == SYS_PORT_TYPE_COMBO_FE || type == SYS_PORT_TYPE_COMBO_GE; }

    constexpr sys_port_media_t kind() const
    {
        if (is_combo())
            return SYS_PORT_MEDIA_COMBO;
        return media ? SYS_PORT_MEDIA_FIBER : SYS_PORT_MEDIA_COPPER;
    }
};
static_assert(sizeof(board_conf_port_t) == 32);
