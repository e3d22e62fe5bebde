// What the sources of link aggregation share.
#pragma once

#include "plat/common/sys.h"

#define KEL_TRUNK_ID_CHK(trunkId) SYS_PARAM_CHK((trunkId) >= sys_trunk_num_ret(), SYS_ERR_TRUNK_ID)

// A port list in the short form, such as "gi1-3,te1".
struct kel_trunk_portList_t {
    char text[SYS_MAX_LOGIC_PORTS * (sizeof("gi64,") - 1) + 1];

    explicit kel_trunk_portList_t(const sys_logic_portmask_t &lports)
    {
        sys_port_lPortmask2uStr(&lports, SYS_PORT_FORM_SHORT, SYS_DISABLED, text);
    }
};

// Binds every trunk to the first distribution algorithm.
sys_err_t kel_trunk_chip_init();
