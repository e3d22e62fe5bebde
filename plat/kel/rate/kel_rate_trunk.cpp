// A port that joins a trunk takes the trunk's limits. Nothing but the chip keeps them: a setting of the trunk is
// written on each of its members, so the new members are written with what the lowest of the earlier ones holds.
// A port that leaves keeps them, as it has no limits of its own to go back to.
#include <tov/qos.h>

#include "plat/common/sys_notifier.h"
#include "plat/common/sys_undo.h"
#include "plat/kel/rate/kel_rate_private.h"
#include "plat/kel/trunk/kel_trunk.h"

namespace {

bool _kel_rate_everyChip_ret()
{
    return true;
}

// Of a port, or of a port and a queue or storm type, on the chips that keep it for each port. A rate comes before
// its enable, so that no port ever limits by a rate that is not the trunk's.
constexpr struct {
    qon_err_t (*get)(u32 unit, u32 port, u32 *value);
    qon_err_t (*set)(u32 unit, u32 port, u32 value);
    bool (*kept)();
} port_limits[] = {
    {qon_rate_portIgrBwCtrlRate_get, qon_rate_portIgrBwCtrlRate_set, _kel_rate_everyChip_ret},
    {qon_rate_portIgrBwCtrlEnable_get, qon_rate_portIgrBwCtrlEnable_set, _kel_rate_everyChip_ret},
    {_kel_rate_igrBurst_read, _kel_rate_igrBurst_write, _kel_rate_hasPortIgrBurst_ret},
    {qon_rate_portEgrBwCtrlRate_get, qon_rate_portEgrBwCtrlRate_set, _kel_rate_everyChip_ret},
    {qon_rate_portEgrBwCtrlEnable_get, qon_rate_portEgrBwCtrlEnable_set, _kel_rate_everyChip_ret},
    {qon_rate_portEgrBwCtrlBurstSize_get, qon_rate_portEgrBwCtrlBurstSize_set, kel_chip_is_jut},
};

constexpr kel_trunk_chipSetting_t keyed_limits[] = {
    {qon_rate_portEgrQueueBwCtrlRate_get, qon_rate_portEgrQueueBwCtrlRate_set, KEL_QOS_QUEUES, _kel_rate_everyChip_ret},
    {qon_rate_portEgrQueueBwCtrlEnable_get, qon_rate_portEgrQueueBwCtrlEnable_set, KEL_QOS_QUEUES,
     _kel_rate_everyChip_ret},
    {qon_rate_portEgrQueueBwCtrlBurstSize_get, qon_rate_portEgrQueueBwCtrlBurstSize_set, KEL_QOS_QUEUES,
     kel_chip_is_jut},
    {qon_rate_portStormCtrlRate_get, qon_rate_portStormCtrlRate_set, KEL_RATE_STORM_END, _kel_rate_everyChip_ret},
    {qon_rate_portStormCtrlTypeSel_get, qon_rate_portStormCtrlTypeSel_set, KEL_RATE_STORM_END, _kel_rate_everyChip_ret},
    {qon_rate_portStormCtrlEnable_get, qon_rate_portStormCtrlEnable_set, KEL_RATE_STORM_END, _kel_rate_everyChip_ret},
};

sys_err_t _kel_rate_limits_copy(const sys_physic_port_t &from, const sys_physic_port_t &to)
{
    for (auto [get, set, kept] : port_limits) {
        u32 value = 0;

        if (!kept())
            continue;
        SYS_ERR_XLATE_CHK(get(from.unit, from.port, &value));
        SYS_ERR_XLATE_CHK(set(to.unit, to.port, value));
    }
    for (auto [get, set, keys, kept] : keyed_limits)
        for (u32 key = 0; key < keys && kept(); key++) {
            u32 value = 0;

            SYS_ERR_XLATE_CHK(get(from.unit, from.port, key, &value));
            SYS_ERR_XLATE_CHK(set(to.unit, to.port, key, value));
        }
    return SYS_ERR_OK;
}

// Called under g_vlan_lock, with the trunk's members already holding the ports that join.
sys_err_t _kel_rate_trunkJoin_handler(u32, void *data)
{
    SYS_NULL_CHK(data);
    const auto &event = *static_cast<const kel_trunk_event_t *>(data);
    sys_logic_portmask_t members;
    sys_physic_port_t from;
    u32 earliest;

    SYS_ERR_CHK(kel_trunk_joinMembers_get(&event, &members, &earliest));
    // A trunk without members has had nowhere to keep a setting.
    if (earliest == SYS_PORT_NONE)
        return SYS_ERR_OK;

    SYS_ERR_CHK(sys_logic_to_physic_port(earliest, &from));
    for (u32 lport : front_ports(event.portmask)) {
        sys_physic_port_t to;

        SYS_ERR_CHK(sys_logic_to_physic_port(lport, &to));
        SYS_ERR_CHK(_kel_rate_limits_copy(from, to));
    }
    return SYS_ERR_OK;
}

} // namespace

sys_err_t _kel_rate_trunk_init()
{
    SYS_ERR_CHK((sys_notifier_observer_keep<SYS_NT_TRUNK, _kel_rate_trunkJoin_handler>("rate", SYS_NT_TRK_MBR_JOIN,
                                                                                       SYS_NT_PRI_MID)));
    return SYS_ERR_OK;
}
