// Error-disables the port of a frame that hits a shutdown ACE. The chip traps such a frame to the CPU.
#include "plat/common/sys_log.h"
#include "plat/kel/acl/user/kel_acl_usr_private.h"
#include "plat/kel/nic/kel_nic.h"
#include "plat/kel/port/kel_port.h"

namespace {

kel_nic_action_t _l2g_acl_disPort_pre_handler(drv_nic_pkt_t *packet, void *)
{
    kel_acl_entryAction_t action;

    SYS_PARAM_CHK_RET(packet == nullptr, KEL_NIC_ACTION_PASS);
    if (!(packet->reason & DRV_NIC_REASON_ACL_HIT) ||
        kel_acl_entryAction_byIdx_get(packet->rx.aclIndex, &action) != SYS_ERR_OK)
        return KEL_NIC_ACTION_PASS;
    return action.has(KEL_ACL_ACTION_PORT_SHUTDOWN) ? KEL_NIC_ACTION_TAKE : KEL_NIC_ACTION_PASS;
}

sys_err_t _l2g_acl_disPort_handler(drv_nic_pkt_t *packet, void *)
{
    u32 lport = packet->rx.port;
    u32 reason;

    // The frames that were already on their way are not reported again.
    if (kel_port_errDisable_get(lport, &reason) != SYS_ERR_OK || reason != KEL_PORT_ERRDISABLE_ACL) {
        SYS_LOG(SYS_LOG_ACLMGR_USER_ERRDISABLE, sys_port_lPortStr_ret(lport));
        if (kel_port_errDisable_set(lport, KEL_PORT_ERRDISABLE_ACL) == SYS_ERR_FAILED)
            SYS_DBG(SYS_COMP_ACL, SYS_DBG_ERROR, "errdisabled port %s failed", sys_port_lPortStr_ret(lport));
    }
    return kel_nic_pkt_free(packet);
}

constexpr kel_nic_handler_t g_acl_l2gPreChk = {
    .priority = 1,
    .matchAny = true,
    .action = KEL_NIC_ACTION_TAKE,
    .receive = _l2g_acl_disPort_handler,
    .classify = _l2g_acl_disPort_pre_handler,
    .flags = KEL_NIC_FLAG_TRUNK_PORT,
    .name = "ACL Shutdown Thread",
};

} // namespace

sys_err_t _kel_acl_usr_shutdown_init()
{
    return kel_nic_handler_register(&g_acl_l2gPreChk);
}
