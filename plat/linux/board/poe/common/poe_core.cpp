// The core takes no lock: a setting is remembered, word by word, after the controller has accepted it.
#include "plat/linux/board/poe/common/poe_core.h"

#include <span>

#include "os/proc.h"
#include "plat/common/sys_notifier.h"
#include "plat/linux/board/poe/drv/board_poe.h"

namespace {

struct poe_portInfo_t {
    u32 enable;
    u32 userLimit;
    u32 l2Power;
    u32 powerMode;
    u32 limitMode;
    u32 priority;
};

struct {
    u32 enable;
    sys_err_t initResult;
    u32 limitMode;
    poe_portInfo_t port[POE_MAX_PORTS];
} g_poe_info;

constexpr const char *text_limitMode[] = {"None", "Class", "Port"};
constexpr const char *text_powerMode[] = {"802.3af", "legacy", "pre-at", "802.3at", "pre-bt", "bt-type3", "bt-type4"};
constexpr const char *text_priority[] = {"Low", "Medium", "High", "Crit"};

// One slot of the selected driver, to be called like a function. It logs a failure as its user's.
template <typename Operation> class poe_slot {
public:
    explicit poe_slot(Operation poe_mapper_t::*slot, sys_site_t site = sys_site_t::here())
        : mapper_(sys_read_published(pPoeMapper)), operation_(mapper_ ? mapper_->*slot : nullptr), site_(site)
    {
    }

    bool filled() const { return operation_ != nullptr; }

    sys_err_t operator()(auto... arguments) const
    {
        if (!mapper_)
            return SYS_ERR_CHIP_NOT_SUPPORTED;

        sys_err_t err = filled() ? operation_(arguments...) : SYS_ERR_OK;
        return err ? sys_check_err(err, site_) : SYS_ERR_OK;
    }

    // Succeeds also without a controller.
    sys_err_t if_filled(auto... arguments) const { return filled() ? (*this)(arguments...) : SYS_ERR_OK; }

private:
    const poe_mapper_t *mapper_;
    Operation operation_;
    sys_site_t site_;
};

template <typename Element>
sys_err_t _poe_ports_run(poe_portOp_t<Element> poe_mapper_t::*slot, const sys_logic_portmask_t &ports,
                         Element *elements, sys_site_t site = sys_site_t::here())
{
    if (!elements)
        return sys_check_param(SYS_ERR_NULL_POINTER, site);
    return poe_slot(slot, site)(ports, elements);
}

sys_err_t _poe_setting_set(poe_portOp_t<const u32> poe_mapper_t::*slot, u32 poe_portInfo_t::*setting,
                           const sys_logic_portmask_t &ports, const u32 *values, sys_site_t site = sys_site_t::here())
{
    if (sys_err_t err = _poe_ports_run(slot, ports, values, site))
        return err;

    for (u32 lport : poe_ports(ports))
        sys_write_once(g_poe_info.port[lport].*setting, values[lport]);
    return SYS_ERR_OK;
}

sys_err_t _poe_setting_get(u32 poe_portInfo_t::*setting, const sys_logic_portmask_t &ports, u32 *values)
{
    SYS_NULL_CHK(values);

    for (u32 lport : poe_ports(ports))
        values[lport] = sys_read_once(g_poe_info.port[lport].*setting);
    return SYS_ERR_OK;
}

// Settings that the controller has no slot for can hold any value.
const char *_poe_text_ret(std::span<const char *const> texts, const u32 &setting)
{
    u32 value = sys_read_once(setting);

    return value < texts.size() ? texts[value] : "";
}

} // namespace

sys_err_t poe_chip_init(poe_fwResult_t *fwResult)
{
    const poe_mapper_t *mapper = sys_read_published(pPoeMapper);

    sys_write_once(g_poe_info.initResult, mapper && mapper->init ? mapper->init(fwResult) : SYS_ERR_OK);
    return SYS_ERR_OK;
}

sys_err_t poe_chip_exit()
{
    poe_slot(&poe_mapper_t::exit).if_filled();
    return SYS_ERR_OK;
}

sys_err_t poe_enable_set(u32 enable)
{
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);

    SYS_ERR_CHK(board_poe_enable_set(enable));
    sys_write_once(g_poe_info.enable, enable);
    return SYS_ERR_OK;
}

sys_err_t poe_legacyEnable_set(u32 enable)
{
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    return poe_slot(&poe_mapper_t::legacyEnable_set)(enable);
}

sys_err_t poe_limitMode_set(u32 mode)
{
    SYS_PARAM_CHK(mode >= POE_LIMIT_END, SYS_ERR_INPUT);

    if (sys_err_t err = poe_slot(&poe_mapper_t::limitMode_set)(mode))
        return err;
    sys_write_once(g_poe_info.limitMode, mode);
    SYS_ERR_CHK(sys_notifier_event_dispatcher(SYS_NT_POE, SYS_NT_POE_LIMIT_MODE_CHG, &mode));
    return SYS_ERR_OK;
}

