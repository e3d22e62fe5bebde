// The module's frame: start, stop, and the dispatch of commands.
#include "os/console.h"
#include "os/device.h"
#include "os/module.h"
#include "plat/common/sys.h"
#include "plat/kel/sys/kel_sys.h"
#include "plat/linux/board/board_core.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_core.h"

namespace {

// By group id.
tov_handler_t mapper[TOV_GROUP_END];

long tov_ioctl(u32 cmd, unsigned long argument)
{
    u32 group = tov_cmd_group(cmd);

    if (group >= TOV_GROUP_END) {
        SYS_DBG(SYS_COMP_COMMN, SYS_DBG_ERROR, "tov_ioctl: invalid cmd=%d (module:%d)", cmd, group);
        return SYS_ERR_FAILED;
    }

    tov_handler_t handler = sys_read_published(mapper[group]);
    if (!handler) {
        SYS_DBG(SYS_COMP_COMMN, SYS_DBG_ERROR, "tov_ioctl: invalid callback (module:%d)", group);
        return SYS_ERR_FAILED;
    }
    return handler(cmd, argument);
}

constexpr os_device device = {.name = "tov", .major = TOV_MAJOR, .ioctl = tov_ioctl, .gated = true};

void _tov_device_stop()
{
    os_device_unregister(&device);
}

void _tov_device_start()
{
    if (os_device_register(&device) == 0)
        sys_at_stop<_tov_device_stop>();
    else
        SYS_DBG(SYS_COMP_COMMN, SYS_DBG_DETAIL, "tov_core_init: unable to get major %d for %sdevice\n", device.major,
                device.name);
}

void _tov_extFunc_stop()
{
    sys_dbg_extFunc_register(nullptr);
}

void _tov_extFunc_start()
{
    const sys_dbg_extFunc_t functions = {kel_sys_status_get, sys_port_lPortmask2uStr, sys_port_lPort2uStr,
                                         kel_sys_tz_diff_get};

    if (sys_dbg_extFunc_register(&functions) == SYS_ERR_OK)
        sys_at_stop<_tov_extFunc_stop>();
    else
        SYS_DBG(SYS_COMP_COMMN, SYS_DBG_DETAIL, "Register external function failed.\n");
}

void _tov_core_stop()
{
    tov_proc_exit();
    sys_undo_all();
}

} // namespace

sys_err_t tov_handler_register(i32 id, tov_handler_t handler)
{
    SYS_PARAM_CHK(id < 0 || id >= TOV_GROUP_END, SYS_ERR_FAILED);
    SYS_NULL_CHK(handler);

    sys_publish(mapper[id], handler);
    return SYS_ERR_OK;
}

// Only the board can refuse the module: a switch whose chip side failed must still be reachable for diagnosis.
int tov_core_init()
{
    _tov_extFunc_start();
    sys_dev_init();
    _tov_device_start();

    if (tov_chip_init() == SYS_ERR_OK && tov_board_init() == SYS_ERR_OK)
        SYS_DBG(SYS_COMP_COMMN, SYS_DBG_DETAIL, "Init TOV Core Driver Module....OK\n");
    else
        SYS_DBG(SYS_COMP_COMMN, SYS_DBG_ERROR, "<!-QON_INIT_FAILURE-!>Init TOV Core Driver Module....FAILED\n");

    sys_err_t result = board_init();
    if (result == SYS_ERR_OK)
        SYS_DBG(SYS_COMP_BOARD, SYS_DBG_DETAIL, "Init Board Module....OK\n");
    else
        SYS_DBG(SYS_COMP_BOARD, SYS_DBG_ERROR, "<!-QON_INIT_FAILURE-!>Init Board Module....FAILED\n");

    // Until here the device refuses to open: the kernel would free a refused module under an open file.
    if (result < 0) {
        os_devices_refuse();
        _tov_core_stop();
    } else {
        tov_proc_init();
        os_devices_admit();
    }
    return result;
}

void tov_core_exit()
{
    os_devices_refuse();
    _tov_core_stop();
    os_printk("Exit TOV Core Driver Module....OK");
}
