/*
 * Moves bytes between the host and the PoE controller through a table of transport functions, for
 * which a UART set is provided. The probe picks the table from the board's configuration, the
 * initialisation then gives it the configuration and keeps the UART, and the transfers depend on
 * both steps. A send and the receive that follows it run under one mutex, so that no other such
 * pair can come in between. The timed read goes round that mutex.
 */
#include "plat/linux/board/poe/drv/poe_smi.h"

#include "plat/linux/board/intf/board_uart.h"
#include "plat/linux/board/poe/drv/board_poe.h"

namespace {

struct poe_smi_ops_t {
    sys_err_t (*init)(const void *conf);
    sys_err_t (*xmit)(const u8 *tx, u32 txLength, u8 *rx, u32 rxLength);
    sys_err_t (*exchange)(const u8 *tx, u8 *rx, u32 length);
    sys_err_t (*read)(u8 *data, u32 length, u32 *count, u32 timeout);
};

// Both are written only during the start.
const poe_smi_ops_t *g_poe_smi_ops;
const board_uart_t *g_poe_uart;

constinit sys_mutex g_poe_uart_mutex(SYS_COMP_POE, "poe uart");

sys_err_t _poe_uart_init(const void *conf)
{
    SYS_NULL_CHK(conf);
    const board_uart_t *uart = static_cast<const board_poe_uartConf_t *>(conf)->uart;
    SYS_NULL_CHK(uart);

    // A UART that cannot be set up has said so; the first message will show whether it works all the same.
    uart_dev_init(uart);
    // The mutex has to exist before the pointer is set: _poe_uart_xmit takes a non-null g_poe_uart
    // as the sign that it may lock. If the creation fails, the pointer stays null and transfers
    // stop at their null check.
    SYS_ERR_CHK(g_poe_uart_mutex.create());
    g_poe_uart = uart;
    return SYS_ERR_OK;
}

sys_err_t _poe_uart_xmit(const u8 *tx, u32 txLength, u8 *rx, u32 rxLength)
{
    SYS_NULL_CHK(g_poe_uart);
    SYS_LOCK(g_poe_uart_mutex);

    // Bytes left from an earlier exchange would otherwise be read as the start of this answer. A
    // failure to clear ends the call only when there is nothing to send.
    if (sys_err_t err = uart_buf_clear(g_poe_uart)) {
        POE_DBG(SYS_DBG_ERROR, "Clear buffer failed");
        if (txLength == 0)
            return err;
    }
    if (sys_err_t err = txLength ? uart_putc(g_poe_uart, tx, txLength) : SYS_ERR_OK) {
        POE_DBG(SYS_DBG_ERROR, "Host -> PoE: communication failed (tx, %u bytes send)\n", txLength);
        return err;
    }
    if (sys_err_t err = rxLength ? uart_getc(g_poe_uart, rx, rxLength) : SYS_ERR_OK) {
        // The UART tells no partial count.
        POE_DBG(SYS_DBG_ERROR, "Host <- PoE: communication failed (rx, %u bytes received)\n", 0);
        return err;
    }
    return SYS_ERR_OK;
}

sys_err_t _poe_uart_exchange(const u8 *tx, u8 *rx, u32 length)
{
    return _poe_uart_xmit(tx, length, rx, length);
}

sys_err_t _poe_uart_read_timeout(u8 *data, u32 length, u32 *count, u32 timeout)
{
    SYS_NULL_CHK(g_poe_uart);

    // The copy carries the caller's timeout, so the board's own setting stays as it is for the
    // other transfers.
    board_uart_t uart = *g_poe_uart;
    uart.timeout = timeout;
    if (sys_err_t err = uart_getc(&uart, data, length))
        return err;

    *count = length;
    return SYS_ERR_OK;
}

constexpr poe_smi_ops_t poe_uart_ops = {_poe_uart_init, _poe_uart_xmit, _poe_uart_exchange, _poe_uart_read_timeout};

} // namespace

sys_err_t poe_smi_probe()
{
    const board_poe_smiConf_t *smi;

    SYS_ERR_CHK(board_poe_smiConf_get(&smi));
    // With a type other than UART the table stays null, which the later calls report as not
    // supported.
    g_poe_smi_ops = smi->type == BOARD_POE_SMI_UART ? &poe_uart_ops : nullptr;
    return g_poe_smi_ops ? SYS_ERR_OK : SYS_ERR_CHIP_NOT_SUPPORTED;
}

sys_err_t poe_smi_init()
{
    const board_poe_smiConf_t *smi;

    SYS_ERR_CHK(board_poe_smiConf_get(&smi));
    SYS_ERR_CHK(g_poe_smi_ops ? g_poe_smi_ops->init(smi->conf) : SYS_ERR_CHIP_NOT_SUPPORTED);
    return SYS_ERR_OK;
}

sys_err_t poe_smi_xmit(const u8 *tx, u32 txLength, u8 *rx, u32 rxLength)
{
    // A null buffer is accepted when its length is 0, so a caller can send only or receive only.
    SYS_PARAM_CHK((txLength && !tx) || (rxLength && !rx), SYS_ERR_NULL_POINTER);

    SYS_ERR_CHK(g_poe_smi_ops ? g_poe_smi_ops->xmit(tx, txLength, rx, rxLength) : SYS_ERR_CHIP_NOT_SUPPORTED);
    return SYS_ERR_OK;
}

sys_err_t poe_smi_exchange(const u8 *tx, u8 *rx, u32 length)
{
    SYS_PARAM_CHK(!tx || !rx, SYS_ERR_NULL_POINTER);

    SYS_ERR_CHK(g_poe_smi_ops ? g_poe_smi_ops->exchange(tx, rx, length) : SYS_ERR_CHIP_NOT_SUPPORTED);
    return SYS_ERR_OK;
}

sys_err_t poe_smi_read_with_timeout(u8 *data, u32 length, u32 timeout)
{
    u32 count = 0;

    SYS_NULL_CHK(data);
    SYS_PARAM_CHK(length == 0, SYS_ERR_INPUT);

    SYS_ERR_CHK(g_poe_smi_ops ? g_poe_smi_ops->read(data, length, &count, timeout) : SYS_ERR_CHIP_NOT_SUPPORTED);
    // A transport may succeed with fewer bytes than asked, which counts as a failure here. The
    // UART gives the full length or an error.
    return count == length ? SYS_ERR_OK : SYS_ERR_FAILED;
}
