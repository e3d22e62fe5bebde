// The ports' settings, measurements, status and counters.
#include <algorithm>
#include <iterator>

#include "plat/linux/board/poe/pd69100/pd69100.h"

namespace {

// A limit is sent with this margin as long as the sum stays within the second figure. All in mW.
constexpr u32 LIMIT_MARGIN = 1500;
constexpr u32 MAX_LIMIT_WITH_MARGIN = 36000;
constexpr u32 MAX_LIMIT = 0xFFFF;

constexpr u32 MV_PER_DECIVOLT = 100;

struct pd69100_priority_t {
    u32 priority;
    u32 code;
};

constexpr pd69100_priority_t priority_codes[] = {
    {POE_PRIORITY_CRITICAL, 1}, {POE_PRIORITY_HIGH, 2}, {POE_PRIORITY_LOW, 3}};

// Which counter each of a port status's increments belongs to.
constexpr u32 increment_counters[POE_COUNTERS] = {0, 1, 2, 4, 3};

poe_counter_table g_pd69100_statusCntr;

// Reading a port's status also takes its counter increments from the controller, so they are kept here.
sys_err_t _poe_pd69100_portStatus_get(u32 lport, pd69100_port_t *port)
{
    pd69100_msg_t reply;

    SYS_ERR_CHK(pd69100_cmd_get(PD69100_GET_PORT_STATUS, &reply, {lport}));
    *port = reply.port;
    for (u32 i = 0; i < POE_COUNTERS; i++)
        g_pd69100_statusCntr.add(lport, increment_counters[i], port->increments[i]);
    return SYS_ERR_OK;
}

// pd69100_ports_apply for an `action(lport, the port's status, its element)`.
template <typename Element, typename Action>
sys_err_t _pd69100_ports_withStatus(const sys_logic_portmask_t &ports, Element *elements, Action action)
{
    return pd69100_ports_apply(ports, elements, [&](u32 lport, Element &element) {
        pd69100_port_t port;
        sys_err_t err = _poe_pd69100_portStatus_get(lport, &port);

        return err ? err : action(lport, port, element);
    });
}

} // namespace

sys_err_t pd69100_ports_check(const sys_logic_portmask_t &ports, const void *elements)
{
    SYS_NULL_CHK(elements);
    SYS_PARAM_CHK(poe_table_ports(front_ports(ports)) != poe_ports(ports), SYS_ERR_POE_PORT);
    return SYS_ERR_OK;
}

// The command also carries the port's standard, which must stay as it is.
sys_err_t poe_pd69100_portAdminEnable_set(sys_logic_portmask_t ports, const u32 *enables)
{
    return _pd69100_ports_withStatus(ports, enables, [](u32 lport, const pd69100_port_t &port, u32 enable) {
        return pd69100_cmd_set(PD69100_SET_PORT_ENABLE, {lport, enable == SYS_ENABLED, port.is_at()});
    });
}

sys_err_t poe_pd69100_portAdminEnable_get(sys_logic_portmask_t ports, u32 *enables)
{
    return _pd69100_ports_withStatus(ports, enables, [](u32, const pd69100_port_t &port, u32 &enable) {
        enable = (port.config & port.ENABLED) != 0;
        return SYS_ERR_OK;
    });
}

sys_err_t poe_pd69100_portPriority_set(sys_logic_portmask_t ports, const u32 *priorities)
{
    return pd69100_ports_apply(ports, priorities, [](u32 lport, u32 priority) -> sys_err_t {
        const auto *row = std::ranges::find(priority_codes, priority, &pd69100_priority_t::priority);

        if (row == std::end(priority_codes))
            return SYS_ERR_OUT_OF_RANGE;
        return pd69100_cmd_set(PD69100_SET_PORT_PRIORITY, {lport, row->code});
    });
}

sys_err_t poe_pd69100_portPriority_get(sys_logic_portmask_t ports, u32 *priorities)
{
    return pd69100_ports_read(PD69100_GET_PORT_PRIORITY, ports, priorities, [](const auto &reply, u32 &priority) {
        const auto *row = std::ranges::find(priority_codes, reply.priorityCode, &pd69100_priority_t::code);

        if (row == std::end(priority_codes))
            return SYS_ERR_OUT_OF_RANGE;
        priority = row->priority;
        return SYS_ERR_OK;
    });
}

sys_err_t poe_pd69100_portPowerLimit_set(sys_logic_portmask_t ports, const u32 *limits)
{
    return pd69100_ports_apply(ports, limits, [](u32 lport, u32 limit) -> sys_err_t {
        if (limit > MAX_LIMIT)
            return SYS_ERR_OUT_OF_RANGE;
        if (limit + LIMIT_MARGIN <= MAX_LIMIT_WITH_MARGIN)
            limit += LIMIT_MARGIN;
        return pd69100_cmd_set(PD69100_SET_PORT_LIMIT, {lport, limit});
    });
}

// Gives the controller's figure, margin included.
sys_err_t poe_pd69100_portPowerLimit_get(sys_logic_portmask_t ports, u32 *limits)
{
    return pd69100_ports_read(PD69100_GET_PORT_LIMIT, ports, limits, [](const auto &reply, u32 &limit) {
        limit = reply.limit.configured;
        return SYS_ERR_OK;
    });
}

sys_err_t poe_pd69100_portPower_get(sys_logic_portmask_t ports, poe_portPower_t *power)
{
    return pd69100_ports_read(PD69100_GET_PORT_POWER, ports, power, [](const auto &reply, poe_portPower_t &port) {
        port = {reply.measured.power, reply.measured.voltage * MV_PER_DECIVOLT, reply.measured.current};
        return SYS_ERR_OK;
    });
}

sys_err_t poe_pd69100_portStatus_get(sys_logic_portmask_t ports, poe_portStatus_t *status)
{
    return _pd69100_ports_withStatus(ports, status, [](u32, const pd69100_port_t &port, poe_portStatus_t &out) {
        out.at = port.is_at();
        out.pdClass = std::min<u32>(port.pdClass, POE_CLASS_UNKNOWN);
        out.state = pd69100_portState_ret(port.code);
        out.code = port.code;
        out.maxPower = g_pd69100_classPower[out.at ? POE_CLASS_4 : POE_CLASS_3];
        out.classPower = out.pdClass == POE_CLASS_UNKNOWN ? out.maxPower : g_pd69100_classPower[out.pdClass];
        return SYS_ERR_OK;
    });
}

// What status reads have counted for ports outside the mask is dropped, so ask for all ports at once.
sys_err_t poe_pd69100_portStats_get(sys_logic_portmask_t ports, poe_portStats_t *stats)
{
    sys_err_t err = pd69100_ports_apply(ports, stats, [](u32 lport, poe_portStats_t &counts) {
        if (sys_err_t failure = pd69100_portStats_get(lport, &counts))
            return failure;

        g_pd69100_statusCntr.add(lport, counts);
        counts = g_pd69100_statusCntr.take(lport);
        return sys_err_t{SYS_ERR_OK};
    });

    if (err == SYS_ERR_OK && poe_ports(ports).any())
        g_pd69100_statusCntr.clear(poe_ports() - ports);
    return err;
}
