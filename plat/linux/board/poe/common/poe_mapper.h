// The operations of a PoE controller's driver, and what the drivers share with the core.
#pragma once

#include "plat/common/sys.h"
#include "plat/linux/board/poe/poe.h"

#define POE_DBG(level, ...) SYS_DBG(SYS_COMP_POE, level, __VA_ARGS__)
#define POE_LPORT_CHK(lport) SYS_PARAM_CHK(!poe_ports().test(lport), SYS_ERR_POE_PORT)

inline constexpr u32 POE_THREAD_PRIORITY = 100;
inline constexpr u32 POE_MW_PER_W = 1000;
inline constexpr u32 POE_MW_PER_DECIWATT = 100;

// The values of a poe_l2Data_t's source and type.
enum : u32 {
    POE_L2_UNKNOWN = 0,
    POE_L2_SOURCE_1 = 1,
    POE_L2_SOURCE_2 = 2,
    POE_L2_SOURCE_BOTH = 3,
    POE_L2_TYPE_1 = 1,
    POE_L2_TYPE_2 = 2,
    POE_L2_TYPE_OTHER = 3,
};

enum poe_fwResult_t : i32 {
    POE_FW_FAILED = -1,
    POE_FW_UPDATED = 0,
    POE_FW_UNCHANGED = 352,
};

struct poe_portStatusState_t {
    u32 state; // poe_portState_t
    u32 code;  // the controller's own
};

using poe_portEventMon_cb_t = sys_err_t (*)(u32 lport, const poe_portStatusState_t *status);

template <typename Element> using poe_portOp_t = sys_err_t (*)(sys_logic_portmask_t ports, Element *elements);

// An empty slot counts as an operation that succeeds and does nothing.
struct poe_mapper_t {
    u32 chipId;
    sys_err_t (*init)(poe_fwResult_t *fwResult);
    sys_err_t (*exit)();
    sys_err_t (*limitMode_set)(u32 mode);
    sys_err_t (*limitMode_get)(u32 *mode);
    sys_err_t (*legacyEnable_set)(u32 enable);
    sys_err_t (*legacyEnable_get)(u32 *enable);
    sys_err_t (*extParamEnable_set)(u32 index, u32 enable);
    sys_err_t (*extParamEnable_get)(u32 index, u32 *enable);
    sys_err_t (*power_get)(poe_power_t *power);
    sys_err_t (*power_set)(u32 power, u32 second);
    sys_err_t (*adminPower_set)(u32 value);
    sys_err_t (*status_get)(poe_status_t *status);
    poe_portOp_t<const u32> portAdminEnable_set;
    poe_portOp_t<u32> portAdminEnable_get;
    poe_portOp_t<const u32> portDetectMode_set;
    poe_portOp_t<u32> portDetectMode_get;
    poe_portOp_t<const u32> portPriority_set;
    poe_portOp_t<u32> portPriority_get;
    poe_portOp_t<const u32> portLimitMode_set;
    poe_portOp_t<const u32> portPowerLimit_set;
    poe_portOp_t<u32> portPowerLimit_get;
    poe_portOp_t<poe_l2Data_t> portL2Data_set;
    poe_portOp_t<poe_l2Data_t> portL2Data_get;
    poe_portOp_t<const u32> portPowerMode_set;
    poe_portOp_t<poe_portPower_t> portPower_get;
    poe_portOp_t<poe_portStatus_t> portStatus_get;
    poe_portOp_t<poe_portStatusState_t> portStatusState_get;
    // Hands out each increment once.
    poe_portOp_t<poe_portStats_t> portStats_get;
    // A driver that leaves this empty is polled through portStatusState_get.
    sys_err_t (*portEventMon_register)(poe_portEventMon_cb_t callback);
    sys_err_t (*portReset_set)(sys_logic_portmask_t ports);
    sys_err_t (*dbg_raw_set)(u8 *request, u32 *requestLength, u8 *reply, u32 *replyLength);
    sys_err_t (*dbg_memory_access)(u32 operation, u32 width, u32 address, u32 *data);
    sys_err_t (*dbg_boardStatus_get)(u32 type, u32 code, poe_dbgBoardStatus_t *status);
};

extern const poe_mapper_t _poe_pd69100_mapper;

// Null while no controller is selected.
extern const poe_mapper_t *pPoeMapper;

// The logical ports of a mask that have an element in the per-port arrays.
inline sys_logic_portmask_t poe_table_ports(const sys_logic_portmask_t &mask)
{
    return logic_ports(mask) & sys_logic_portmask_t::first_n(POE_MAX_PORTS);
}

// All PoE ports, and those among the ports of a mask.
inline sys_logic_portmask_t poe_ports()
{
    sys_logic_portmask_t ports{};

    sys_port_getAllPoePort(&ports);
    return poe_table_ports(ports);
}

inline sys_logic_portmask_t poe_ports(const sys_logic_portmask_t &mask)
{
    return mask & poe_ports();
}

// Counters for each port. Any threads may add, read and take at once; no count is lost or given out twice.
class poe_counter_table {
public:
    void add(u32 lport, u32 counter, u32 count)
    {
        __atomic_add_fetch(&rows_[lport].counter[counter], count, __ATOMIC_RELAXED);
    }

    void add(u32 lport, const poe_portStats_t &counts)
    {
        for (u32 i = 0; i < POE_COUNTERS; i++)
            add(lport, i, counts.counter[i]);
    }

    poe_portStats_t read(u32 lport) const
    {
        poe_portStats_t counts;
        for (u32 i = 0; i < POE_COUNTERS; i++)
            counts.counter[i] = sys_read_once(rows_[lport].counter[i]);
        return counts;
    }

    poe_portStats_t take(u32 lport)
    {
        poe_portStats_t counts;
        for (u32 i = 0; i < POE_COUNTERS; i++)
            counts.counter[i] = sys_exchange(rows_[lport].counter[i], 0);
        return counts;
    }

    void clear(const sys_logic_portmask_t &ports)
    {
        for (u32 lport : poe_table_ports(ports))
            take(lport);
    }

private:
    poe_portStats_t rows_[POE_MAX_PORTS];
};

// How log lines name a state.
constexpr const char *poe_onOff_ret(bool on)
{
    return on ? "on" : "off";
}
