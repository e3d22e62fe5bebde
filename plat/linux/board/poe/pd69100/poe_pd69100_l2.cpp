// Power requests that devices make over LLDP.
#include <algorithm>

#include "plat/linux/board/poe/pd69100/pd69100.h"

namespace {

// The type byte.
enum : u8 {
    TYPE_1 = 0x40,
    TYPE_OTHER = 0xC0,
    TYPE_READ_AS_2 = 0x80,
    SOURCE_1 = 0x10,
    SOURCE_2 = 0x20,
    PRIORITY_HIGH = 0x02,
};

// What the controller is given with every request.
constexpr u32 REQUEST_OPTION_1 = 100;
constexpr u32 REQUEST_OPTION_2 = 1;

constexpr u32 _pd69100_typeByte_ret(const poe_l2Data_t &request)
{
    u32 type = request.type == POE_L2_TYPE_1 ? TYPE_1 : TYPE_OTHER;

    if (request.source == POE_L2_SOURCE_1)
        return type | SOURCE_1;
    return request.source == POE_L2_SOURCE_2 ? type | SOURCE_2 : type;
}

// Up to the controller's unit. A power too large for that stays as it is, and is denied.
constexpr u32 _pd69100_power_round(u32 power)
{
    u32 rounded = (power + POE_MW_PER_DECIWATT - 1) / POE_MW_PER_DECIWATT * POE_MW_PER_DECIWATT;

    return std::max(power, rounded);
}

bool _pd69100_request_fits(u32 lport, u32 request, u32 held, const poe_power_t &power, const poe_portStatus_t &status)
{
    u32 remaining = power.budget - std::min(power.allocated, power.budget);

    if (request > held && request - held > remaining) {
        POE_DBG(SYS_DBG_INFO,
                "Port %s: Power request of layer 2 allocation %u mW denied, insufficient remaining power %u mw\n",
                sys_port_lPortStr_ret(lport), request, remaining);
        return false;
    }
    if (request > status.classPower) {
        POE_DBG(SYS_DBG_INFO,
                "Port %s: Power request of layer 2 allocation %u mW denied, exceed class%u limit power %u mw\n",
                sys_port_lPortStr_ret(lport), request, status.pdClass, status.classPower);
        return false;
    }
    return true;
}

sys_err_t _pd69100_request_send(u32 lport, const poe_l2Data_t &request)
{
    u32 type = _pd69100_typeByte_ret(request), power = request.power / POE_MW_PER_DECIWATT;

    SYS_ERR_HDL(pd69100_cmd_set(PD69100_SET_PORT_L2, {lport, type, power, power, REQUEST_OPTION_1, REQUEST_OPTION_2}));
    POE_DBG(SYS_DBG_INFO, "Port %s: Power request of layer 2 allocation %u mW, with type 0x%02x\n",
            sys_port_lPortStr_ret(lport), request.power, type);
    return SYS_ERR_OK;
}

// A port without a request holds the limit that is in force.
sys_err_t _pd69100_request_read(u32 lport, poe_l2Data_t &data)
{
    pd69100_msg_t reply;

    if (sys_err_t err = pd69100_cmd_get(PD69100_GET_PORT_L2, &reply, {lport}))
        return err;

    data = {
        .power = reply.l2.requested * POE_MW_PER_DECIWATT,
        .source = reply.l2.type & SOURCE_2 ? POE_L2_SOURCE_2 : POE_L2_UNKNOWN,
        .type = reply.l2.type & TYPE_READ_AS_2 ? POE_L2_TYPE_2 : POE_L2_UNKNOWN,
        .flag = reply.l2.flagClear == 0,
        .priority = reply.l2.type & PRIORITY_HIGH ? POE_PRIORITY_HIGH : POE_PRIORITY_LOW,
    };
    if (data.power != 0)
        return SYS_ERR_OK;

    if (sys_err_t err = pd69100_cmd_get(PD69100_GET_PORT_LIMIT, &reply, {lport}))
        return err;
    data.power = reply.limit.inForce;
    return SYS_ERR_OK;
}

} // namespace

sys_err_t poe_pd69100_portL2Data_get(sys_logic_portmask_t ports, poe_l2Data_t *data)
{
    return pd69100_ports_apply(ports, data, _pd69100_request_read);
}

// The first request that is denied or asks for nothing ends the call, with success.
sys_err_t poe_pd69100_portL2Data_set(sys_logic_portmask_t ports, poe_l2Data_t *requests)
{
    if (sys_err_t err = pd69100_ports_check(ports, requests); err || poe_ports(ports).none())
        return err;

    sys_buffer<poe_l2Data_t> held(SYS_COMP_POE, POE_MAX_PORTS);
    sys_buffer<poe_portStatus_t> status(SYS_COMP_POE, POE_MAX_PORTS);
    poe_power_t power{};

    // The two port reads refuse a table that could not be allocated.
    SYS_ERR_HDL(poe_pd69100_power_get(&power));
    SYS_ERR_HDL(poe_pd69100_portL2Data_get(ports, held.get()));
    SYS_ERR_HDL(poe_pd69100_portStatus_get(ports, status.get()));

    for (u32 lport : poe_ports(ports)) {
        poe_l2Data_t &request = requests[lport];
        pd69100_msg_t allocation;

        request.power = _pd69100_power_round(request.power);
        if (!_pd69100_request_fits(lport, request.power, held[lport].power, power, status[lport]))
            break;

        SYS_ERR_HDL(pd69100_cmd_get(PD69100_GET_MASK, &allocation, {PD69100_MASK_L2_ALLOCATION}));
        if (allocation.maskValue == SYS_DISABLED) {
            POE_DBG(SYS_DBG_INFO,
                    "Port %s: Power request of layer 2 allocation %u mW denied, layer2 power allocation disabled\n",
                    sys_port_lPortStr_ret(lport), request.power);
            break;
        }
        if (request.power == 0)
            break;
        if (sys_err_t err = _pd69100_request_send(lport, request))
            return err;
    }
    return SYS_ERR_OK;
}
