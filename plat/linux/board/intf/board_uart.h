// The board's UARTs. Callers serialise their own exchanges, and a failed transfer gives the chip core driver's code.
// On a UART whose interface is not BOARD_UART_CHIP every call succeeds and does nothing.
#pragma once

#include <tov/error.h>

#include "siblings/board_conf/bus.h"

sys_err_t uart_dev_init(const board_uart_t *uart);

// Byte by byte, up to the first that fails.
sys_err_t uart_getc(const board_uart_t *uart, u8 *data, u32 count);
sys_err_t uart_putc(const board_uart_t *uart, const u8 *data, u32 count);

// As one block.
sys_err_t uart_gets(const board_uart_t *uart, u8 *data, u32 size, u32 *received);
sys_err_t uart_puts(const board_uart_t *uart, const u8 *data, u32 size);

// Drops what has been received and not read.
sys_err_t uart_buf_clear(const board_uart_t *uart);
