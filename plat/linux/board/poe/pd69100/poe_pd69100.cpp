// The controller's start, its global settings and the driver's table of operations.
#include <span>

#include "plat/linux/board/poe/drv/board_poe.h"
#include "plat/linux/board/poe/drv/poe_smi.h"
#include "plat/linux/board/poe/pd69100/pd69100.h"
#include "plat/linux/board/poe/pd69100/pd69200_fw.h"

u32 g_pd69100_classPower[POE_CLASSES] = {30000, 4000, 7000, 15400, 30000};

namespace {

constexpr u32 FACTORY_DEFAULT_US = 3500000;
constexpr u32 BANK_OPTION = 2;
constexpr u32 BANK_SOURCE = 1;
constexpr u32 MAX_DEVICES = 8;

// ---- Masks and limit modes

struct pd69100_maskValue_t {
    pd69100_mask_t mask;
    u8 value;
};

constexpr pd69100_maskValue_t start_masks[] = {{PD69100_MASK_00, 0}, {PD69100_MASK_0C, 0}, {PD69100_MASK_29, 0}};
constexpr pd69100_maskValue_t class_masks[] = {
    {PD69100_MASK_38, 1}, {PD69100_MASK_39, 1}, {PD69100_MASK_L2_ALLOCATION, 1}, {PD69100_MASK_2F, 0}};
constexpr pd69100_maskValue_t port_masks[] = {
    {PD69100_MASK_38, 0}, {PD69100_MASK_39, 0}, {PD69100_MASK_L2_ALLOCATION, 0}};

struct pd69100_mode_t {
    poe_limitMode_t mode;
    const char *name;
    pd69100_limitMode_t bytes;
    std::span<const pd69100_maskValue_t> masks;
};

constexpr pd69100_mode_t limit_modes[] = {
    {POE_LIMIT_CLASS, "CLASS", {4, 1, 0}, class_masks},
    {POE_LIMIT_PORT, "PORT", {0, 0, 0}, port_masks},
};

sys_err_t _pd69100_masks_set(std::span<const pd69100_maskValue_t> masks)
{
    for (auto [mask, value] : masks)
        SYS_ERR_CHK(pd69100_cmd_set(PD69100_SET_MASK, {mask, value}));
    return SYS_ERR_OK;
}

sys_err_t poe_pd69100_limitMode_set(u32 mode)
{
    SYS_PARAM_CHK(mode >= POE_LIMIT_END, SYS_ERR_OUT_OF_RANGE);

    for (const pd69100_mode_t &known : limit_modes) {
        if (known.mode != mode)
            continue;

        SYS_ERR_CHK(pd69100_cmd_set(PD69100_SET_LIMIT_MODE, {known.bytes[0], known.bytes[1], known.bytes[2]}));
        if (sys_err_t err = _pd69100_masks_set(known.masks))
            return err;
        POE_DBG(SYS_DBG_INFO, "PoE operation mode is switched to %s limit mode\n", known.name);
        return SYS_ERR_OK;
    }
    return SYS_ERR_FAILED;
}

sys_err_t poe_pd69100_limitMode_get(u32 *mode)
{
    pd69100_msg_t reply;

    SYS_NULL_CHK(mode);
    SYS_ERR_CHK(pd69100_cmd_get(PD69100_GET_LIMIT_MODE, &reply));

    for (const pd69100_mode_t &known : limit_modes) {
        if (known.bytes == reply.limitMode) {
            *mode = known.mode;
            return SYS_ERR_OK;
        }
    }
    return SYS_ERR_CHIP_NOT_SUPPORTED;
}

sys_err_t poe_pd69100_legacyEnable_set(u32 enable)
{
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);

    SYS_ERR_CHK(pd69100_cmd_set(PD69100_SET_MASK, {PD69100_MASK_LEGACY, enable}));
    if (enable)
        SYS_ERR_CHK(pd69100_cmd_set(PD69100_SET_MASK, {PD69100_MASK_LEGACY_EXTRA, SYS_ENABLED}));
    return SYS_ERR_OK;
}

