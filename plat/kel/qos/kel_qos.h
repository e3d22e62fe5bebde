// Basic quality of service: which queue a frame gets, how it is remarked, and how the queues share a port.
//
// Setters sleep and undo nothing after a chip failure. Getters take no lock and serve any context.
#pragma once

#include <tov/error.h>
#include <tov/qos.h>

struct seq_file;

// The data of SYS_NT_QOS_COS2QUEUE_CHG.
struct kel_qos_event_t {
    u32 queue;
    u32 cos;
};

sys_err_t kel_qos_init();

extern "C" {
// KEL_QOS_MODE_UNSET until the first mode is set.
sys_err_t kel_qos_mode_get(u32 *mode);
sys_err_t kel_qos_portTrustType_get(u32 lport, u32 *type);
sys_err_t kel_qos_portCos_get(u32 lport, u32 *cos);
sys_err_t kel_qos_cosQueue_get(u32 cos, u32 *queue);
}

// The mode stays stored when advanced QoS or a port fails to follow it, and the same mode asked again finishes the
// work; asked again once all is done, it changes nothing.
sys_err_t kel_qos_mode_set(u32 mode);

// Trust and the port's queue never reach the chip for a trunk member, nor trust for a dot1q-tunnel port.
// That is no error: what is set is stored all the same.
sys_err_t kel_qos_portTrustType_set(u32 lport, u32 type);
// For every port whose own trust type was last set to something other than none.
sys_err_t kel_qos_trustType_set(u32 type);
// Programs a port's trust and stores nothing, for advanced QoS and the trunk observers. A command stops at the first
// chip failure; an observer, whose result the notifier drops, makes every other write all the same and returns the
// first failure. A port in dot1q-tunnel mode is skipped, except by an observer for a port whose membership changed
// (the trunk's logical port on a join, a port that left on a leave): so that a trunk's members select priorities
// alike, it is programmed but for the outer tag's default source, which stays the tunnel's.
enum kel_qos_trustBy_t : u32 {
    KEL_QOS_TRUST_BY_COMMAND,
    KEL_QOS_TRUST_BY_OBSERVER,
    KEL_QOS_TRUST_BY_MEMBERSHIP,
};
sys_err_t _kel_qos_portTrustType_set(u32 lport, u32 type, kel_qos_trustBy_t by = KEL_QOS_TRUST_BY_COMMAND);
sys_err_t kel_qos_portCos_set(u32 lport, u32 cos);
// Holds until the port's trust is next programmed (its trust, its CoS or the queue of that CoS set, the QoS mode
// changed, the port leaving dot1q-tunnel mode, or in advanced mode any change of a trunk's members).
sys_err_t kel_qos_portQueue_set(u32 lport, u32 queue);
// Tells QoS that a port is entering dot1q-tunnel mode, or is programmed into another VLAN mode. Called with
// g_vlan_lock held, before the VLAN database stores the new mode, also before this feature has started.
sys_err_t kel_qos_portVlanTunnel_set(u32 lport, u32 enable);

sys_err_t kel_qos_cosQueue_set(u32 cos, u32 queue);
// The chip has one table for DSCP and IP precedence. It holds the map that was needed last.
sys_err_t kel_qos_dscpQueue_set(u32 dscp, u32 queue);
sys_err_t kel_qos_ippQueue_set(u32 ipp, u32 queue);

// The same goes for the DSCP and IP precedence that leaving frames get. The port setters refuse a trunk member.
sys_err_t kel_qos_queueCos_set(u32 queue, u32 cos);
sys_err_t kel_qos_queueDscp_set(u32 queue, u32 dscp);
sys_err_t kel_qos_queueIpp_set(u32 queue, u32 ipp);
sys_err_t kel_qos_portRemarkCos_set(u32 lport, u32 enable);
sys_err_t kel_qos_portRemarkDscp_set(u32 lport, u32 enable);
sys_err_t kel_qos_portRemarkIpp_set(u32 lport, u32 enable);
// SYS_ERR_QOS_REMARK_CONFLICT when both masks hold a port.
sys_err_t kel_qos_ipRemarkAbility_check(sys_logic_portmask_t dscpPorts, sys_logic_portmask_t ippPorts);

// Refuses a trunk member, which holds its trunk's weights until it leaves and gets its own back.
sys_err_t kel_qos_portQueueWeight_set(u32 lport, const kel_qos_weights_t *weights);
sys_err_t kel_qos_congAvoid_set(u32 mode);

int kel_qos_proc_dump(seq_file *file);
