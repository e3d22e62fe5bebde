#pragma once

#include "plat/common/sys.h"
#include "plat/kel/nic/kel_nic.h"

#define KEL_NIC_TRACE(...) SYS_DBG(SYS_COMP_NIC, SYS_DBG_DETAIL, __VA_ARGS__)
#define KEL_NIC_ERROR(...) SYS_DBG(SYS_COMP_NIC, SYS_DBG_ERROR, __VA_ARGS__)

// Any context.
bool kel_nic_linkUp_ret(u32 lport);

// Makes it possible to walk the handlers. A second call does nothing.
sys_err_t kel_nic_handlers_init();
// Offers a packet, whose source port is the logical one, to the handlers. True when one has taken or dropped it.
bool kel_nic_handlers_offer(drv_nic_pkt_t *packet, void *cookie);

void kel_nic_tx_proc_init();

// The system code for a result of the chip core driver. Every failure counts, SYS_ERR_PORT_ID too.
inline sys_err_t kel_nic_driver_check(qon_err_t result, sys_site_t site = sys_site_t::here())
{
    if (result == QON_ERR_OK)
        return SYS_ERR_OK;

    sys_err_t err = sys_check_xlate(result, site);
    return err ? err : SYS_ERR_PORT_ID;
}
