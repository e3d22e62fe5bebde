#include <cstring>

#include "os/console.h"
#include "plat/linux/board/poe/drv/board_poe.h"
#include "plat/linux/board/poe/drv/poe_smi.h"
#include "plat/linux/board/poe/pd69100/pd69100.h"

namespace {

constexpr u32 OVER_SYSTEM_POWER_MW = 10000;
constexpr u32 SIZE_WITHOUT_CHECKSUM = offsetof(pd69100_msg_t, checksum);

sys_err_t _pd69100_dbg_extMask_overSystemPowerEnable_set(bool enable)
{
    pd69100_msg_t reply;
    u32 budget;

    SYS_ERR_CHK(board_poe_power_get(&budget));
    SYS_ERR_CHK(pd69100_cmd_get(PD69100_GET_SUPPLY, &reply));
    if (enable)
        budget += OVER_SYSTEM_POWER_MW;
    if (reply.supply.budget == budget / POE_MW_PER_W)
        return SYS_ERR_OK;

    SYS_ERR_CHK(pd69100_budget_set(reply.supply, budget));
    return pd69100_budget_log();
}

} // namespace

// One exchange, unchecked and never repeated: the caller sees whatever has arrived, and zeros for the rest.
sys_err_t pd69100_dbg_raw_set(u8 *request, u32 *requestLength, u8 *reply, u32 *replyLength)
{
    pd69100_msg_t tx, rx{};

    SYS_PARAM_CHK(!request || !requestLength || !reply || !replyLength, SYS_ERR_NULL_POINTER);
    SYS_PARAM_CHK(*requestLength != SIZE_WITHOUT_CHECKSUM && *requestLength != sizeof(tx), SYS_ERR_INPUT);

    memcpy(tx.bytes(), request, *requestLength);
    if (*requestLength == SIZE_WITHOUT_CHECKSUM)
        tx.checksum = pd69100_message_checksum(tx);
    poe_smi_exchange(tx.bytes(), rx.bytes(), sizeof(tx));

    memcpy(reply, rx.bytes(), sizeof(rx));
    memcpy(request, tx.bytes(), sizeof(tx));
    *requestLength = *replyLength = sizeof(tx);
    return SYS_ERR_OK;
}

sys_err_t pd69100_dbg_boardStatus_get(u32 type, u32 code, poe_dbgBoardStatus_t *status)
{
    SYS_PARAM_CHK(type >= POE_STATUS_TYPE_END, SYS_ERR_INPUT);
    SYS_NULL_CHK(status);

    status->type = type;
    status->code = code;
    os_snprintf(status->text, sizeof(status->text), "%s", pd69100_asicStatusStr_ret(type, code));
    return SYS_ERR_OK;
}

sys_err_t pd69100_dbg_extMask_set(u32 mask, u32 value)
{
    SYS_PARAM_CHK(mask >= PD69100_EXT_MASK_END, SYS_ERR_OUT_OF_RANGE);
    SYS_PARAM_CHK(value > SYS_ENABLED, SYS_ERR_INPUT);

    SYS_ERR_CHK(_pd69100_dbg_extMask_overSystemPowerEnable_set(value));
    return SYS_ERR_OK;
}
