#include "plat/common/sys_def.h"

#include <algorithm>

#include "os/proc.h"
#include "plat/common/sys_features.h"
#include "plat/common/sys_memory.h"
#include "siblings/board_conf.h"
#include "siblings/defdb.h"

namespace {

sys_dev_info_t dev_info;
u32 dev_num = 1;
u32 user_port_num;
u32 cpu_port;

constexpr u32 models_without_thermal_poe[] = {0, 3, 5, 8, 11, 14};

struct capacity_t {
    const char *name;
    u64 (*read)();
};

constexpr capacity_t capacities[] = {
#define SYS_CAPACITY(type, name) {#name, []() -> u64 { return dev_info.name; }},
#include <tov/capacity.def>
};

} // namespace

sys_err_t sys_dev_init()
{
    memset(&dev_info, 0, sizeof(dev_info));
    SYS_ERR_CHK(kel_sys_devInfo_get(SYS_UNIT, &dev_info));
    return SYS_ERR_OK;
}

const sys_dev_info_t *sys_dev_info_ret(u32 unit)
{
    return unit == SYS_UNIT ? &dev_info : nullptr;
}

u32 sys_dev_num_ret()
{
    return dev_num;
}

u32 sys_dev_chipFamilyId_ret(u32 unit)
{
    return unit == SYS_UNIT ? dev_info.familyId : 0;
}

sys_err_t sys_user_port_num_set(u32 unit, u32 count)
{
    SYS_PARAM_CHK(unit != SYS_UNIT, SYS_ERR_DEV_ID);
    SYS_PARAM_CHK(count > SYS_MAX_CHIP_PORTS, SYS_ERR_OUT_OF_RANGE);

    user_port_num = count;
    return SYS_ERR_OK;
}

u32 sys_user_port_num_ret(u32 unit)
{
    return unit == SYS_UNIT ? user_port_num : 0;
}

u32 sys_trunk_num_ret()
{
    // No table of the module has room for more.
    return std::min(defdb_val_ret(DEFDB_TRUNK_MAX), SYS_MAX_TRUNKS);
}

u32 sys_front_port_num_ret()
{
    return dev_num ? user_port_num : 0;
}

u32 sys_logic_port_num_ret()
{
    return sys_front_port_num_ret() + sys_trunk_num_ret();
}

u32 sys_cpu_port_ret(u32 unit)
{
    return unit == SYS_UNIT ? cpu_port : 0;
}

u32 sys_combo_port_num_ret(u32 unit)
{
    return sys_board_portNum_ret(unit, BOARD_PORTS_COMBO);
}

sys_err_t sys_port_num_init()
{
    constexpr board_port_kind_t kind_of_media[] = {BOARD_PORTS_COPPER, BOARD_PORTS_FIBER, BOARD_PORTS_COMBO};
    const board_conf_t *conf = nullptr;
    u32 counts[BOARD_PORTS_KIND_END] = {};
    u32 total = 0;

    SYS_ERR_CHK(board_conf_get(&conf));
    if (!conf || !conf->ports)
        return SYS_ERR_FAILED;

    for (const board_conf_port_t *row = conf->ports; row->unit != BOARD_PORT_END; row++, total++) {
        SYS_PARAM_CHK(row->unit != SYS_UNIT, SYS_ERR_DEV_ID);
        counts[kind_of_media[row->kind()]]++;
    }

    sys_buffer<sys_dev_info_t> info(SYS_COMP_PORT);
    if (!info)
        return SYS_ERR_NO_MEMORY;

    if (total > 0) {
        SYS_ERR_HDL(kel_sys_devInfo_get(SYS_UNIT, info.get()));
        SYS_ERR_HDL(sys_user_port_num_set(SYS_UNIT, total));
        cpu_port = info->cpuPort;
        counts[BOARD_PORTS_ALL] = total + 1;
    }
    for (u32 kind = 0; kind < BOARD_PORTS_KIND_END; kind++)
        SYS_ERR_HDL(sys_board_portNum_set(SYS_UNIT, kind, counts[kind]));

    dev_num = total > 0 ? 1 : 0;
    return SYS_ERR_OK;
}

int sys_dev_proc_dump(seq_file *file)
{
    for (u32 unit = 0; unit < dev_num; unit++) {
        os_seq_printf(file, "Capacity:\n");
        os_seq_printf(file, " Dev #%u\n", unit);
        for (const capacity_t &capacity : capacities)
            os_seq_printf(file, "  %-50s\t: %llu\n", capacity.name, capacity.read());
    }
    return 0;
}

u32 sys_support_check_ret(u32 feature)
{
    return feature == SYS_SUPPORT_THERMAL_POE &&
           std::ranges::count(models_without_thermal_poe, sys_boardModelId_ret()) == 0;
}
