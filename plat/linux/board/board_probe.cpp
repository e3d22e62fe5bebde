// /proc/board/i2c_probe: one register of each I2C device, to show who answers.
#include "os/proc.h"
#include "plat/linux/board/board_private.h"
#include "plat/linux/board/env/board_env.h"
#include "plat/linux/board/env/env_devices.h"
#include "plat/linux/board/fiber/board_fiber.h"

namespace {

void _board_env_probe(seq_file *file, const board_env_dev_t &device)
{
    // A device of any other type than the TMP1075 is read and labelled as an EMC2302.
    bool sensor = device.type == BOARD_ENV_TMP1075;
    u32 reg = sensor ? TMP1075_REG_DIE_ID : EMC2302_REG_PRODUCT_ID;
    const drv_i2c_dev_t &i2c = device.i2c->conf;
    u32 data = 0;

    // The result is not looked at: a device that fails to answer still gets its line, with the 0
    // that data started from.
    env_dev_data_get(&device, reg, &data);
    os_seq_printf(file, "%-6s[dev_id:%-2d dev_addr:%02x] addr:%02x data:", sensor ? "TMP1075" : "EMC2302", i2c.id,
                  i2c.address, reg);
    // Wider registers are printed high byte first: 0x1234 gives "12 34", while a one-byte 0x34
    // gives just "34". Bits above the lowest 16 are not shown.
    if (i2c.valueWidth != sizeof(u8))
        os_seq_printf(file, "%02x ", u8(data >> 8));
    os_seq_printf(file, "%02x\n", u8(data));
}

void _board_fiber_probe(seq_file *file, u32 lport)
{
    char name[SYS_PORT_NAME_SIZE] = "";
    u32 bitRate = 0;

    // Unlike an environment device, a port whose read fails gets no line at all.
    if (board_fiber_opticalStatus_get(lport, BOARD_FIBER_BR_NOMINAL, &bitRate) != SYS_ERR_OK)
        return;

    const drv_i2c_dev_t &i2c = board_fiber_pageDevice_ret(lport, BOARD_FIBER_PAGE_A0)->conf;
    sys_port_lPort2uStr(lport, SYS_PORT_FORM_SHORT, name);
    os_seq_printf(file, "%s[dev_id:%-2d dev_addr:%02x] addr:%02x data:%02x\n", name, i2c.id, i2c.address,
                  board_fiber_fieldReg_ret(BOARD_FIBER_BR_NOMINAL), u8(bitRate));
}

} // namespace

// A missing configuration, or one without either section, is no error; the file just lacks that
// heading and its lines.
int _board_i2c_probe(seq_file *file)
{
    const board_conf_t *conf = nullptr;

    SYS_ERR_CHK(board_conf_get(&conf));

    if (conf && conf->env) {
        os_seq_printf(file, "======Fan/Thermal\n");
        // Devices without an I2C part are passed over, since the probe follows that pointer
        // unchecked.
        for (const board_env_dev_t &device : env_devices(*conf->env))
            if (device.i2c)
                _board_env_probe(file, device);
    }

    if (conf && conf->fiber) {
        os_seq_printf(file, "======Fiber Ports\n");
        for (u32 lport : logic_ports())
            if (sys_port_lPortMedia_ret(lport) == SYS_PORT_MEDIA_FIBER)
                _board_fiber_probe(file, lport);
    }
    return SYS_ERR_OK;
}