sys_err_t poe_limitMode_get(u32 *mode)
{
    SYS_NULL_CHK(mode);

    *mode = sys_read_once(g_poe_info.limitMode);
    return SYS_ERR_OK;
}

sys_err_t poe_extParamEnable_set(u32 index, u32 enable)
{
    SYS_PARAM_CHK(index >= POE_EXT_PARAMS, SYS_ERR_INPUT);
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    return poe_slot(&poe_mapper_t::extParamEnable_set)(index, enable);
}

sys_err_t poe_extParamEnable_get(u32 index, u32 *enable)
{
    SYS_PARAM_CHK(index >= POE_EXT_PARAMS, SYS_ERR_INPUT);
    SYS_NULL_CHK(enable);
    return poe_slot(&poe_mapper_t::extParamEnable_get)(index, enable);
}

sys_err_t poe_status_get(poe_status_t *status)
{
    SYS_NULL_CHK(status);
    return poe_slot(&poe_mapper_t::status_get)(status);
}

sys_err_t poe_power_get(poe_power_t *power)
{
    SYS_NULL_CHK(power);

    *power = {};
    return poe_slot(&poe_mapper_t::power_get)(power);
}

sys_err_t poe_power_set(u32 power, u32 second)
{
    return poe_slot(&poe_mapper_t::power_set)(power, second);
}

// The threshold is a share of the power, so it is applied again.
sys_err_t poe_adminPower_set(u32 value)
{
    u32 threshold;

    SYS_ERR_CHK(poe_threshold_get(&threshold));
    if (sys_err_t err = poe_slot(&poe_mapper_t::adminPower_set)(value))
        return err;
    SYS_ERR_CHK(poe_threshold_set(threshold));
    return SYS_ERR_OK;
}

sys_err_t poe_portReset_set(sys_logic_portmask_t ports)
{
    return poe_slot(&poe_mapper_t::portReset_set)(ports);
}

sys_err_t poe_portEventMon_register(poe_portEventMon_cb_t callback)
{
    poe_slot slot(&poe_mapper_t::portEventMon_register);

    return slot.filled() ? slot(callback) : SYS_ERR_CHIP_NOT_SUPPORTED;
}

sys_err_t poe_portEnable_set(sys_logic_portmask_t ports, const u32 *enables)
{
    return _poe_setting_set(&poe_mapper_t::portAdminEnable_set, &poe_portInfo_t::enable, ports, enables);
}

sys_err_t poe_portEnable_get(sys_logic_portmask_t ports, u32 *enables)
{
    return _poe_setting_get(&poe_portInfo_t::enable, ports, enables);
}

sys_err_t poe_portPriority_set(sys_logic_portmask_t ports, const u32 *priorities)
{
    return _poe_setting_set(&poe_mapper_t::portPriority_set, &poe_portInfo_t::priority, ports, priorities);
}

sys_err_t poe_portPriority_get(sys_logic_portmask_t ports, u32 *priorities)
{
    return _poe_setting_get(&poe_portInfo_t::priority, ports, priorities);
}

sys_err_t poe_portLimitMode_set(sys_logic_portmask_t ports, const u32 *modes)
{
    return _poe_setting_set(&poe_mapper_t::portLimitMode_set, &poe_portInfo_t::limitMode, ports, modes);
}

sys_err_t poe_portLimitMode_get(sys_logic_portmask_t ports, u32 *modes)
{
    return _poe_setting_get(&poe_portInfo_t::limitMode, ports, modes);
}

sys_err_t poe_portPowerLimit_set(sys_logic_portmask_t ports, const u32 *limits)
{
    return _poe_setting_set(&poe_mapper_t::portPowerLimit_set, &poe_portInfo_t::userLimit, ports, limits);
}

sys_err_t poe_portPowerLimit_get(sys_logic_portmask_t ports, u32 *limits)
{
    return _poe_setting_get(&poe_portInfo_t::userLimit, ports, limits);
}

sys_err_t poe_portPowerMode_set(sys_logic_portmask_t ports, const u32 *modes)
{
    return _poe_setting_set(&poe_mapper_t::portPowerMode_set, &poe_portInfo_t::powerMode, ports, modes);
}

sys_err_t poe_portPowerMode_get(sys_logic_portmask_t ports, u32 *modes)
{
    return _poe_setting_get(&poe_portInfo_t::powerMode, ports, modes);
}

sys_err_t poe_portDetectMode_set(sys_logic_portmask_t ports, const u32 *modes)
{
    return _poe_ports_run(&poe_mapper_t::portDetectMode_set, ports, modes);
}

sys_err_t poe_portDetectMode_get(sys_logic_portmask_t ports, u32 *modes)
{
    return _poe_ports_run(&poe_mapper_t::portDetectMode_get, ports, modes);
}

sys_err_t poe_portPower_get(sys_logic_portmask_t ports, poe_portPower_t *power)
{
    return _poe_ports_run(&poe_mapper_t::portPower_get, ports, power);
}

sys_err_t poe_portStatus_get(sys_logic_portmask_t ports, poe_portStatus_t *status)
{
    return _poe_ports_run(&poe_mapper_t::portStatus_get, ports, status);
}

