// The simulated switch as it leaves the factory. Host tests may change it before they load the driver.
#pragma once

#include <span>

#include <tov/device.h>

#include "siblings/board_conf.h"
#include "siblings/defdb.h"
#include "siblings/qoncore/hwp.h"

enum sim_board_id : u32 {
    SIM_BOARD_REFERENCE, // chip port = logical port; CPU port 28
    SIM_BOARD_OFFSET,    // logical 0-23 on chip ports 8-31, 24-27 on 48-51; CPU port 52; X2A, X2B and X3B only
    SIM_BOARD_END,
};

enum sim_family_t : u32 {
    SIM_FAMILY_VARDO = 1,
    SIM_FAMILY_SELKO,
    SIM_FAMILY_BRUNA,
};

// Logical ports 0-23 are GE copper with PoE, 24-25 combo GE, 26-27 10G fiber.
inline constexpr u32 SIM_COPPER_PORTS = 24;
inline constexpr u32 SIM_COMBO_PORTS = 2;
inline constexpr u32 SIM_FRONT_PORTS = 28;

struct sim_board_t {
    hwp_unit_t chip;
    sys_dev_info_t device;
    sys_mac_t mac;
    u32 modelId;
    u32 defaults[DEFDB_KEY_END];
    board_conf_t conf;

    // Set by sim_board_ports_set.
    board_conf_port_t ports[SYS_MAX_CHIP_PORTS + 2];
    sys_physic_portmask_t frontPorts;

    sim_family_t family() const { return sim_family_t(device.familyId); }
    bool is_jut() const { return family() == SIM_FAMILY_BRUNA; }
    bool is_vardo() const { return family() == SIM_FAMILY_VARDO; }
    bool is_selko() const { return family() == SIM_FAMILY_SELKO; }
};

extern sim_board_t sim_board;

// False for a model that does not exist, or not on that board.
bool sim_board_select(const char *chip, u32 board);

// Replaces the port table, without its end row, and the chip's port masks with it.
void sim_board_ports_set(std::span<const board_conf_port_t> rows, u32 cpuPort);
