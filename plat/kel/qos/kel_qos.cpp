// The start of basic QoS, and its /proc view.
#include <algorithm>

#include "os/proc.h"
#include "plat/kel/qos/kel_qos_adv.h"
#include "plat/kel/qos/kel_qos_private.h"

// Programs the QoS state the chip starts with and prints the per-port settings for /proc.
// kel_qos_init creates g_qos_lock, then runs the steps one after another; a checked step that
// fails ends the start, and what was already written stays on the chip. Most steps branch on the
// chip family, because the families keep the same setting in different registers or do not have
// it. Port settings go out through _kel_qos_ports_visit or _kel_qos_allPorts_write, and the CPU
// port is written separately by its chip port number.
constinit sys_mutex g_qos_lock{SYS_COMP_QOS, "g_qos_lock"};

namespace {

constexpr u32 CPU_PRIORITY = 2;
constexpr u32 ACL_WEIGHT = 7; // outweighs whatever a port trusts

struct selection_t {
    kel_qos_selGroup_t group;
    qon_qos_priSelWeights_t vardo;
    qon_qos_priSelWeights_t others; // without the weight of the ACLs, whose place differs
};

// A larger weight wins. Under KEL_QOS_SEL_COS the outer tag (5) beats the inner tag (4), the port
// (2) and DSCP (1); under KEL_QOS_SEL_COS_DSCP the DSCP (5) comes before the outer tag (4). No
// weight here exceeds 5, so ACL_WEIGHT stays on top. A row names its group, so the order of the
// rows does not matter.
constexpr selection_t selections[] = {
    {KEL_QOS_SEL_NONE, {.dscp = 1, .innerTag = 1, .outerTag = 1, .vardoPort = 5, .vardoPortInner = 1}, {}},
    {KEL_QOS_SEL_COS,
     {.dscp = 1, .innerTag = 4, .outerTag = 5, .vardoPort = 2, .vardoPortInner = 3},
     {.dscp = 1, .innerTag = 4, .outerTag = 5, .port = 2, .macVlan = 1, .protoVlan = 1}},
    {KEL_QOS_SEL_COS_DSCP,
     {.dscp = 5, .innerTag = 3, .outerTag = 4, .vardoPort = 2, .vardoPortInner = 2},
     {.dscp = 5, .innerTag = 3, .outerTag = 4, .port = 2, .macVlan = 1, .protoVlan = 1}},
    {KEL_QOS_SEL_IP,
     {.dscp = 5, .innerTag = 1, .outerTag = 1, .vardoPort = 4, .vardoPortInner = 1},
     {.dscp = 5, .innerTag = 1, .outerTag = 1, .port = 4, .macVlan = 1, .protoVlan = 1}},
};

// Indexed by the group number read from the chip, so the order must follow the KEL_QOS_SEL_
// values, unlike the rows of selections.
constexpr const char *group_text[KEL_QOS_SEL_END] = {"none", "cos", "dscp|ipp", "cos-dscp"};

// Makes a chip SDK call for the chip port of each of the ports that has one.
template <typename Call> sys_err_t _kel_qos_ports_visit(const sys_logic_portmask_t &lports, Call call)
{
    for (u32 lport : lports) {
        sys_physic_port_t phys;

        // A port without a chip port is passed over and the loop goes on; only a failing chip call
        // ends it.
        if (SYS_ERR_NORET(sys_logic_to_physic_port(lport, &phys)) == SYS_ERR_OK)
            SYS_ERR_XLATE_CHK(call(phys.port));
    }
    return SYS_ERR_OK;
}

// Stops at the first port whose write fails. The ports before it keep the new value.
sys_err_t _kel_qos_allPorts_write(qon_err_t (*write)(u32 unit, u32 port, u32 value), u32 value)
{
    for (u32 lport : logic_ports())
        if (sys_err_t err = _kel_qos_port_write(lport, write, value))
            return err;
    return SYS_ERR_OK;
}

sys_err_t _kel_qos_scheduling_init()
{
    return _kel_qos_ports_visit(front_ports(), [](u32 port) {
        return qon_qos_schedulingAlgorithm_set(SYS_UNIT, port, QON_QOS_SCHEDULING_WRR);
    });
}

// Internal priority n is queue n.
sys_err_t _kel_qos_queues_init()
{
    if (kel_chip_is_jut()) {
        // CPU queues beyond the last port queue share that last one: with KEL_QOS_QUEUES at 8, CPU
        // queue 3 maps to 3, and CPU queue 10 to 7.
        for (u32 queue = 0; queue < sys_dev_info_ret(SYS_UNIT)->max_num_of_cpuQueue; queue++)
            SYS_ERR_XLATE_CHK(qon_qos_cpuQid2QidMap_set(SYS_UNIT, queue, std::min(queue, KEL_QOS_QUEUES - 1)));
        for (u32 priority = 0; priority < QON_QOS_PRIORITIES; priority++)
            SYS_ERR_XLATE_CHK(qon_qos_pri2QidMap_set(SYS_UNIT, priority, priority));
    } else if (kel_chip_is_hov()) {
        static constexpr qon_qos_pri2Queue_t identity = {{0, 1, 2, 3, 4, 5, 6, 7}};
        SYS_ERR_XLATE_CHK(qon_qos_priMap_set(SYS_UNIT, KEL_QOS_QUEUES, &identity));
    }
    return SYS_ERR_OK;
}

// A chip of none of the three families still gets its groups written, with all weights 0. The ACL
// weight is added to a copy, as its field is brunaAcl on one family and selkoAcl on the other.
sys_err_t _kel_qos_selections_init()
{
    for (const selection_t &selection : selections) {
        qon_qos_priSelWeights_t weights{};

        if (kel_chip_is_vardo()) {
            weights = selection.vardo;
        } else if (kel_chip_is_selko() || kel_chip_is_jut()) {
            weights = selection.others;
            (kel_chip_is_jut() ? weights.brunaAcl : weights.selkoAcl) = ACL_WEIGHT;
        }
        SYS_ERR_XLATE_CHK(qon_qos_priSelGroup_set(SYS_UNIT, selection.group, &weights));
    }
    return SYS_ERR_OK;
}

sys_err_t _kel_qos_portPriorities_init()
{
    if (kel_chip_is_vardo()) {
        SYS_ERR_CHK(_kel_qos_ports_visit(logic_ports(),
                                         [](u32 port) { return _kel_qos_portPriority_write(SYS_UNIT, port, 0); }));
        // Written after the loop over the ports, so that the CPU port ends with its own priority
        // even if the loop has set it to 0.
        SYS_ERR_XLATE_CHK(_kel_qos_portPriority_write(SYS_UNIT, sys_cpu_port_ret(SYS_UNIT), CPU_PRIORITY));
        SYS_ERR_XLATE_CHK(qon_qos_portOuterPriRemapEnable_set(SYS_UNIT, SYS_ENABLED));
        SYS_ERR_XLATE_CHK(qon_qos_portInnerPriRemapEnable_set(SYS_UNIT, SYS_DISABLED));
    } else if (kel_chip_is_selko() || kel_chip_is_jut()) {
        SYS_ERR_CHK(_kel_qos_allPorts_write(_kel_qos_portPriority_write, 0));
        SYS_ERR_XLATE_CHK(_kel_qos_portPriority_write(SYS_UNIT, sys_cpu_port_ret(SYS_UNIT), CPU_PRIORITY));
        SYS_ERR_XLATE_CHK(qon_qos_sysPortPriRemapSel_set(SYS_UNIT, QON_QOS_PORT_REMAP_NONE));
    }
    return SYS_ERR_OK;
}

// Leaving frames are remarked, and new tags get their priority, from the internal priority.
sys_err_t _kel_qos_remarkSources_init()
{
    SYS_ERR_XLATE_CHK(qon_qos_1pRemarkSrcSel_set(SYS_UNIT, QON_QOS_REMARK_INTERNAL));
    SYS_ERR_CHK(_kel_qos_allPorts_write(qon_qos_portOuter1pDfltPriSrcSel_set, QON_QOS_DFLT_PRI_INTERNAL));
    SYS_ERR_XLATE_CHK(qon_qos_dscpRemarkSrcSel_set(SYS_UNIT, QON_QOS_REMARK_INTERNAL));
    SYS_ERR_XLATE_CHK(qon_qos_outer1pDfltPriCfgSrcSel_set(SYS_UNIT, QON_QOS_DFLT_CFG_INGRESS_PORT));
    SYS_ERR_XLATE_CHK(qon_qos_outer1pDfltPri_set(SYS_UNIT, 0));

    if (kel_chip_is_vardo()) {
        // This family selects the source of the outer tag's remarking per port, the other two once
        // for the whole chip.
        SYS_ERR_CHK(_kel_qos_allPorts_write(qon_qos_portOuter1pRemarkSrcSel_set, QON_QOS_REMARK_INTERNAL));
    } else if (kel_chip_is_selko() || kel_chip_is_jut()) {
        SYS_ERR_XLATE_CHK(qon_qos_outer1pRemarkSrcSel_set(SYS_UNIT, QON_QOS_REMARK_INTERNAL));
        SYS_ERR_XLATE_CHK(qon_qos_outer1pDfltPri_set(SYS_UNIT, 0));
        SYS_ERR_XLATE_CHK(qon_qos_1pDfltPriSrcSel_set(SYS_UNIT, QON_QOS_DFLT_PRI_INTERNAL));
        SYS_ERR_XLATE_CHK(qon_qos_1pDfltPri_set(SYS_UNIT, 0));
    }
    return SYS_ERR_OK;
}

// Has a loop of its own because these calls take the unit found for the port, while
// _kel_qos_ports_visit hands on the chip port alone.
sys_err_t _kel_qos_jut_portDefaults_init()
{
    for (u32 lport : front_ports()) {
        sys_physic_port_t phys;

        if (SYS_ERR_NORET(sys_logic_to_physic_port(lport, &phys)) != SYS_ERR_OK)
            continue;
        SYS_ERR_XLATE_CHK(qon_qos_portOuter1pDfltPri_set(phys.unit, phys.port, 0));
        SYS_ERR_XLATE_CHK(qon_qos_port1pDfltPri_set(phys.unit, phys.port, 0));
    }
    return SYS_ERR_OK;
}

// Reads everything before it prints anything, so a port that fails leaves no half line in the
// listing.
sys_err_t _kel_qos_port_dump(seq_file *file, u32 lport)
{
    sys_physic_port_t phys;
    qon_qos_queue_weights_t table{};
    u32 group = KEL_QOS_SEL_NONE, queue = 0, cos = 0;
    u32 strict[KEL_QOS_QUEUES]{};

    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_CHK(kel_qos_portCos_get(lport, &cos));
    SYS_ERR_XLATE_CHK(qon_qos_portPriSelGroup_get(phys.unit, phys.port, &group));
    SYS_ERR_XLATE_CHK(qon_qos_schedulingQueue_get(phys.unit, phys.port, &table));
    // Internal priority n is queue n, so the priority that the port's own CoS is remapped to can
    // be shown as its queue.
    SYS_ERR_XLATE_CHK(qon_qos_priRemap_get(phys.unit, _kel_qos_portSource_ret(), {.port = phys.port}, &queue));
    for (u32 q = 0; q < KEL_QOS_QUEUES; q++) {
        // On this family a weight of 0 is what marks a strict queue; the others have a separate
        // switch for each queue, which must be asked for.
        if (kel_chip_is_selko())
            strict[q] = table.weights[q] == 0;
        else
            SYS_ERR_XLATE_CHK(qon_qos_portQueueStrictEnable_get(phys.unit, phys.port, q, &strict[q]));
    }

    // A group number outside the table is shown as "none" rather than used as an index.
    os_seq_printf(file, "%-5u %-8s %-4u %-6u ", lport, group_text[group < KEL_QOS_SEL_END ? group : KEL_QOS_SEL_NONE],
                  cos, queue);
    for (u32 q = 0; q < KEL_QOS_QUEUES; q++) {
        if (strict[q] == SYS_ENABLED)
            os_seq_printf(file, "%-3s ", "S");
        else
            os_seq_printf(file, "%-3u ", table.weights[q]);
    }
    os_seq_printf(file, "\n");
    return SYS_ERR_OK;
}

} // namespace