sys_err_t poe_portStatusState_get(sys_logic_portmask_t ports, poe_portStatusState_t *status)
{
    return _poe_ports_run(&poe_mapper_t::portStatusState_get, ports, status);
}

sys_err_t poe_portStats_get(sys_logic_portmask_t ports, poe_portStats_t *stats)
{
    return _poe_ports_run(&poe_mapper_t::portStats_get, ports, stats);
}

sys_err_t poe_portL2Data_get(sys_logic_portmask_t ports, poe_l2Data_t *data)
{
    return _poe_ports_run(&poe_mapper_t::portL2Data_get, ports, data);
}

sys_err_t poe_portL2Data_set(sys_logic_portmask_t ports, poe_l2Data_t *requests)
{
    SYS_NULL_CHK(requests);

    if (!sys_read_published(pPoeMapper))
        return SYS_ERR_CHIP_NOT_SUPPORTED;
    if (sys_read_once(g_poe_info.limitMode) != POE_LIMIT_CLASS)
        return SYS_ERR_OK;
    if (sys_err_t err = poe_slot(&poe_mapper_t::portL2Data_set)(ports, requests))
        return err;

    for (u32 lport : poe_ports(ports))
        sys_write_once(g_poe_info.port[lport].l2Power, requests[lport].power);
    return SYS_ERR_OK;
}

sys_err_t poe_boardPortConf_get(u32 lport, board_poe_portConf_t *row)
{
    POE_LPORT_CHK(lport);
    SYS_NULL_CHK(row);

    SYS_ERR_CHK(board_poe_portConf_get(lport, row));
    return SYS_ERR_OK;
}

sys_err_t poe_boardClassLimit_get(u32 pdClass, u32 *limit)
{
    SYS_PARAM_CHK(pdClass >= POE_CLASSES, SYS_ERR_INPUT);
    SYS_NULL_CHK(limit);

    SYS_ERR_CHK(board_poe_classLimit_get(pdClass, limit));
    return SYS_ERR_OK;
}

sys_err_t poe_boardLedEnable_get(u32 index, u32 *mode)
{
    SYS_PARAM_CHK(index != BOARD_POE_LED_MODE, SYS_ERR_INPUT);

    SYS_ERR_CHK(board_poe_led_get(index, mode));
    return SYS_ERR_OK;
}

sys_err_t poe_dbg_raw_set(u8 *request, u32 *requestLength, u8 *reply, u32 *replyLength)
{
    SYS_NULL_CHK(request);
    SYS_NULL_CHK(reply);
    return poe_slot(&poe_mapper_t::dbg_raw_set).if_filled(request, requestLength, reply, replyLength);
}

sys_err_t poe_dbg_memory_access(u32 operation, u32 width, u32 address, u32 *data)
{
    SYS_NULL_CHK(data);
    SYS_PARAM_CHK(operation >= POE_DBG_OPERATIONS, SYS_ERR_INPUT);
    SYS_PARAM_CHK(width >= POE_DBG_WIDTHS, SYS_ERR_INPUT);
    return poe_slot(&poe_mapper_t::dbg_memory_access).if_filled(operation, width, address, data);
}

sys_err_t poe_dbg_boardStatus_get(u32 type, u32 code, poe_dbgBoardStatus_t *status)
{
    SYS_NULL_CHK(status);
    return poe_slot(&poe_mapper_t::dbg_boardStatus_get).if_filled(type, code, status);
}

int poe_proc_dump(seq_file *file)
{
    sys_err_t result = sys_read_once(g_poe_info.initResult);

    os_seq_printf(file, "\nPoE Initial Result : %s. (%d)\n\n",
                  result == SYS_ERR_OK ? "Success." : "FAILED ! Please check PSE hardware", result);
    os_seq_printf(file, "\n===== PoE Global Information =====\n\n");
    const bool enabled = sys_read_once(g_poe_info.enable) && !board_poe_readyHold_ret();
    os_seq_printf(file, "PSE Enabled  : %s.\n", enabled ? "Enabled" : "Disabled");
    os_seq_printf(file, "Limit Mode   : %s Limit.\n", _poe_text_ret(text_limitMode, g_poe_info.limitMode));
    os_seq_printf(file, "\n===== PoE Port Information =====\n\n");
    os_seq_printf(file, "| Port | Enabled | Limit-Type | Startup-Mode | User (mW) | LLDP (mW) | Priority |\n");
    os_seq_printf(file, "|------|---------|------------|--------------|-----------|-----------|----------|\n");

    for (u32 lport : poe_ports()) {
        const poe_portInfo_t &port = g_poe_info.port[lport];

        os_seq_printf(file, "  %3u    %5s   %10s  %14s  %10u  %10u    %6s\n", sys_port_lport2uport_ret(lport),
                      sys_read_once(port.enable) ? "True" : "False", _poe_text_ret(text_limitMode, port.limitMode),
                      _poe_text_ret(text_powerMode, port.powerMode), sys_read_once(port.userLimit),
                      sys_read_once(port.l2Power), _poe_text_ret(text_priority, port.priority));
    }
    return 0;
}
