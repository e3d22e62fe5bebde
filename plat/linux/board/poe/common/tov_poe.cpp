#include "plat/linux/board/poe/common/poe_core.h"
#include "plat/linux/board/poe/drv/board_poe.h"
#include "plat/linux/tov/tov_command.h"

namespace {

// What has been applied before a failure stays.
sys_err_t _tov_poe_config_set(const tov_poe_config_t &config)
{
    sys_logic_portmask_t ports;

    if (sys_err_t err = board_poe_portmask_get(&ports))
        return err;
    if (sys_err_t err = poe_limitMode_set(config.limitMode))
        return err;
    if (sys_err_t err = poe_threshold_set(config.threshold))
        return err;

    const struct {
        poe_portOp_t<const u32> set;
        const u32 *values;
    } settings[] = {
        {poe_portPowerMode_set, config.powerMode},     {poe_portPriority_set, config.priority},
        {poe_portLimitMode_set, config.limitType},     {poe_portPowerLimit_set, config.powerLimit},
        {poe_portAdminEnable_set, config.adminEnable}, {poe_portDetectMode_set, config.detectMode},
    };
    for (auto [set, values] : settings)
        if (sys_err_t err = set(ports, values))
            return err;

    for (u32 index = 0; index < POE_EXT_PARAMS; index++)
        if (sys_err_t err = poe_extParamEnable_set(index, config.extParam[index]))
            return err;
    return SYS_ERR_OK;
}

template <auto Operation, auto View = &tov_poe_ioctl_t::ports> sys_err_t per_port(tov_poe_ioctl_t &a)
{
    return Operation((a.*View).mask, (a.*View).port);
}

constexpr tov_command<tov_poe_ioctl_t> commands[] = {
    {TOV_POE_CONFIG_SET, [](auto &a) { return _tov_poe_config_set(a.config); }},
    {TOV_POE_ENABLE_SET, [](auto &a) { return poe_enable_set(a.value); }},
    {TOV_POE_ADMINPOWER_SET, [](auto &a) { return poe_adminPower_set(a.value); }},
    {TOV_POE_LEGACYENABLE_SET, [](auto &a) { return poe_legacyEnable_set(a.value); }},
    {TOV_POE_THRESHOLD_SET, [](auto &a) { return poe_threshold_set(a.value); }},
    {TOV_POE_LIMITMODE_SET, [](auto &a) { return poe_limitMode_set(a.value); }},
    {TOV_POE_EXTPARAMENABLE_SET, [](auto &a) { return poe_extParamEnable_set(a.keyed.key, a.keyed.value); }},
    {.number = TOV_POE_DBG_RAW_SET,
     .run =
         [](auto &a) { return poe_dbg_raw_set(a.raw.request, &a.raw.requestLength, a.raw.reply, &a.raw.replyLength); },
     .answers = true},
    {TOV_POE_PORTRESET_SET, [](auto &a) { return poe_portReset_set(a.ports.mask); }},
    {TOV_POE_PORTADMINENABLE_SET, per_port<poe_portAdminEnable_set>},
    {TOV_POE_PORTDETECTMODE_SET, per_port<poe_portDetectMode_set>},
    {TOV_POE_PORTPRIORITY_SET, per_port<poe_portPriority_set>},
    {TOV_POE_PORTLIMITMODE_SET, per_port<poe_portLimitMode_set>},
    {TOV_POE_PORTPOWERLIMIT_SET, per_port<poe_portPowerLimit_set>},
    {TOV_POE_PORTADMINSTATSCLEAR_SET, [](auto &a) { return poe_portAdminStatsClear_set(a.ports.mask); }},
    {TOV_POE_PORTPOWERMODE_SET, per_port<poe_portPowerMode_set>},
    {TOV_POE_POWER_GET, [](auto &a) { return poe_power_get(&a.power); }},
    {TOV_POE_STATUS_GET, [](auto &a) { return poe_status_get(&a.status); }},
    {TOV_POE_EXTPARAMENABLE_GET, [](auto &a) { return poe_extParamEnable_get(a.keyed.key, &a.keyed.value); }},
    {TOV_POE_PORTDETECTMODE_GET, per_port<poe_portDetectMode_get>},
    {TOV_POE_PORTPOWER_GET, per_port<poe_portPower_get, &tov_poe_ioctl_t::portPower>},
    {TOV_POE_PORTPOWERSTATUS_GET, per_port<poe_portPowerStatus_get>},
    {TOV_POE_PORTPRIORITY_GET, per_port<poe_portPriority_get>},
    {TOV_POE_PORTLIMITMODE_GET, per_port<poe_portLimitMode_get>},
    {TOV_POE_PORTPOWERLIMIT_GET, per_port<poe_portPowerLimit_get>},
    {TOV_POE_PORTSTATUS_GET, per_port<poe_portStatus_get, &tov_poe_ioctl_t::portStatus>},
    {TOV_POE_PORTADMINSTATS_GET, per_port<poe_portAdminStats_get, &tov_poe_ioctl_t::portStats>},
    {TOV_POE_PORTL2DATA_GET, per_port<poe_portL2Data_get, &tov_poe_ioctl_t::portL2Data>},
    {TOV_POE_PORTPOWERMODE_GET, per_port<poe_portPowerMode_get>},
    {TOV_POE_BOARDPORTCONF_GET, [](auto &a) { return poe_boardPortConf_get(a.portConf.lport, &a.portConf.row); }},
    {TOV_POE_BOARDCLASSLIMIT_GET, [](auto &a) { return poe_boardClassLimit_get(a.keyed.key, &a.keyed.value); }},
    {TOV_POE_BOARDLEDENABLE_GET, [](auto &a) { return poe_boardLedEnable_get(a.keyed.key, &a.keyed.value); }},
    {TOV_POE_DBG_BOARDSTATUS_GET,
     [](auto &a) { return poe_dbg_boardStatus_get(a.statusText.type, a.statusText.code, &a.statusText.result); }},
    {TOV_POE_MAXLEDSTATUS_GET, [](auto &a) { return poe_maxLedStatus_get(&a.value); }},
    {TOV_POE_DBG_MEMORY_ACCESS,
     [](auto &a) {
         return poe_dbg_memory_access(a.memory.operation, a.memory.width, a.memory.address, &a.memory.data);
     }},
};

constexpr tov_group<tov_poe_ioctl_t> group = {SYS_COMP_POE, commands};

sys_err_t tov_poe_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_poe_init()
{
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_POE, tov_poe_cmd_mux));
    return SYS_ERR_OK;
}