sys_err_t poe_pd69100_legacyEnable_get(u32 *enable)
{
    pd69100_msg_t reply;

    SYS_ERR_CHK(pd69100_cmd_get(PD69100_GET_MASK, &reply, {PD69100_MASK_LEGACY}));
    *enable = reply.maskValue != 0;
    return SYS_ERR_OK;
}

// ---- Health

constexpr pd69100_ctrlCode_t _pd69100_ctrlCode_ret(const pd69100_system_t &system)
{
    if (system.controller & system.CONTROLLER_ERROR)
        return PD69100_CTRL_ERROR;
    if (system.controller & system.DOWNLOAD_REQUIRED)
        return PD69100_CTRL_DOWNLOAD_REQUIRED;
    if (system.memory & system.MEMORY_ERROR)
        return PD69100_CTRL_MEMORY_ERROR;
    return system.internalError ? PD69100_CTRL_INTERNAL_ERROR : PD69100_CTRL_NORMAL;
}

// By pd69100_ctrlCode_t.
constexpr poe_ctrlState_t ctrl_states[] = {POE_CTRL_NORMAL, POE_CTRL_HARDWARE_ERROR, POE_CTRL_HARDWARE_ERROR,
                                           POE_CTRL_DOWNLOAD_REQUIRED, POE_CTRL_INTERNAL_ERROR};

constexpr u32 _pd69100_deviceCode_ret(const pd69100_device_t &device)
{
    constexpr u8 DETECTED = 1, FIRST_ERROR = 1, LAST_ERROR = 5;

    if (device.detection > DETECTED)
        return PD69100_DEVICE_DETECTION_FAILED;
    if (device.detection != DETECTED || device.identity == 0)
        return PD69100_DEVICE_ABSENT;
    if (device.error >= FIRST_ERROR && device.error <= LAST_ERROR)
        return PD69100_DEVICE_ERROR + (device.error - FIRST_ERROR);
    return PD69100_DEVICE_NORMAL;
}

// The record has no sign, so a temperature below zero is given by its magnitude.
constexpr u32 _pd69100_temperature_ret(u8 reading)
{
    constexpr u8 FIRST_NEGATIVE = 206;

    return reading < FIRST_NEGATIVE ? reading : u8(-reading);
}

sys_err_t poe_pd69100_status_get(poe_status_t *status)
{
    pd69100_msg_t reply;

    *status = {};
    SYS_ERR_CHK(pd69100_cmd_get(PD69100_GET_SYSTEM, &reply));
    status->controllerCode = _pd69100_ctrlCode_ret(reply.system);
    status->state = ctrl_states[status->controllerCode];

    for (u32 device = 0; device < MAX_DEVICES; device++) {
        SYS_ERR_CHK(pd69100_cmd_get(PD69100_GET_DEVICE, &reply, {device}));
        u32 code = _pd69100_deviceCode_ret(reply.device);
        if (code == PD69100_DEVICE_ABSENT)
            break;

        status->deviceCount++;
        status->deviceCode[device] = code;
        status->temperature[device] = _pd69100_temperature_ret(reply.device.temperature);
        if (code != PD69100_DEVICE_NORMAL)
            status->state = POE_CTRL_DEVICE_FAULT;
    }
    status->valid = true;

    SYS_ERR_CHK(pd69100_cmd_get(PD69100_GET_VERSION, &reply));
    status->major = reply.version.major();
    status->minor = reply.version.minor();
    return SYS_ERR_OK;
}

// ---- Start

