// Chip core driver: the UARTs. Timeouts are in milliseconds and apply to each byte; receiving may sleep.
#pragma once

#include "siblings/qon/error.h"

inline constexpr u32 DRV_UART_INTERFACE_ON = 1;

extern "C" {
qon_err_t drv_uart_baudrate_set(u32 id, u32 baudRate);
qon_err_t drv_uart_interface_set(u32 id, u32 mode);
qon_err_t drv_uart_getc(u32 id, u8 *byte, u32 timeout);
qon_err_t drv_uart_putc(u32 id, u8 byte);
qon_err_t drv_uart_gets(u32 id, u8 *data, u32 size, u32 *received, u32 timeout);
qon_err_t drv_uart_puts(u32 id, const u8 *data, u32 size);
qon_err_t drv_uart_clearfifo(u32 id);
}
