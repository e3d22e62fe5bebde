// Start and stop of PoE, and the choice of the controller's driver.
#include "os/console.h"
#include "plat/linux/board/poe/common/poe_core.h"
#include "plat/linux/board/poe/drv/board_poe.h"

const poe_mapper_t *pPoeMapper;

namespace {

sys_err_t poe_mapper_init()
{
    const board_conf_t *board = nullptr;

    if (board_conf_get(&board) != SYS_ERR_OK || !board || !board->poe)
        return SYS_ERR_CHIP_NOT_SUPPORTED;

    u32 chipId = board->poe->chipId;
    bool found = chipId == _poe_pd69100_mapper.chipId;

    sys_publish(pPoeMapper, found ? &_poe_pd69100_mapper : nullptr);
    if (chipId != BOARD_POE_CHIP_NONE)
        POE_DBG(SYS_DBG_INFO, "PoE chip 0x%x is %s\n", chipId, found ? "found" : "unsupported");
    return found ? SYS_ERR_OK : SYS_ERR_CHIP_NOT_SUPPORTED;
}

sys_err_t poe_mapper_exit()
{
    sys_publish(pPoeMapper, nullptr);
    return SYS_ERR_OK;
}

sys_err_t _poe_start()
{
    // Stands when the controller's start fails before it gets to the firmware.
    poe_fwResult_t fwResult = POE_FW_FAILED;

    SYS_ERR_HDL(board_poe_init());
    SYS_ERR_HDL(poe_enable_set(SYS_DISABLED));
    SYS_ERR_HDL(poe_chip_init(&fwResult));

    // The commands are wanted even without the control layer, but the power stays off. With it, PoE is on unless
    // the operator says otherwise, held off while the system is not ready.
    if (sys_err_t err = poe_ctrl_init(fwResult))
        sys_check_hdl(err);
    else
        SYS_ERR_HDL(poe_enable_set(SYS_ENABLED));

    SYS_ERR_HDL(tov_poe_init());
    return SYS_ERR_OK;
}

sys_err_t _poe_stop()
{
    SYS_ERR_HDL(poe_ctrl_exit());
    SYS_ERR_HDL(poe_chip_exit());
    SYS_ERR_HDL(poe_mapper_exit());
    poe_ctrl_unregister();
    return SYS_ERR_OK;
}

// The controller and its disable pin are left as they are, so devices keep their power.
void poe_exit()
{
    os_printk("Exit Board PoE ....%s\n", _poe_stop() == SYS_ERR_OK ? "OK" : "FAILED");
}

} // namespace

sys_err_t poe_init()
{
    if (poe_mapper_init() != SYS_ERR_OK)
        return SYS_ERR_OK;
    sys_at_stop<poe_exit>();

    sys_err_t err = _poe_start();
    if (err != SYS_ERR_OK)
        os_printk("PoE init....FAILED\n");
    return err;
}
