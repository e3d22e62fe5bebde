// The events thread, which finds port changes and collects counters by polling.
#include <span>

#include "plat/common/sys_log.h"
#include "plat/common/sys_thread.h"
#include "plat/linux/board/poe/pd69100/pd69100.h"

namespace {

constexpr u32 CYCLE_MS = 5000;
constexpr u32 NO_INTERRUPTS = 0;

// A part of the all-ports status: its first port, and where in the reply's data each port's code is.
struct pd69100_part_t {
    u32 firstPort;
    std::span<const u8> positions;
};

constexpr u8 full_part[PD69100_DATA_SIZE] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr u8 short_part[] = {0, 1, 5, 6};
constexpr pd69100_part_t status_parts[PD69100_PARTS] = {
    {0, full_part}, {11, full_part}, {22, short_part}, {26, full_part}, {37, full_part}};

// Which counter each of the controller's counter types belongs to.
constexpr u32 type_counters[POE_COUNTERS] = {4, 3, 1, 0, 2};

struct pd69100_portCode_t {
    bool known; // false until the port's status has been read: code 0 would mean "powered"
    u8 code;

    bool operator==(const pd69100_portCode_t &) const = default;
    poe_portState_t state() const { return known ? pd69100_portState_ret(code) : POE_PORT_OFF; }
};

using pd69100_portCodes_t = std::array<pd69100_portCode_t, POE_MAX_PORTS>;

// Guards the next two, and is held while the monitor runs, so that it hears of states in the order they arose.
// Once the events thread runs, it is the only writer of the codes.
constinit sys_mutex events_lock(SYS_COMP_POE, "poe events");
pd69100_portCodes_t g_pd69100_portStatus;
poe_portEventMon_cb_t g_pd69100_eventMon;

poe_counter_table g_pd69100_eventCntr;

// The ports of a part that cannot be read keep their codes.
pd69100_portCodes_t _pd69100_portState_refresh(pd69100_portCodes_t codes)
{
    for (u32 part = 0; part < PD69100_PARTS && status_parts[part].firstPort < sys_front_port_num_ret(); part++) {
        pd69100_msg_t reply;
        u32 lport = status_parts[part].firstPort;

        if (pd69100_cmd_get(PD69100_GET_ALL_STATUS, &reply, {part}) == SYS_ERR_OK)
            for (u8 position : status_parts[part].positions)
                codes[lport++] = {true, reply.data[position]};
    }
    return codes;
}

void _pd69100_portEvent_notify(u32 lport, pd69100_portCode_t port)
{
    const poe_portStatusState_t status = {port.state(), port.code};

    if (g_pd69100_eventMon)
        g_pd69100_eventMon(lport, &status);
}

void _pd69100_portChange_log(u32 lport, pd69100_portCode_t before, pd69100_portCode_t now)
{
    auto idle = [](poe_portState_t state) { return state == POE_PORT_OFF || state == POE_PORT_DETECTING; };
    const char *name = sys_port_lPortStr_ret(lport);
    const char *power = poe_onOff_ret(now.state() == POE_PORT_POWERED);
    const char *text = pd69100_asicStatusStr_ret(POE_STATUS_PORT, now.code);

    POE_DBG(SYS_DBG_DETAIL, "Port %s is %s: %s (0x%02x -> 0x%02x)\n", name, power, text, before.code, now.code);
    if (!idle(before.state()) || !idle(now.state()))
        SYS_LOG(SYS_LOG_POE_PORT_STATUS_CHANGE, name, power, text);
}

sys_err_t _pd69100_port_scan()
{
    const pd69100_portCodes_t before = g_pd69100_portStatus, now = _pd69100_portState_refresh(before);

    SYS_LOCK(events_lock);
    g_pd69100_portStatus = now;
    for (u32 lport : poe_ports()) {
        if (now[lport] != before[lport]) {
            _pd69100_portEvent_notify(lport, now[lport]);
            _pd69100_portChange_log(lport, before[lport], now[lport]);
        }
    }
    return SYS_ERR_OK;
}

void _pd69100_counters_collect(u32 type)
{
    for (u32 part = 0; part < PD69100_PARTS && part * PD69100_DATA_SIZE < sys_front_port_num_ret(); part++) {
        pd69100_msg_t reply;
        u32 lport = part * PD69100_DATA_SIZE;

        if (pd69100_cmd_get(PD69100_GET_ALL_COUNTERS, &reply, {type, part}) == SYS_ERR_OK)
            for (u8 increment : reply.data)
                g_pd69100_eventCntr.add(lport++, type_counters[type], increment);
    }
}

void _pd69100_events_thread()
{
    u32 cycle = 0;

    do {
        pd69100_msg_t reply;

        if (pd69100_cmd_get(PD69100_GET_SYSTEM, &reply) == SYS_ERR_OK)
            _pd69100_port_scan();
        _pd69100_counters_collect(cycle++ % POE_COUNTERS);
    } while (sys_sleep_ms(CYCLE_MS));
}

constinit sys_thread events_thread(SYS_COMP_POE, "PoE Events Thread", POE_THREAD_PRIORITY, _pd69100_events_thread);

} // namespace

sys_err_t pd69100_ctrl_lock_create()
{
    return events_lock.create();
}

sys_err_t pd69100_ctrl_init()
{
    SYS_ERR_CHK(pd69100_cmd_set(PD69100_SET_INTERRUPTS, {NO_INTERRUPTS}));
    g_pd69100_portStatus = _pd69100_portState_refresh({});

    SYS_ERR_NORET(events_thread.start());
    POE_DBG(SYS_DBG_DETAIL, "Event handler is Polling driven\n");
    return SYS_ERR_OK;
}

sys_err_t pd69100_ctrl_exit()
{
    events_thread.stop();
    g_pd69100_eventMon = nullptr;
    return SYS_ERR_OK;
}

sys_err_t pd69100_portEventMon_register(poe_portEventMon_cb_t callback)
{
    SYS_NULL_CHK(callback);

    SYS_LOCK(events_lock);
    g_pd69100_eventMon = callback;
    for (u32 lport : poe_ports())
        _pd69100_portEvent_notify(lport, g_pd69100_portStatus[lport]);
    return SYS_ERR_OK;
}

sys_err_t pd69100_portStats_get(u32 lport, poe_portStats_t *stats)
{
    POE_LPORT_CHK(lport);
    SYS_NULL_CHK(stats);

    *stats = g_pd69100_eventCntr.take(lport);
    return SYS_ERR_OK;
}
