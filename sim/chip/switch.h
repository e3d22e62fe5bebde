// The chip's switch-wide settings.
#pragma once

#include "siblings/qon/switch.h"
#include "sim/sim_sdk.h"

struct sim_switch_t {
    using speed_class_key = sim_index_key<QON_SWITCH_SPEED_CLASSES>;
    static constexpr sim_limits FRAME_LENGTH{.min = 64, .max = 10000, .reset = 1522, .code = QON_ERR_OUT_OF_RANGE};

    sim_setting<u32> snapMode{{.max = QON_SNAP_MODE_ANY_OUI}};
    sim_setting<u32, speed_class_key> maxLength{FRAME_LENGTH};
    sim_setting<u32> tagCounts{SIM_ON_OFF};
    sim_setting<u32, sim_port_key, speed_class_key> portMaxLength{FRAME_LENGTH};
    sim_setting<u32, sim_port_key> portTagCounts{SIM_ON_OFF};
};

extern sim_switch_t sim_switch;
