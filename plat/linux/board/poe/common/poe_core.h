// The PoE core, which forwards to the controller's driver and remembers the settings, and the control layer above it.
#pragma once

#include "plat/linux/board/poe/common/poe_mapper.h"

// ---- Core

// Always succeeds: the controller's own result shows in /proc/poe.
sys_err_t poe_chip_init(poe_fwResult_t *fwResult);
sys_err_t poe_chip_exit();

sys_err_t poe_enable_set(u32 enable);
sys_err_t poe_legacyEnable_set(u32 enable);
sys_err_t poe_limitMode_set(u32 mode);
sys_err_t poe_extParamEnable_set(u32 index, u32 enable);
sys_err_t poe_extParamEnable_get(u32 index, u32 *enable);
sys_err_t poe_power_get(poe_power_t *power);
sys_err_t poe_power_set(u32 power, u32 second);
sys_err_t poe_adminPower_set(u32 value);
sys_err_t poe_portReset_set(sys_logic_portmask_t ports);
// SYS_ERR_CHIP_NOT_SUPPORTED when the controller's driver reports no port events.
sys_err_t poe_portEventMon_register(poe_portEventMon_cb_t callback);

sys_err_t poe_portEnable_set(sys_logic_portmask_t ports, const u32 *enables);
sys_err_t poe_portEnable_get(sys_logic_portmask_t ports, u32 *enables);
sys_err_t poe_portPriority_set(sys_logic_portmask_t ports, const u32 *priorities);
sys_err_t poe_portLimitMode_set(sys_logic_portmask_t ports, const u32 *modes);
sys_err_t poe_portLimitMode_get(sys_logic_portmask_t ports, u32 *modes);
sys_err_t poe_portPowerLimit_set(sys_logic_portmask_t ports, const u32 *limits);
sys_err_t poe_portPowerMode_set(sys_logic_portmask_t ports, const u32 *modes);
sys_err_t poe_portPowerMode_get(sys_logic_portmask_t ports, u32 *modes);
sys_err_t poe_portDetectMode_set(sys_logic_portmask_t ports, const u32 *modes);
sys_err_t poe_portDetectMode_get(sys_logic_portmask_t ports, u32 *modes);
sys_err_t poe_portStatus_get(sys_logic_portmask_t ports, poe_portStatus_t *status);
sys_err_t poe_portStatusState_get(sys_logic_portmask_t ports, poe_portStatusState_t *status);
sys_err_t poe_portStats_get(sys_logic_portmask_t ports, poe_portStats_t *stats);

sys_err_t poe_boardPortConf_get(u32 lport, board_poe_portConf_t *row);
sys_err_t poe_boardClassLimit_get(u32 pdClass, u32 *limit);
sys_err_t poe_boardLedEnable_get(u32 index, u32 *mode);

sys_err_t poe_dbg_memory_access(u32 operation, u32 width, u32 address, u32 *data);
sys_err_t poe_dbg_boardStatus_get(u32 type, u32 code, poe_dbgBoardStatus_t *status);

// ---- Control layer

sys_err_t poe_ctrl_init(poe_fwResult_t fwResult);
// Returns once the layer's threads have ended.
sys_err_t poe_ctrl_exit();
// Takes back the observers and the LLDP operations.
void poe_ctrl_unregister();

// Percent of the budget; 0 switches the check off.
sys_err_t poe_threshold_set(u32 percent);
sys_err_t poe_threshold_get(u32 *percent);
sys_err_t poe_portAdminEnable_set(sys_logic_portmask_t ports, const u32 *enables);
// Leaves the elements of disabled ports as they are.
sys_err_t poe_portAdminEnable_get(sys_logic_portmask_t ports, u32 *enables);
sys_err_t poe_portAdminStats_get(sys_logic_portmask_t ports, poe_portStats_t *stats);
sys_err_t poe_portAdminStatsClear_set(sys_logic_portmask_t ports);
sys_err_t poe_portPowerStatus_get(sys_logic_portmask_t ports, u32 *status);
sys_err_t poe_maxLedStatus_get(u32 *value);

// ---- LLDP

sys_err_t poe_portAdminL2Data_get(u32 lport, board_lldp_poeData_t *data);
sys_err_t poe_portAdminL2Data_set(u32 lport, u32 power, u32 priority, u32 source, u32 type, u32 flag);
// poe_portL2Data_set for one port.
sys_err_t poe_portL2Request_set(u32 lport, const poe_l2Data_t &request);
// Does nothing when other operations have replaced these.
void board_lldp_poe_unregister(const board_lldp_poe_ops_t *ops);

// ---- Commands

sys_err_t tov_poe_init();
