/*
 * Reads and writes registers of I2C devices, with one mutex per device id around each transfer
 * sequence. Values are composed from driver transfers with the first byte as the highest. The
 * byte, half word and word getters turn a failed transfer into 0, while i2c_value_get reports it.
 * i2c_dev_init must come first, since it creates the mutex that the others take.
 */
#include "plat/linux/board/intf/board_i2c.h"

#include "os/console.h"
#include "plat/common/sys.h"

namespace {

constexpr u32 READ_ATTEMPTS = 3;
constexpr u32 BYTE_BITS = 8;

struct i2c_lock_t {
    sys_mutex mutex{SYS_COMP_BOARD, "i2c"};
};

// By device id.
constinit i2c_lock_t locks[DRV_I2C_DEVICES];

sys_err_t _i2c_device_check(const board_i2c_t *device)
{
    SYS_NULL_CHK(device);
    SYS_PARAM_CHK(device->conf.id >= DRV_I2C_DEVICES, SYS_ERR_OUT_OF_RANGE);
    return SYS_ERR_OK;
}

// Runs the transfer only if the device is valid and its mutex was taken. A failure to give the
// mutex back replaces the transfer's own result.
template <typename Transfer> sys_err_t _i2c_locked(const board_i2c_t *device, Transfer transfer)
{
    if (sys_err_t err = _i2c_device_check(device))
        return err;

    sys_mutex &mutex = locks[device->conf.id].mutex;
    if (mutex.take() != SYS_ERR_OK)
        return SYS_ERR_FAILED;

    sys_err_t result = transfer();
    return mutex.give() == SYS_ERR_OK ? result : SYS_ERR_FAILED;
}

sys_err_t _i2c_read_retry(const board_i2c_t &device, u8 reg, u8 *data)
{
    qon_err_t err = QON_ERR_FAILED;

    // Stops at the first success; after three failures the last error is returned.
    for (u32 attempt = 0; attempt < READ_ATTEMPTS && err != QON_ERR_OK; attempt++)
        err = drv_i2c_read(device.unit, device.conf.id, reg, data);
    return sys_errXlate_ret(err);
}

// Bytes and half words are one transfer; a word is made of transfers of the device's width.
sys_err_t _i2c_value_read(const board_i2c_t &device, u32 reg, u32 size, u32 *value)
{
    // A word on a device of width 2 takes two transfers, at reg and reg + 2; bytes 12 34 and 56 78
    // (hex) make 0x12345678. A step other than 1 or 2 skips the loop and gives 0.
    u32 step = size == sizeof(u32) ? device.conf.transferWidth : size;
    bool readable = step == sizeof(u8) || step == sizeof(u16);
    u32 composed = 0;

    for (u32 offset = 0; readable && offset < size; offset += step) {
        u8 data[DRV_I2C_MAX_WIDTH] = {}; // the driver fills the device's width, however little is asked for

        // Leaves before `value` is written, so the caller's earlier content survives an error.
        if (sys_err_t err = _i2c_read_retry(device, u8(reg + offset), data))
            return err;
        for (u8 byte : std::span(data, step))
            composed = composed << BYTE_BITS | byte;
    }
    *value = composed;
    return SYS_ERR_OK;
}

sys_err_t _i2c_value_or_zero(const board_i2c_t *device, u32 reg, u32 size, u32 *value)
{
    SYS_NULL_CHK(value);

    return _i2c_locked(device, [&] {
        *value = 0;
        sys_err_t err = _i2c_value_read(*device, reg, size, value);
        // Failed half words and words are passed to sys_check_hdl; a failed byte simply reads as
        // 0. Errors of the device check or the mutex are still returned.
        if (err && size > sizeof(u8))
            sys_check_hdl(err);
        return SYS_ERR_OK;
    });
}

} // namespace

sys_err_t i2c_dev_init(const board_i2c_t *device)
{
    if (sys_err_t err = _i2c_device_check(device))
        return err;
    if (sys_err_t err = locks[device->conf.id].mutex.create())
        return err;

    sys_err_t err = SYS_ERR_XLATE(drv_i2c_dev_init(device->unit, &device->conf));
    if (err)
        os_printk("Initial i2c driver failed\n");
    return err;
}

sys_err_t i2c_byte_get(const board_i2c_t *device, u32 reg, u32 *value)
{
    return _i2c_value_or_zero(device, reg, sizeof(u8), value);
}

sys_err_t i2c_halfWord_get(const board_i2c_t *device, u32 reg, u32 *value)
{
    return _i2c_value_or_zero(device, reg, sizeof(u16), value);
}

sys_err_t i2c_word_get(const board_i2c_t *device, u32 reg, u32 *value)
{
    return _i2c_value_or_zero(device, reg, sizeof(u32), value);
}

sys_err_t i2c_value_get(const board_i2c_t *device, u32 reg, u32 size, u32 *value)
{
    SYS_NULL_CHK(value);
    return _i2c_locked(device, [&] { return _i2c_value_read(*device, reg, size, value); });
}

sys_err_t i2c_nbyte_get(const board_i2c_t *device, u32 reg, u8 *data)
{
    // `data` must have room for the device's full transfer width, as no length is passed.
    return _i2c_locked(device, [&] { return _i2c_read_retry(*device, u8(reg), data); });
}

sys_err_t i2c_byte_set(const board_i2c_t *device, u32 reg, u32 value)
{
    // The driver call takes no length either, so the buffer has the largest width, with zeros
    // after the one byte.
    const u8 data[DRV_I2C_MAX_WIDTH] = {u8(value)};

    return i2c_nbyte_set(device, reg, data);
}

sys_err_t i2c_nbyte_set(const board_i2c_t *device, u32 reg, const u8 *data)
{
    // Tried once, unlike the reads.
    return _i2c_locked(device, [&] { return drv_i2c_write(device->unit, device->conf.id, u8(reg), data); });
}
