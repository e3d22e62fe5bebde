// The chip's ports and their PHYs. The link partners agree to whatever a port advertises.
#pragma once

#include <tov/port.h>

#include "siblings/qon/port.h"
#include "sim/sim_sdk.h"

inline constexpr kel_port_phyAbility_t SIM_PHY_ABILITY_AT_RESET =
    KEL_PORT_ABILITY_10_HALF | KEL_PORT_ABILITY_10_FULL | KEL_PORT_ABILITY_100_HALF | KEL_PORT_ABILITY_100_FULL |
    KEL_PORT_ABILITY_1000_FULL;

struct sim_forced_mode_t {
    u32 speed;
    u32 duplex;
    u32 flowCtrl;

    bool operator==(const sim_forced_mode_t &) const = default;
};

struct sim_port_t {
    template <typename T> using setting = sim_setting<T, sim_front_port_key>;
    static constexpr sim_limits ON_AT_RESET{.max = 1, .reset = 1};
    static constexpr u32 PHY_STATUS_AT_RESET = 0x7909; // 10 and 100 Mb/s, extended status, negotiation

    setting<u32> enable{ON_AT_RESET};
    setting<u32> rxEnable{ON_AT_RESET};
    setting<u32> txEnable{ON_AT_RESET};
    setting<u32> fiberRxEnable{ON_AT_RESET};
    setting<u32> backpressure{SIM_ON_OFF};
    setting<sys_physic_portmask_t> isolation; // empty until it is written
    setting<u32> congestSeconds;
    sim_setting<qon_flowctrl_thresh_t> congestThreshold;

    setting<u32> autoNego{ON_AT_RESET};
    setting<u32> ability{{.reset = SIM_PHY_ABILITY_AT_RESET}};
    setting<sim_forced_mode_t> forced;
    setting<u32> phyStatus{{.reset = PHY_STATUS_AT_RESET}};
    setting<u32> comboMedia{{.max = QON_PORT_MEDIA_FIBER_AUTO}};
    setting<u32> fiberMedia{{.max = QON_PORT_FIBER_AUTO}};
    setting<u32> media10g;
};

extern sim_port_t sim_port;

// For tests that cannot look into the chip.
extern "C" u32 sim_port_enabled_ret(u32 port);
