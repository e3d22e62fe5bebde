// The hook through which the LLDP module reaches PoE.
#include "plat/linux/board/poe/common/poe_core.h"

namespace {

const board_lldp_poe_ops_t *g_board_lldp_poe_ops;

} // namespace

sys_err_t board_lldp_poe_register(const board_lldp_poe_ops_t *ops)
{
    SYS_NULL_CHK(ops);

    sys_publish(g_board_lldp_poe_ops, ops);
    return SYS_ERR_OK;
}

void board_lldp_poe_unregister(const board_lldp_poe_ops_t *ops)
{
    // Clears the hook only while it still holds `ops`, so a late call cannot remove a table that
    // was registered since.
    __atomic_compare_exchange_n(&g_board_lldp_poe_ops, &ops, nullptr, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
}

sys_err_t board_lldp_poePortL2Data_get(u32 lport, board_lldp_poeData_t *data)
{
    POE_LPORT_CHK(lport);
    SYS_NULL_CHK(data);

    // The pointer is read once, so the test and the call use the same table even if the hook is
    // cleared in between. Without a hook the call succeeds and leaves `data` untouched.
    if (const auto *ops = sys_read_published(g_board_lldp_poe_ops); ops && ops->get)
        SYS_ERR_CHK(ops->get(lport, data));
    return SYS_ERR_OK;
}

sys_err_t board_lldp_poePortL2Data_set(u32 lport, u32 power, u32 priority, u32 source, u32 type, u32 flag)
{
    POE_LPORT_CHK(lport);

    if (const auto *ops = sys_read_published(g_board_lldp_poe_ops); ops && ops->set)
        SYS_ERR_CHK(ops->set(lport, power, priority, source, type, flag));
    return SYS_ERR_OK;
}
