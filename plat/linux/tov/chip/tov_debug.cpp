#include <tov/debug_dump.h>

#include "plat/common/sys_check.h"
#include "plat/kel/debug/kel_debug.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_core.h"

namespace {

// The one group without an argument.
sys_err_t tov_debug_cmd_mux(u32 cmd, unsigned long)
{
    switch (cmd) {
    case TOV_DEBUG_SOCREGISTER_DUMP:
        return sys_check_err(kel_debug_socRegister_dump());
    case TOV_DEBUG_MACREGISTER_DUMP:
        return sys_check_err(kel_debug_macRegister_dump());
    case TOV_DEBUG_MACTABLE_DUMP:
        return sys_check_err(kel_debug_macTable_dump());
    case TOV_DEBUG_PHYREGISTER_DUMP:
        return sys_check_err(kel_debug_phyRegister_dump());
    default:
        return SYS_ERR_CMD_UNKNOWN;
    }
}

} // namespace

sys_err_t tov_debug_init()
{
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_DEBUG, tov_debug_cmd_mux));
    return SYS_ERR_OK;
}