sys_err_t kel_qos_init()
{
    SYS_ERR_CHK(g_qos_lock.create());
    SYS_ERR_CHK(_kel_qos_scheduling_init());
    SYS_ERR_CHK(_kel_qos_queues_init());
    SYS_ERR_CHK(_kel_qos_selections_init());
    SYS_ERR_CHK(_kel_qos_portPriorities_init());
    SYS_ERR_CHK(_kel_qos_remarkSources_init());
    if (kel_chip_is_jut())
        SYS_ERR_CHK(_kel_qos_jut_portDefaults_init());
    _kel_qos_trust_init();
    _kel_qos_remarks_init();
    _kel_qos_portQueues_init();
    SYS_ERR_CHK(_kel_qos_trunk_init());
    return SYS_ERR_OK;
}

// The listing ends at the first trunk that has no members.
int kel_qos_proc_dump(seq_file *file)
{
    kel_acl_qosAdvProc_dump(file);

    os_seq_printf(file, "Port  Trust    CoS  Queue  Weight\n");
    os_seq_printf(file, "----- -------- ---- ------ -----------------------------\n");
    // The first port that cannot be read ends the listing, and its error is returned.
    for (u32 lport : logic_ports())
        if (sys_err_t err = _kel_qos_port_dump(file, lport))
            return err;
    os_seq_printf(file, "\n");
    return SYS_ERR_OK;
}
