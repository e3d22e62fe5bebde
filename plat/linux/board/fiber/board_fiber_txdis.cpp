// The modules' transmitters.
#include "plat/linux/board/fiber/board_fiber_private.h"
#include "plat/linux/board/intf/board_gpio.h"
#include "siblings/qon/fiber.h"

namespace {

// Null on a board without transmitter control.
const board_fiber_conf_t *fiber;

// A cage belongs to its own chip port, also while that is a trunk's member.
sys_err_t _fiber_txDis_chip_set(u32 lport, u32 disable)
{
    sys_physic_port_t phys;

    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_XLATE_CHK(qon_port_phyFiberTxDis_set(phys.unit, phys.port, disable));
    SYS_ERR_XLATE_CHK(qon_port_phyFiberTxDisPin_set(phys.unit, phys.port, disable));
    return SYS_ERR_OK;
}

} // namespace

sys_err_t board_fiber_txDis_init(const board_fiber_conf_t *conf)
{
    // Not an error: `fiber` stays null, and board_fiber_txDis_enable_set then accepts calls
    // without doing anything.
    if (!conf->txDis)
        return SYS_ERR_OK;

    // Must come before the loop, whose calls find their rows through `fiber`.
    sys_publish(fiber, conf);
    for (const board_fiber_txDisConf_t &row : std::span(conf->txDis, conf->count)) {
        if (row.kind == BOARD_FIBER_TXDIS_GPIO)
            gpio_init(row.line);
        // Disabling the disable turns the transmitter on. The result is ignored, so one failing
        // port does not stop the rest.
        board_fiber_txDis_enable_set(row.lport, SYS_DISABLED);
    }
    return SYS_ERR_OK;
}

sys_err_t board_fiber_txDis_enable_set(u32 lport, u32 disable)
{
    const board_fiber_conf_t *conf = sys_read_published(fiber);
    const board_fiber_txDisConf_t *row = fiber_row_find(conf, &board_fiber_conf_t::txDis, lport);

    // With a table, a port missing from it is an error.
    if (!row)
        return conf ? SYS_ERR_PORT_ID : SYS_ERR_OK;

    if (row->kind == BOARD_FIBER_TXDIS_CHIP)
        return _fiber_txDis_chip_set(lport, disable);
    // Writes the raw level, high for off, without consulting the line's active level.
    if (row->kind == BOARD_FIBER_TXDIS_GPIO)
        gpio_data_set(row->line, disable == SYS_ENABLED);
    return SYS_ERR_OK;
}
