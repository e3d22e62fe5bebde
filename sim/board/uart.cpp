// The UART that leads to the PoE controller. The controller answers at once, so a receive never has to wait.
#include "siblings/qoncore/uart.h"

#include "os/task.h"
#include "sim/board/poe.h"

// Opens each driver call: only the UART of the PoE controller is simulated, and another id is
// refused before any state changes.
#define UART_ENTER(id) \
    SIM_SDK_ENTER(0);  \
    SIM_SDK_CHK((id) != SIM_POE_UART, QON_ERR_INPUT)

namespace {

u32 baud_rate;
u32 interface_mode;
sim_ring<u8, 64> fifo;
const void *user; // who last emptied the FIFO, as every transfer does first

void check_user()
{
    // Adds 1 for each byte moved by a task other than the one that last cleared the FIFO.
    sim_poe.interleaved += user != os_task_id();
}

void transmit(u8 byte)
{
    check_user();
    // At another baud rate or with the interface off, the byte is lost, yet the caller still sees
    // success.
    if (baud_rate == SIM_POE_BAUD_RATE && interface_mode == DRV_UART_INTERFACE_ON)
        sim_poe_receive(byte);
}

} // namespace

void sim_uart_deliver(std::span<const u8> bytes)
{
    for (u8 byte : bytes)
        fifo.push() = byte;
}

qon_err_t drv_uart_baudrate_set(u32 id, u32 baudRate)
{
    UART_ENTER(id);
    baud_rate = baudRate;
    return QON_ERR_OK;
}

qon_err_t drv_uart_interface_set(u32 id, u32 mode)
{
    UART_ENTER(id);
    interface_mode = mode;
    return QON_ERR_OK;
}

qon_err_t drv_uart_getc(u32 id, u8 *byte, u32)
{
    UART_ENTER(id);
    SIM_SDK_CHK(byte == nullptr, QON_ERR_NULL_POINTER);

    check_user();
    // The timeout argument is ignored: an empty FIFO fails at once, since no answer can arrive
    // later.
    return fifo.pop(byte) ? QON_ERR_OK : QON_ERR_TIMEOUT;
}

qon_err_t drv_uart_putc(u32 id, u8 byte)
{
    UART_ENTER(id);
    transmit(byte);
    return QON_ERR_OK;
}

qon_err_t drv_uart_gets(u32 id, u8 *data, u32 size, u32 *received, u32)
{
    UART_ENTER(id);
    SIM_SDK_CHK(data == nullptr || received == nullptr, QON_ERR_NULL_POINTER);

    // The count stays correct on failure: with 10 bytes waiting and 15 wanted, it ends at 10 and
    // the call times out.
    for (*received = 0; *received < size; ++*received)
        SIM_SDK_CHK(!fifo.pop(&data[*received]), QON_ERR_TIMEOUT);
    return QON_ERR_OK;
}

qon_err_t drv_uart_puts(u32 id, const u8 *data, u32 size)
{
    UART_ENTER(id);
    SIM_SDK_CHK(data == nullptr, QON_ERR_NULL_POINTER);

    std::ranges::for_each(std::span(data, size), transmit);
    return QON_ERR_OK;
}

qon_err_t drv_uart_clearfifo(u32 id)
{
    UART_ENTER(id);

    // Drops answers not yet read, and below also the controller's half-received input, so both
    // ends start the transfer clean.
    fifo.first = fifo.end;
    user = os_task_id();
    sim_poe_line_idle();
    return QON_ERR_OK;
}
