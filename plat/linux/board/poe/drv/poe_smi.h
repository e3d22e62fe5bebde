// The byte transport to the PoE controller. It repeats nothing, and every call may sleep.
//
// Transfers give SYS_ERR_CHIP_NOT_SUPPORTED unless the probe has succeeded, and SYS_ERR_NULL_POINTER unless the
// initialisation has.
#pragma once

#include <tov/error.h>

sys_err_t poe_smi_probe();
sys_err_t poe_smi_init();

// Drops what is waiting, sends, then receives; no other transfer comes in between.
sys_err_t poe_smi_xmit(const u8 *tx, u32 txLength, u8 *rx, u32 rxLength);
sys_err_t poe_smi_exchange(const u8 *tx, u8 *rx, u32 length);

// Receives what is waiting or arrives, each byte within the timeout. For callers that have the controller to
// themselves.
sys_err_t poe_smi_read_with_timeout(u8 *data, u32 length, u32 timeout);
