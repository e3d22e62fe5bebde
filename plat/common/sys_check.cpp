#include "plat/common/sys_check.h"

#include <tov/bitset.h>

#include "plat/common/sys_atomic.h"
#include "plat/common/sys_undo.h"

namespace {

sys_bitset<SYS_COMP_COUNT> started_components;

void _sys_dbg_components_stop()
{
    for (u32 component : started_components)
        sys_dbg_cache_comp_deregister(component);
}

sys_err_t _sys_check_log(const char *format, sys_err_t code, const sys_site_t &site)
{
    if (code != SYS_ERR_OK)
        sys_dbg_cache_printf(SYS_COMP_DEBUG, SYS_DBG_NO_UNIT, SYS_DBG_ERROR, site.file, site.function, site.line,
                             format, sys_errStr_ret(code), code);
    return code;
}

sys_err_t _sys_check_log_unless_quiet(const char *format, sys_err_t code, const sys_site_t &site)
{
    return code < SYS_ERR_FIRST_QUIET ? _sys_check_log(format, code, site) : code;
}

} // namespace

void sys_dbg_component_start(sys_comp_t component)
{
    sys_dbg_cache_comp_register(component, SYS_ENABLED, SYS_DBG_INFO, SYS_DISABLED);
    sys_mask_set_once(started_components, component, true);
    sys_at_release<_sys_dbg_components_stop>();
}

void sys_dbg_component_sniff(sys_comp_t component)
{
    sys_dbg_comp_config_t config{};

    sys_dbg_cache_comp_config_get(component, &config);
    config.sniffer = SYS_ENABLED;
    sys_dbg_cache_comp_config_set(component, &config);
}

sys_err_t sys_check_param(sys_err_t code, sys_site_t site)
{
    return _sys_check_log("SYS_PARAM_CHK: %s", code, site);
}

sys_err_t sys_check_err(sys_err_t code, sys_site_t site)
{
    return _sys_check_log_unless_quiet("SYS_ERR_CHK: %s (%d)", code, site);
}

sys_err_t sys_check_hdl(sys_err_t code, sys_site_t site)
{
    return _sys_check_log_unless_quiet("SYS_ERR_HDL: %s (%d)", code, site);
}

sys_err_t sys_check_noret(sys_err_t code, sys_site_t site)
{
    return _sys_check_log_unless_quiet("SYS_ERR_NORET: %s (%d)", code, site);
}

sys_err_t sys_check_xlate(qon_err_t chipCode, sys_site_t site)
{
    sys_err_t code = sys_errXlate_ret(chipCode);

    return code == SYS_ERR_PORT_ID ? SYS_ERR_OK : _sys_check_log("SYS_ERR_XLATE_CHK: %s", code, site);
}

sys_err_t sys_check_xlate_strict(qon_err_t chipCode, sys_site_t site)
{
    return _sys_check_log("SYS_ERR_XLATE: %s", sys_errXlate_ret(chipCode), site);
}
