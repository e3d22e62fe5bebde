// Converts power requests between the terms of LLDP and those of the core. The callers have checked the port.
#include <algorithm>

#include "plat/linux/board/poe/common/poe_core.h"

namespace {

// The largest request that can be multiplied into mW without overflowing 32 bits; larger ones are
// cut down to it.
constexpr u32 MAX_DECIWATTS = ~0u / POE_MW_PER_DECIWATT;

// A priority that LLDP does not define becomes the lowest, so it cannot gain precedence.
constexpr poe_priority_t _poe_priority_fromLldp(u32 priority)
{
    switch (priority) {
    case BOARD_LLDP_POE_PRIORITY_CRITICAL:
        return POE_PRIORITY_CRITICAL;
    case BOARD_LLDP_POE_PRIORITY_HIGH:
        return POE_PRIORITY_HIGH;
    default:
        return POE_PRIORITY_LOW;
    }
}

// LLDP has no medium level, so a medium port is told as low.
constexpr board_lldp_poePriority_t _poe_priority_toLldp(u32 priority)
{
    switch (priority) {
    case POE_PRIORITY_CRITICAL:
        return BOARD_LLDP_POE_PRIORITY_CRITICAL;
    case POE_PRIORITY_HIGH:
        return BOARD_LLDP_POE_PRIORITY_HIGH;
    case POE_PRIORITY_MEDIUM:
    case POE_PRIORITY_LOW:
        return BOARD_LLDP_POE_PRIORITY_LOW;
    default:
        return BOARD_LLDP_POE_PRIORITY_UNKNOWN;
    }
}

} // namespace

sys_err_t poe_portL2Request_set(u32 lport, const poe_l2Data_t &request)
{
    u32 mode;

    // Only the class mode takes requests from LLDP. In the other modes the request is dropped and
    // the call still succeeds.
    SYS_ERR_CHK(poe_limitMode_get(&mode));
    if (mode != POE_LIMIT_CLASS)
        return SYS_ERR_OK;

    // The table is indexed by logical port, hence its full size for a single port. Only the
    // element of `lport` is filled, and the mask names no other.
    sys_buffer<poe_l2Data_t> table(SYS_COMP_POE, POE_MAX_PORTS);
    if (!table)
        return SYS_ERR_NO_MEMORY;

    table[lport] = request;
    return poe_portL2Data_set(sys_logic_portmask_t::of(lport), table.get());
}

sys_err_t poe_portAdminL2Data_set(u32 lport, u32 power, u32 priority, u32 source, u32 type, u32 flag)
{
    // Brings every field into the core's range, so that odd values from a neighbour are replaced
    // rather than refused.
    const poe_l2Data_t request = {
        .power = std::min(power, MAX_DECIWATTS) * POE_MW_PER_DECIWATT,
        .source = source <= POE_L2_SOURCE_2 ? source : POE_L2_UNKNOWN,
        .type = type == POE_L2_TYPE_1 ? POE_L2_TYPE_1 : POE_L2_TYPE_OTHER,
        .flag = flag == SYS_ENABLED,
        .priority = _poe_priority_fromLldp(priority),
    };

    SYS_ERR_CHK(poe_portL2Request_set(lport, request));
    return SYS_ERR_OK;
}

sys_err_t poe_portAdminL2Data_get(u32 lport, board_lldp_poeData_t *data)
{
    sys_buffer<poe_l2Data_t> table(SYS_COMP_POE, POE_MAX_PORTS);

    // A failed allocation returns here, before the table is used.
    SYS_ERR_CHK(table ? poe_portL2Data_get(sys_logic_portmask_t::of(lport), table.get()) : SYS_ERR_NO_MEMORY);

    // The division below rounds down to whole 0.1 W, so 25,570 mW is given as 255.
    const poe_l2Data_t &held = table[lport];
    *data = {
        .power = held.power / POE_MW_PER_DECIWATT,
        .priority = _poe_priority_toLldp(held.priority),
        .source = held.source <= POE_L2_SOURCE_BOTH ? held.source : POE_L2_UNKNOWN,
        .type = held.type == POE_L2_TYPE_2 ? POE_L2_TYPE_2 : POE_L2_UNKNOWN,
        .flag = held.flag == SYS_ENABLED,
    };
    return SYS_ERR_OK;
}
