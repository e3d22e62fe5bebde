// What the sources of basic QoS share.
#pragma once

#include "plat/common/sys.h"
#include "plat/kel/qos/kel_qos.h"
#include "plat/kel/sys/kel_chip.h"
#include "siblings/qon/qos.h"

// Serialises the setters. What the getters read is also read without it.
extern sys_mutex g_qos_lock;

// The chip's priority-selection groups, as kel_qos_init sets them up.
enum kel_qos_selGroup_t : u32 {
    KEL_QOS_SEL_NONE,
    KEL_QOS_SEL_COS,
    KEL_QOS_SEL_IP,
    KEL_QOS_SEL_COS_DSCP,
    KEL_QOS_SEL_END,
};

// The two maps that take turns in each of the chip's DSCP tables.
enum kel_qos_ipGroup_t : u32 {
    KEL_QOS_GROUP_DSCP,
    KEL_QOS_GROUP_IPP,
    KEL_QOS_GROUP_END,
};

// An IP precedence is the top three bits of a DSCP.
inline constexpr u32 KEL_QOS_DSCPS_PER_IPP = KEL_QOS_DSCP_VALUES / KEL_QOS_IPP_VALUES;

// What each logical port keeps of its egress, so that a trunk's members hold what the trunk was given and a port
// that leaves gets its own back: what the setters last gave the port, else what it had at start. A trunk starts as
// the chip's ports do. Changed under g_qos_lock.
struct kel_qos_queues_t {
    u32 priority;                      // the port's queue as the chip takes it: a CoS on vardo, a queue elsewhere
    sys_bitset<KEL_QOS_QUEUES> strict; // on the chips that have strict flags
    qon_qos_queue_weights_t weights;   // as given: bruna takes 1 for 0
};

// What a start takes the chip's ports and maps to hold, which an earlier load of the driver may have changed: no port
// trusts or remarks anything, and the maps hold the records of load, which are the chip's own from its reset. A refusal
// is logged, and the rest goes on.
void _kel_qos_trust_init();
void _kel_qos_remarks_init();
void _kel_qos_portQueues_init();
u32 _kel_qos_portPriority_ret(u32 lport);
// Also for a trunk member or a trunk without members, whose chip ports are written when it leaves or gains members.
void _kel_qos_portPriority_store(u32 lport, u32 priority);
// Gives the chip port of a front port what a logical port, `from`, keeps of its remarking, strict flags and weights.
// Goes on after a failure, and returns the first one.
sys_err_t _kel_qos_portEgress_copy(u32 lport, u32 from);

// After a change of a trunk's members, a trunk's logical port or a port that left gives its chip ports again the trust
// that it stores, as the QoS mode has it, programmed as for a change of membership (advanced QoS sees to its own
// mode).
sys_err_t _kel_qos_portTrust_reapply(u32 lport);
sys_err_t _kel_qos_trunk_init();

#define KEL_QOS_QUEUE_CHK(queue) SYS_PARAM_CHK((queue) >= KEL_QOS_QUEUES, SYS_ERR_QOS_QUEUE_ID)
#define KEL_QOS_COS_CHK(cos) SYS_PARAM_CHK((cos) >= KEL_QOS_COS_VALUES, SYS_ERR_QOS_COS)
#define KEL_QOS_DSCP_CHK(dscp) SYS_PARAM_CHK((dscp) >= KEL_QOS_DSCP_VALUES, SYS_ERR_QOS_DSCP)
#define KEL_QOS_IPP_CHK(ipp) SYS_PARAM_CHK((ipp) >= KEL_QOS_IPP_VALUES, SYS_ERR_QOS_PRECEDENCE)

inline qon_qos_priSource_t _kel_qos_portSource_ret()
{
    return kel_chip_is_vardo() ? QON_QOS_PRI_PORT_COS : QON_QOS_PRI_PORT;
}

// The priority is a CoS on vardo, and a queue elsewhere.
inline qon_err_t _kel_qos_portPriority_write(u32 unit, u32 port, u32 priority)
{
    return qon_qos_priRemap_set(unit, _kel_qos_portSource_ret(), {.port = port}, priority);
}

// Gives every chip port of a logical port the same value.
inline sys_err_t _kel_qos_port_write(u32 lport, qon_err_t (*write)(u32 unit, u32 port, u32 value), u32 value,
                                     sys_site_t site = sys_site_t::here())
{
    return sys_port_chip_apply(
        lport, [&](u32 port) { return write(SYS_UNIT, port, value); }, site);
}
