#include <tov/qos.h>

#include "plat/kel/qos/kel_qos.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

sys_err_t _tov_qos_weights_set(tov_qos_ioctl_t &a)
{
    kel_qos_weights_t table;

    if (a.weights.table == 0)
        return kel_qos_portQueueWeight_set(a.weights.lport, nullptr);
    if (sys_err_t err = tov_copy_in(table, a.weights.table))
        return err;
    return kel_qos_portQueueWeight_set(a.weights.lport, &table);
}

constexpr tov_command<tov_qos_ioctl_t> commands[] = {
    {TOV_QOS_MODE_SET, [](auto &a) { return kel_qos_mode_set(a.value); }},
    {TOV_QOS_TRUSTTYPE_SET, [](auto &a) { return kel_qos_trustType_set(a.value); }},
    {TOV_QOS_PORTTRUSTTYPE_SET, [](auto &a) { return kel_qos_portTrustType_set(a.port.lport, a.port.value); }},
    {TOV_QOS_PORTQUEUEWEIGHT_SET, _tov_qos_weights_set},
    {TOV_QOS_PORTCOS_SET, [](auto &a) { return kel_qos_portCos_set(a.port.lport, a.port.value); }},
    {TOV_QOS_COSQUEUE_SET, [](auto &a) { return kel_qos_cosQueue_set(a.map.priority, a.map.queue); }},
    {TOV_QOS_DSCPQUEUE_SET, [](auto &a) { return kel_qos_dscpQueue_set(a.map.priority, a.map.queue); }},
    {TOV_QOS_IPPQUEUE_SET, [](auto &a) { return kel_qos_ippQueue_set(a.map.priority, a.map.queue); }},
    {TOV_QOS_QUEUECOS_SET, [](auto &a) { return kel_qos_queueCos_set(a.map.queue, a.map.priority); }},
    {TOV_QOS_QUEUEDSCP_SET, [](auto &a) { return kel_qos_queueDscp_set(a.map.queue, a.map.priority); }},
    {TOV_QOS_QUEUEIPP_SET, [](auto &a) { return kel_qos_queueIpp_set(a.map.queue, a.map.priority); }},
    {TOV_QOS_PORTREMARKCOS_SET, [](auto &a) { return kel_qos_portRemarkCos_set(a.port.lport, a.port.value); }},
    {TOV_QOS_PORTREMARKDSCP_SET, [](auto &a) { return kel_qos_portRemarkDscp_set(a.port.lport, a.port.value); }},
    {TOV_QOS_PORTREMARKIPP_SET, [](auto &a) { return kel_qos_portRemarkIpp_set(a.port.lport, a.port.value); }},
    {TOV_QOS_PORTQUEUE_SET, [](auto &a) { return kel_qos_portQueue_set(a.port.lport, a.port.value); }},
    {TOV_QOS_CONGAVOID_SET, [](auto &a) { return kel_qos_congAvoid_set(a.value); }},
    {TOV_QOS_IPREMARKABILITY_CHECK,
     [](auto &a) { return kel_qos_ipRemarkAbility_check(a.remark.dscpPorts, a.remark.ippPorts); }},
};

constexpr tov_group<tov_qos_ioctl_t> group = {SYS_COMP_QOS, commands};

sys_err_t tov_qos_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_qos_init()
{
    sys_dbg_component_start(SYS_COMP_QOS);
    SYS_ERR_CHK(kel_qos_init());
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_QOS, tov_qos_cmd_mux));
    return SYS_ERR_OK;
}
