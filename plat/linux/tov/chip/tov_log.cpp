#include <tov/log.h>

#include "plat/common/sys_log.h"
#include "plat/common/sys_util.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

sys_err_t _tov_log_printf(sys_dbg_line_t &line)
{
    sys_text_terminate(line.file);
    sys_text_terminate(line.function);
    sys_text_terminate(line.text);
    return sys_dbg_cache_printf(line.component, line.unit, line.level, line.file, line.function, line.line, "%s",
                                line.text);
}

constexpr tov_command<tov_log_ioctl_t> commands[] = {
    {TOV_LOG_CONFIG_SET, [](auto &a) { return sys_dbg_cache_config_set(&a.config); }},
    {TOV_LOG_COMP_REGISTER,
     [](auto &a) {
         auto &r = a.registration;
         return sys_dbg_cache_comp_register(r.id, r.enable, r.level, r.sniffer);
     }},
    {TOV_LOG_COMP_DEREGISTER, [](auto &a) { return sys_dbg_cache_comp_deregister(a.component.id); }},
    {TOV_LOG_COMP_CONFIG_SET,
     [](auto &a) { return sys_dbg_cache_comp_config_set(a.component.id, &a.component.config); }},
    {TOV_LOG_CLEAR, [](auto &a) { return sys_dbg_cache_clear(&a.clear); }},
    {TOV_LOG_PRINTF, [](auto &a) { return _tov_log_printf(a.line); }},
    {TOV_LOG_SNIFFER_CLEAR, [](auto &a) { return sys_dbg_cache_sniffer_clear(&a.clear); }},
    {TOV_LOG_CONFIG_GET, [](auto &a) { return sys_dbg_cache_config_get(&a.config); }},
    {TOV_LOG_COMP_CONFIG_GET,
     [](auto &a) { return sys_dbg_cache_comp_config_get(a.component.id, &a.component.config); }},
    {TOV_LOG_INFO_GET, [](auto &a) { return sys_dbg_cache_info_get(&a.info); }},
    {TOV_LOG_GETNEXT, [](auto &a) { return sys_dbg_cache_getnext(&a.entry); }},
    {TOV_LOG_SNIFFER_DUMP, [](auto &a) { return sys_dbg_cache_sniffer_dump(&a.sniffer); }},
};

constexpr tov_group<tov_log_ioctl_t> group = {SYS_COMP_LOG, commands};

sys_err_t tov_log_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_log_init()
{
    sys_dbg_component_start(SYS_COMP_LOG);
    sys_log_init(); // the switch runs on without its system log
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_LOG, tov_log_cmd_mux));
    return SYS_ERR_OK;
}
