#include "plat/linux/board/intf/board_uart.h"

#include "os/console.h"
#include "plat/common/sys.h"
#include "siblings/qoncore/uart.h"

#define UART_SERVED_CHK(uart)                     \
    do {                                          \
        SYS_NULL_CHK(uart);                       \
        if ((uart)->interface != BOARD_UART_CHIP) \
            return SYS_ERR_OK;                    \
    } while (0)

sys_err_t uart_dev_init(const board_uart_t *uart)
{
    UART_SERVED_CHK(uart);

    sys_err_t err = SYS_ERR_XLATE(drv_uart_baudrate_set(uart->id, uart->baudRate));
    if (!err)
        err = SYS_ERR_XLATE(drv_uart_interface_set(uart->id, DRV_UART_INTERFACE_ON));
    if (err)
        os_printk("Initial uart driver failed\n");
    return err;
}

sys_err_t uart_getc(const board_uart_t *uart, u8 *data, u32 count)
{
    SYS_NULL_CHK(data);
    UART_SERVED_CHK(uart);

    for (u8 &byte : std::span(data, count))
        if (qon_err_t err = drv_uart_getc(uart->id, &byte, uart->timeout))
            return err;
    return SYS_ERR_OK;
}

sys_err_t uart_putc(const board_uart_t *uart, const u8 *data, u32 count)
{
    UART_SERVED_CHK(uart);

    for (u8 byte : std::span(data, count))
        if (qon_err_t err = drv_uart_putc(uart->id, byte))
            return err;
    return SYS_ERR_OK;
}

sys_err_t uart_gets(const board_uart_t *uart, u8 *data, u32 size, u32 *received)
{
    SYS_NULL_CHK(received);
    UART_SERVED_CHK(uart);

    *received = 0;
    return drv_uart_gets(uart->id, data, size, received, uart->timeout);
}

sys_err_t uart_puts(const board_uart_t *uart, const u8 *data, u32 size)
{
    UART_SERVED_CHK(uart);
    return drv_uart_puts(uart->id, data, size);
}

sys_err_t uart_buf_clear(const board_uart_t *uart)
{
    UART_SERVED_CHK(uart);
    return drv_uart_clearfifo(uart->id);
}