// Brings the controller to where it is healthy, has its factory settings and runs the right firmware.
sys_err_t _pd69100_firmware_init(poe_fwResult_t *fwResult)
{
    pd69100_msg_t reply;
    const pd69100_system_t &system = reply.system;

    SYS_ERR_CHK(pd69100_cmd_get(PD69100_GET_SYSTEM, &reply));
    if (system.controller & system.CONTROLLER_ERROR)
        return SYS_ERR_FAILED;

    if ((system.controller & system.DOWNLOAD_REQUIRED) && pd69200_fw_download(true) != PD69200_FW_PROGRAMMED) {
        POE_DBG(SYS_DBG_INFO, "POE Firmware upgrade failed.\n");
        *fwResult = POE_FW_FAILED;
        return SYS_ERR_FAILED;
    }
    if (system.internalError)
        return SYS_ERR_FAILED;

    if (system.settings != system.FACTORY_SETTINGS) {
        SYS_ERR_CHK(pd69100_cmd_set(PD69100_SET_FACTORY_DEFAULT));
        osapi_time_usleep(FACTORY_DEFAULT_US);
        POE_DBG(SYS_DBG_INFO, "Set controller to factory default\n");
    }

    pd69200_fw_result_t result = pd69200_fw_download(false);
    if (result == PD69200_FW_FAILED || result == PD69200_FW_CONTROLLER_ERROR) {
        POE_DBG(SYS_DBG_INFO, "POE Firmware upgrade failed. Ret: %d\n", result);
        *fwResult = POE_FW_FAILED;
        return SYS_ERR_FAILED;
    }
    *fwResult = result == PD69200_FW_NOTHING_DONE ? POE_FW_UNCHANGED : POE_FW_UPDATED;
    return SYS_ERR_OK;
}

sys_err_t _pd69100_classPower_init(u32 pdClass)
{
    u32 &power = g_pd69100_classPower[pdClass];
    u32 boardLimit;

    SYS_ERR_CHK(board_poe_classLimit_get(pdClass, &boardLimit));
    if (boardLimit != 0)
        power = boardLimit;

    SYS_ERR_CHK(pd69100_cmd_set(PD69100_SET_CLASS_POWER, {pdClass, power / POE_MW_PER_DECIWATT}));
    POE_DBG(SYS_DBG_INFO, "PoE class %u power limit is set to %u mw\n", pdClass, power);
    return SYS_ERR_OK;
}

sys_err_t poe_pd69100_chip_init()
{
    pd69100_msg_t reply;
    u32 budget;

    SYS_ERR_CHK(_pd69100_masks_set(start_masks));
    for (u32 pdClass = 0; pdClass < POE_CLASSES; pdClass++)
        SYS_ERR_CHK(_pd69100_classPower_init(pdClass));

    SYS_ERR_CHK(pd69100_cmd_get(PD69100_GET_LIMIT_MODE, &reply));
    SYS_ERR_CHK(poe_pd69100_limitMode_set(POE_LIMIT_PORT));

    SYS_ERR_CHK(board_poe_power_get(&budget));
    SYS_ERR_CHK(pd69100_cmd_get(PD69100_GET_SUPPLY, &reply));
    SYS_ERR_CHK(pd69100_budget_set(reply.supply, budget));
    SYS_ERR_CHK(pd69100_cmd_set(PD69100_SET_BANK_SOURCE, {reply.supply.bank, BANK_SOURCE}));
    return pd69100_budget_log();
}

// Leaves every port disabled.
sys_err_t poe_pd69100_port_init()
{
    for (u32 lport : poe_ports()) {
        board_poe_portConf_t row{};

        SYS_ERR_CHK(board_poe_portConf_get(lport, &row));
        if (row.controllerPort == BOARD_POE_PORT_NONE)
            continue;

        SYS_ERR_CHK(pd69100_cmd_set(PD69100_SET_PORT_MAP, {lport, row.controllerPort}));
        POE_DBG(SYS_DBG_INFO, "Logic port %u is mapped to poe port %u\n", lport, row.controllerPort);
        SYS_ERR_CHK(pd69100_cmd_set(PD69100_SET_PORT_ENABLE, {lport, SYS_DISABLED, row.standard != 0}));
        POE_DBG(SYS_DBG_INFO, "Logic port %u is configured as %s mode\n", lport, row.standard ? "802.3at" : "802.3af");
    }
    SYS_ERR_CHK(pd69100_cmd_set(PD69100_SET_MAP_APPLY));
    return SYS_ERR_OK;
}

