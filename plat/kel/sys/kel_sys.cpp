// The system's status, and what user space keeps in the module.
#include "plat/kel/sys/kel_sys.h"

#include <algorithm>

#include "os/clock.h"
#include "os/console.h"
#include "os/system.h"
#include "plat/common/sys.h"
#include "plat/common/sys_message.h"
#include "plat/common/sys_notifier.h"
#include "plat/linux/board/led/board_led.h"
#include "siblings/qon/port.h"
#include "siblings/qon/switch.h"
#include "siblings/qoncore/hwp.h"

namespace {

u32 system_status = KEL_SYS_STATUS_INIT;
kel_sys_info_t g_sysinfo;
i32 tz_difference;
u32 resetButtonStatus;
u32 ip_conn_ready;
bool unkillable_given;

template <typename T> sys_err_t _kel_sys_answer(T *out, T value, sys_site_t site = sys_site_t::here())
{
    if (!out)
        return sys_check_param(SYS_ERR_NULL_POINTER, site);

    *out = value;
    return SYS_ERR_OK;
}

void _kel_sys_text_announce(u32 event, const char (&text)[KEL_SYS_TEXT_SIZE])
{
    sys_nt_sys_data_t data{};
    static_assert(sizeof(data.text) > sizeof(text), "the event's text is terminated even if the user's is not");

    std::ranges::copy(text, data.text);
    sys_notifier_event_dispatcher(SYS_NT_SYSTEM, event, &data);
}

} // namespace

sys_err_t kel_sys_init()
{
    SYS_ERR_CHK(kel_sys_mgmtMac_set());
    SYS_ERR_CHK(kel_sys_cpuQueueUltz_set());
    SYS_ERR_XLATE_CHK(qon_switch_snapMode_set(SYS_UNIT, QON_SNAP_MODE_ANY_OUI));
    return SYS_ERR_OK;
}

sys_err_t kel_sys_status_set(u32 status)
{
    SYS_PARAM_CHK(status >= KEL_SYS_STATUS_END, SYS_ERR_INPUT);

    if (status == KEL_SYS_STATUS_STOP_LINK_MONITOR) {
        qon_port_linkMon_disable(SYS_UNIT);
    } else if (sys_exchange(system_status, status) != status) {
        sys_nt_sys_data_t data{};

        data.status = status;
        SYS_ERR_CHK(sys_notifier_event_dispatcher(SYS_NT_SYSTEM, SYS_NT_SYS_STATUS_CHG, &data));
    }
    return SYS_ERR_OK;
}

sys_err_t kel_sys_status_get(u32 *status)
{
    return _kel_sys_answer(status, sys_read_once(system_status));
}

sys_err_t kel_sys_info_set(const kel_sys_info_t *info)
{
    SYS_NULL_CHK(info);

    sys_copy_once(g_sysinfo, *info);
    _kel_sys_text_announce(SYS_NT_SYS_NAME_CHG, info->name);
    _kel_sys_text_announce(SYS_NT_SYS_DESCRIPTION_CHG, info->description);
    return SYS_ERR_OK;
}

sys_err_t kel_sys_info_get(const kel_sys_info_t **info)
{
    return _kel_sys_answer<const kel_sys_info_t *>(info, &g_sysinfo);
}

sys_err_t kel_sys_tz_diff_set(i32 difference)
{
    sys_write_once(tz_difference, difference);
    return SYS_ERR_OK;
}

sys_err_t kel_sys_tz_diff_get(i32 *difference)
{
    return _kel_sys_answer(difference, sys_read_once(tz_difference));
}

sys_err_t kel_sys_ipConnReady_set(u32 ready)
{
    sys_write_once(ip_conn_ready, ready != 0);
    return SYS_ERR_OK;
}

sys_err_t kel_sys_ipConnReady_get(u32 *ready)
{
    return _kel_sys_answer(ready, sys_read_once(ip_conn_ready));
}

sys_err_t kel_sys_resetStatus_set(u32 status)
{
    if (status == KEL_SYS_RESET_STATUS_LED)
        board_led_act_set(BOARD_LED_SYSTEM, BOARD_LED_ACT_OFF);
    else
        sys_message_send(TOV_MSG_RESET_STATUS, status);
    return SYS_ERR_OK;
}

sys_err_t kel_sys_resetStatus_get(u32 *status)
{
    SYS_NULL_CHK(status);

    *status = sys_exchange(resetButtonStatus, 0);
    return SYS_ERR_OK;
}

sys_err_t kel_sys_sig_unkillable_set(const char *name)
{
    SYS_NULL_CHK(name);

    if (sys_exchange(unkillable_given, true)) {
        SYS_DBG(SYS_COMP_SYS, SYS_DBG_WARNING, "Duplicate configure signal unkillable process: %s", name);
    } else {
        os_process_make_unkillable();
        SYS_DBG(SYS_COMP_SYS, SYS_DBG_INFO, "System signal unkillable process: %s", name);
    }
    return SYS_ERR_OK;
}

sys_err_t kel_sys_watchdog_set(u32 enable)
{
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    return SYS_ERR_OK;
}

sys_err_t kel_sys_jiffies_get(u32 *ticks)
{
    return _kel_sys_answer<u32>(ticks, os_jiffies());
}

sys_err_t kel_sys_hz_get(u32 *hz)
{
    return _kel_sys_answer<u32>(hz, OS_HZ);
}

sys_err_t kel_sys_cpuFreq_get(u32 *frequency)
{
    SYS_NULL_CHK(frequency);

    drv_swcore_CPU_freq_get(SYS_UNIT, frequency);
    return SYS_ERR_OK;
}

sys_err_t kel_sys_firmwareDate_get(char *text, u32 size)
{
    constexpr char BEFORE_DATE[] = "PREEMPT";

    SYS_NULL_CHK(text);

    const char *stamp = os_version_stamp();
    if (const char *word = strstr(stamp, BEFORE_DATE))
        stamp = word + strnlen(word, strlen(BEFORE_DATE) + 1);

    memset(text, 0, size);
    os_snprintf(text, size, "%s", stamp);
    return SYS_ERR_OK;
}
