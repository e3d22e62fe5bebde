// The start of the chip side, and the core's /proc files.
#pragma once

#include <tov/error.h>

// Runs the start steps in their fixed order, up to the first failure.
sys_err_t tov_chip_init();

void tov_proc_init();
// Removes the features' own /proc files too.
void tov_proc_exit();

// Each starts its feature and registers its command group.
sys_err_t tov_log_init();
sys_err_t tov_vlan_init();
sys_err_t tov_port_init();
sys_err_t tov_l2_init();
sys_err_t tov_sched_init();
sys_err_t tov_psecure_init();
sys_err_t tov_trunk_init();
sys_err_t tov_mib_init();
sys_err_t tov_debug_init();
sys_err_t tov_mirror_init();
sys_err_t tov_switch_init();
sys_err_t tov_eee_init();
sys_err_t tov_gpio_init();
sys_err_t tov_optical_init();
sys_err_t tov_qos_init();
sys_err_t tov_qos_adv_init();
sys_err_t tov_acl_init();
sys_err_t tov_l3_init();
sys_err_t tov_rate_init();
sys_err_t tov_ipMcast_init();
sys_err_t tov_sys_init();
sys_err_t tov_dos_init();
sys_err_t tov_cablediag_init();
sys_err_t tov_acl_mgmt_init();
sys_err_t tov_board_init();
