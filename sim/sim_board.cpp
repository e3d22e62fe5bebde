// The six chip models and the two boards; the stand-ins of board_conf and defdb.
#include "sim/sim_board.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "sim/sim_sdk.h"

// Turns a chip name and a board number into the description that the rest of the simulator and the
// driver read. sim_board_select checks the pair, fills in the capacities of the chip and builds
// one row per front port; sim_board_ports_set then derives the port masks and the terminated port
// list from those rows. The getters below only read the result, so selection has to come first.
sim_board_t sim_board;

namespace {

struct model_t {
    const char *name;
    kel_chip_id_t id;
    sim_family_t family;
    u32 aclBlocks;
    bool wide; // has ports enough for SIM_BOARD_OFFSET
};

constexpr model_t models[] = {
    {"X1A", KEL_CHIP_ID_X1A, SIM_FAMILY_VARDO, 10, false}, {"X1B", KEL_CHIP_ID_X1B, SIM_FAMILY_VARDO, 10, false},
    {"X2A", KEL_CHIP_ID_X2A, SIM_FAMILY_SELKO, 20, true},  {"X2B", KEL_CHIP_ID_X2B, SIM_FAMILY_SELKO, 20, true},
    {"X3A", KEL_CHIP_ID_X3A, SIM_FAMILY_BRUNA, 16, false}, {"X3B", KEL_CHIP_ID_X3B, SIM_FAMILY_BRUNA, 32, true},
};

// Chip port numbers. Copper ports and uplinks each follow on from their first port.
struct wiring_t {
    u32 firstCopperPort;
    u32 firstUplinkPort;
    u32 cpuPort;
};

// Indexed by board number. On the second board the copper ports start at chip port 8, so logical
// and chip port numbers differ there.
constexpr wiring_t wirings[SIM_BOARD_END] = {{0, 24, 28}, {8, 48, 52}};

constexpr hwp_profile_t profile = {.unit = 0};

u32 port_counts[BOARD_PORTS_KIND_END];

// Most limits follow from the family; the number of ACL blocks comes from the model, as two BRUNA
// chips differ in it.
void set_capacities(sys_dev_info_t &chip, const model_t &model)
{
    bool vardo = model.family == SIM_FAMILY_VARDO, bruna = model.family == SIM_FAMILY_BRUNA;

    chip.chipId = model.id;
    chip.familyId = model.family;
    chip.max_num_of_mirror = 4;
    chip.max_num_of_trunk = 8;
    chip.max_num_of_trunkMember = 8;
    chip.max_num_of_msti = 16;
    chip.max_num_of_metering = vardo ? 64 : 512;
    chip.max_num_of_meter_block = vardo ? 1 : 16;
    chip.max_num_of_pie_block = model.aclBlocks;
    chip.max_num_of_pie_blockSize = 128;
    // For BRUNA there is one counter for each entry of each block: 16 blocks of 128 give 2048, and
    // 32 give 4096.
    chip.max_num_of_pie_counter = vardo ? 256 : bruna ? model.aclBlocks * 128 : 2048;
    chip.max_num_of_pie_template = 10;
    // User templates are the upper half of the ten, 5 to 9.
    chip.pie_user_template_id_min = 5;
    chip.pie_user_template_id_max = 9;
    chip.max_num_of_pie_block_templateSelector = vardo ? 3 : 2;
    chip.max_num_of_pie_template_field = 16;
    // BRUNA has one common set of 16 range checks and reports none of the separate kinds; the
    // other families do the reverse.
    chip.max_num_of_range_check_vid = bruna ? 0 : 16;
    chip.max_num_of_range_check_l4Port = bruna ? 0 : 8;
    chip.max_num_of_range_check = bruna ? 16 : 0;
    chip.l2_learn_limit_cnt_max = 16384;
    chip.l2_learn_limit_cnt_wo_cam_max = 16384;
    // Lies above the largest limit of 16384, so it cannot be confused with a real one.
    chip.l2_learn_limit_cnt_disable = 0x7FFF;
    chip.max_num_of_mcast_group_nexthop = bruna ? 512 : 0;
    chip.max_num_of_queue = 8;
    chip.max_num_of_cpuQueue = bruna ? 32 : 8;
    chip.max_num_of_cvlan_tpid = 4;
    chip.max_num_of_svlan_tpid = 4;
    chip.max_num_of_evlan_tpid = 1;
    chip.max_num_of_vlan_prof = 2;
    // The largest value of a 42-bit byte counter; packets are counted in 36 bits.
    chip.byte_cntr_th_max = (1ull << 42) - 1;
    chip.pkt_cntr_th_max = (1ull << 36) - 1;
    chip.max_frame_len = 10000;
}

// Logical ports run copper first, then combo, then 10G, and user ports count from 1. On the second
// board logical port 0 is user port 1 on chip port 8, and the first uplink is on chip port 48.
board_conf_port_t port_row(u32 lport, const wiring_t &wiring)
{
    board_conf_port_t row{.userPort = lport + 1};

    if (lport < SIM_COPPER_PORTS) {
        row.type = SYS_PORT_TYPE_GE;
        row.chipPort = wiring.firstCopperPort + lport;
        row.flags = BOARD_PORT_FLAG_POE;
    } else {
        bool combo = lport < SIM_COPPER_PORTS + SIM_COMBO_PORTS;
        row.type = combo ? SYS_PORT_TYPE_COMBO_GE : SYS_PORT_TYPE_10G;
        // The sum is formed before the subtraction, so the unsigned value does not wrap.
        row.chipPort = wiring.firstUplinkPort + lport - SIM_COPPER_PORTS;
        row.media = combo ? SYS_PORT_MEDIA_COPPER : SYS_PORT_MEDIA_FIBER;
    }
    return row;
}

} // namespace