sys_err_t poe_pd69100_init(poe_fwResult_t *fwResult)
{
    SYS_ERR_CHK(pd69100_ctrl_lock_create());
    SYS_ERR_CHK(poe_smi_probe());
    SYS_ERR_CHK(poe_smi_init());
    if (sys_err_t err = _pd69100_firmware_init(fwResult))
        return err;

    SYS_ERR_CHK(poe_pd69100_chip_init());
    SYS_ERR_CHK(poe_pd69100_port_init());
    SYS_ERR_CHK(pd69100_ctrl_init());
    return SYS_ERR_OK;
}

} // namespace

sys_err_t poe_pd69100_power_get(poe_power_t *power)
{
    pd69100_msg_t reply;

    SYS_NULL_CHK(power);
    SYS_ERR_CHK(board_poe_power_get(&power->budget));

    SYS_ERR_CHK(pd69100_cmd_get(PD69100_GET_TOTAL_POWER, &reply));
    power->allocated = reply.total.allocated * POE_MW_PER_W;
    power->consumed = reply.total.consumed * POE_MW_PER_W;

    SYS_ERR_CHK(pd69100_cmd_get(PD69100_GET_SYSTEM, &reply));
    return SYS_ERR_OK;
}

sys_err_t pd69100_budget_set(const pd69100_supply_t &supply, u32 milliwatts)
{
    return pd69100_cmd_set(PD69100_SET_BUDGET, {supply.bank, milliwatts / POE_MW_PER_W, supply.parameter[0],
                                                supply.parameter[1], BANK_OPTION});
}

sys_err_t pd69100_budget_log()
{
    pd69100_msg_t reply;

    SYS_ERR_CHK(pd69100_cmd_get(PD69100_GET_SUPPLY, &reply));
    POE_DBG(SYS_DBG_INFO, "Power budget is set to %u mW, on the main power bank %u\n",
            reply.supply.budget * POE_MW_PER_W, reply.supply.bank);
    return SYS_ERR_OK;
}

constinit const poe_mapper_t _poe_pd69100_mapper = {
    .chipId = BOARD_POE_CHIP_PD69100,
    .init = poe_pd69100_init,
    .exit = pd69100_ctrl_exit,
    .limitMode_set = poe_pd69100_limitMode_set,
    .limitMode_get = poe_pd69100_limitMode_get,
    .legacyEnable_set = poe_pd69100_legacyEnable_set,
    .legacyEnable_get = poe_pd69100_legacyEnable_get,
    .power_get = poe_pd69100_power_get,
    .status_get = poe_pd69100_status_get,
    .portAdminEnable_set = poe_pd69100_portAdminEnable_set,
    .portAdminEnable_get = poe_pd69100_portAdminEnable_get,
    .portPriority_set = poe_pd69100_portPriority_set,
    .portPriority_get = poe_pd69100_portPriority_get,
    .portPowerLimit_set = poe_pd69100_portPowerLimit_set,
    .portPowerLimit_get = poe_pd69100_portPowerLimit_get,
    .portL2Data_set = poe_pd69100_portL2Data_set,
    .portL2Data_get = poe_pd69100_portL2Data_get,
    .portPower_get = poe_pd69100_portPower_get,
    .portStatus_get = poe_pd69100_portStatus_get,
    .portStats_get = poe_pd69100_portStats_get,
    .portEventMon_register = pd69100_portEventMon_register,
    .dbg_raw_set = pd69100_dbg_raw_set,
    .dbg_boardStatus_get = pd69100_dbg_boardStatus_get,
};
