// What the sources of the PD69100/PD69200 driver share.
#pragma once

#include "plat/linux/board/poe/pd69100/pd69100_cmd.h"

enum pd69100_ctrlCode_t : u32 {
    PD69100_CTRL_NORMAL,
    PD69100_CTRL_ERROR,
    PD69100_CTRL_MEMORY_ERROR,
    PD69100_CTRL_DOWNLOAD_REQUIRED,
    PD69100_CTRL_INTERNAL_ERROR,
};

enum pd69100_deviceCode_t : u32 {
    PD69100_DEVICE_ABSENT,
    PD69100_DEVICE_NORMAL,
    PD69100_DEVICE_DETECTION_FAILED,
    PD69100_DEVICE_ERROR, // this and the next four are the device's errors 1 to 5
    PD69100_DEVICE_ALL_RESET,
    PD69100_DEVICE_RESET,
    PD69100_DEVICE_BUS_ERROR,
    PD69100_DEVICE_BAD_CONFIGURATION,
    PD69100_DEVICE_OTHER_FAULT,
};

// The power limit of each class in mW. Written only during the start.
extern u32 g_pd69100_classPower[POE_CLASSES];

// ---- The controller as a whole

sys_err_t poe_pd69100_power_get(poe_power_t *power);
// Gives the bank that `supply` describes a new budget.
sys_err_t pd69100_budget_set(const pd69100_supply_t &supply, u32 milliwatts);
// Reads the budget back for the debug log.
sys_err_t pd69100_budget_log();

// ---- Ports

// The argument checks of every per-port operation. A front port without PoE fails the whole mask.
sys_err_t pd69100_ports_check(const sys_logic_portmask_t &ports, const void *elements);

// Runs `action(lport, its element)` for each PoE port of the mask, up to the first failure.
template <typename Element, typename Action>
sys_err_t pd69100_ports_apply(const sys_logic_portmask_t &ports, Element *elements, Action action)
{
    if (sys_err_t err = pd69100_ports_check(ports, elements))
        return err;

    for (u32 lport : poe_ports(ports))
        SYS_ERR_CHK(action(lport, elements[lport]));
    return SYS_ERR_OK;
}

// Sends a request about each PoE port of the mask, and has `decode(reply, the port's element)` take the answer.
template <typename Element, typename Decode>
sys_err_t pd69100_ports_read(pd69100_request_t id, const sys_logic_portmask_t &ports, Element *elements, Decode decode)
{
    return pd69100_ports_apply(ports, elements, [&](u32 lport, Element &element) {
        pd69100_msg_t reply;
        sys_err_t err = pd69100_cmd_get(id, &reply, {lport});

        return err ? err : decode(reply, element);
    });
}

sys_err_t poe_pd69100_portAdminEnable_set(sys_logic_portmask_t ports, const u32 *enables);
sys_err_t poe_pd69100_portAdminEnable_get(sys_logic_portmask_t ports, u32 *enables);
sys_err_t poe_pd69100_portPriority_set(sys_logic_portmask_t ports, const u32 *priorities);
sys_err_t poe_pd69100_portPriority_get(sys_logic_portmask_t ports, u32 *priorities);
sys_err_t poe_pd69100_portPowerLimit_set(sys_logic_portmask_t ports, const u32 *limits);
sys_err_t poe_pd69100_portPowerLimit_get(sys_logic_portmask_t ports, u32 *limits);
sys_err_t poe_pd69100_portPower_get(sys_logic_portmask_t ports, poe_portPower_t *power);
sys_err_t poe_pd69100_portStatus_get(sys_logic_portmask_t ports, poe_portStatus_t *status);
sys_err_t poe_pd69100_portStats_get(sys_logic_portmask_t ports, poe_portStats_t *stats);
sys_err_t poe_pd69100_portL2Data_set(sys_logic_portmask_t ports, poe_l2Data_t *requests);
sys_err_t poe_pd69100_portL2Data_get(sys_logic_portmask_t ports, poe_l2Data_t *data);

// ---- The events thread

// Comes before anything that can fail, since a monitor registers even with a controller that did not start.
sys_err_t pd69100_ctrl_lock_create();
sys_err_t pd69100_ctrl_init();
// Returns once the thread has ended.
sys_err_t pd69100_ctrl_exit();
// The callback is told every port's state before this returns. It must not call back into the events code.
sys_err_t pd69100_portEventMon_register(poe_portEventMon_cb_t callback);
// Takes what the thread has counted since the last call.
sys_err_t pd69100_portStats_get(u32 lport, poe_portStats_t *stats);

// ---- Status codes

poe_portState_t pd69100_portState_ret(u32 code);
const char *pd69100_asicStatusStr_ret(u32 type, u32 code);

// ---- Debugging

enum pd69100_extMask_t : u32 {
    PD69100_EXT_MASK_OVER_SYSTEM_POWER, // raises the budget by 10 W
    PD69100_EXT_MASK_END,
};

sys_err_t pd69100_dbg_raw_set(u8 *request, u32 *requestLength, u8 *reply, u32 *replyLength);
sys_err_t pd69100_dbg_boardStatus_get(u32 type, u32 code, poe_dbgBoardStatus_t *status);
sys_err_t pd69100_dbg_extMask_set(u32 mask, u32 value);