const hwp_profile_t *hwp_myHwProfile = &profile;
// Points into sim_board itself, so selecting a chip must fill that object in place.
const hwp_unit_t *unitMapStruct[SYS_UNITS] = {&sim_board.chip};

bool sim_board_select(const char *chip, u32 board)
{
    // The name must match exactly, including upper and lower case.
    const model_t *model = std::ranges::find_if(models, [&](const model_t &m) { return strcmp(m.name, chip) == 0; });
    board_conf_port_t rows[SIM_FRONT_PORTS];

    // The test for the end comes first, because there is no model to read there. Nothing in
    // sim_board has changed yet when a pair is refused.
    if (model == std::end(models) || board >= SIM_BOARD_END || (board == SIM_BOARD_OFFSET && !model->wide))
        return false;

    sim_board.chip.chipId = model->id;
    set_capacities(sim_board.device, *model);
    sim_board.mac = {{0x02, 0x00, 0x00, 0xAA, 0x00, 0x00}};
    sim_board.modelId = 6;
    sim_board.defaults[DEFDB_VLAN_MAX] = 256;
    sim_board.defaults[DEFDB_MCAST_GROUP_MAX] = 256;
    sim_board.defaults[DEFDB_BURST_MIN] = 128;
    sim_board.defaults[DEFDB_BURST_MAX] = 65535;
    sim_board.defaults[DEFDB_TRUNK_MAX] = 8;

    for (u32 lport = 0; lport < SIM_FRONT_PORTS; lport++)
        rows[lport] = port_row(lport, wirings[board]);
    sim_board_ports_set(rows, wirings[board].cpuPort);
    return true;
}

// Replaces the whole port layout. The rows and the one terminating row must fit into
// sim_board.ports.
void sim_board_ports_set(std::span<const board_conf_port_t> rows, u32 cpuPort)
{
    // Cleared first, since the loop only adds front ports and would otherwise keep those of an
    // earlier layout.
    sim_board.frontPorts = sim_board.device.comboPorts = {};
    for (const board_conf_port_t &row : rows) {
        sim_board.frontPorts.set(row.chipPort);
        sim_board.device.comboPorts.set(row.chipPort, row.is_combo());
    }
    sim_board.device.scanPorts = sim_board.frontPorts;
    sim_board.device.cpuPort = cpuPort;

    *std::ranges::copy(rows, sim_board.ports).out = {.userPort = BOARD_PORT_END, .unit = BOARD_PORT_END};
    // The configuration refers to the array, so it sees the new rows without another copy.
    sim_board.conf.ports = sim_board.ports;
}

u32 defdb_val_ret(u32 key)
{
    // An unknown key reads as 0, as does one that sim_board_select leaves unset.
    return key < DEFDB_KEY_END ? sim_board.defaults[key] : 0;
}

sys_err_t board_conf_get(const board_conf_t **conf)
{
    if (sys_err_t fault = sim_enter())
        return fault;

    *conf = &sim_board.conf;
    return SYS_ERR_OK;
}

u32 sys_boardModelId_ret()
{
    return sim_board.modelId;
}

sys_err_t sys_board_portNum_set(u32 unit, u32 kind, u32 count)
{
    // An injected fault takes precedence over the check of the arguments, and leaves the stored
    // count as it was.
    if (sys_err_t fault = sim_enter())
        return fault;
    if (unit >= SYS_UNITS || kind >= BOARD_PORTS_KIND_END)
        return SYS_ERR_INPUT;

    port_counts[kind] = count;
    return SYS_ERR_OK;
}

u32 sys_board_portNum_ret(u32 unit, u32 kind)
{
    // Bad arguments give 0, which cannot be told from a count that has not been set.
    return unit < SYS_UNITS && kind < BOARD_PORTS_KIND_END ? port_counts[kind] : 0;
}

qon_err_t drv_swcore_CPU_freq_get(u32 unit, u32 *frequency)
{
    constexpr u32 CPU_MHZ = 700;

    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(frequency == nullptr, QON_ERR_NULL_POINTER);
    *frequency = CPU_MHZ;
    return QON_ERR_OK;
}
