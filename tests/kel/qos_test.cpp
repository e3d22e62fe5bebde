// Basic QoS.
#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <vector>

#include "plat/common/sys_notifier.h"
#include "plat/kel/qos/kel_qos.h"
#include "sim/chip/qos.h"
#include "tests/support/qos_adv.h"
#include "tests/support/trunk.h"
#include "tests/support/vlan.h"

namespace {

using testing::ElementsAre;

class Qos : public SwitchOn {
protected:
    static void set(tov_cmd_t cmd, u32 first, u32 second = 0) { ask(cmd, tov_qos_ioctl_t{.port = {first, second}}); }

    static sys_err_t set_weights(u32 lport, const kel_qos_weights_t &weights)
    {
        return command(TOV_QOS_PORTQUEUEWEIGHT_SET, tov_qos_ioctl_t{.weights = {lport, UserCopy(weights).address()}});
    }

    template <typename T> static T by_family(T vardo, T selko, T bruna)
    {
        return sim_board.is_vardo() ? vardo : sim_board.is_selko() ? selko : bruna;
    }

    // A port's line of /proc/qos, after the port's number.
    static std::string row(u32 lport)
    {
        std::string text = proc("qos");
        size_t start = text.find("\n" + std::to_string(lport) + " ", text.find("Port  Trust    CoS  Queue  Weight\n"));

        return start == text.npos ? "" : text.substr(start + 7, text.find('\n', start + 1) - start - 7);
    }

    static std::string trust(u32 lport) { return row(lport).substr(0, row(lport).find(' ')); }
    // A CoS on vardo, a queue elsewhere.
    static u32 priority(u32 lport) { return sim_qos.portPriority.at(chip_port(lport)); }
    static u32 tag_source(u32 lport) { return sim_qos.outerDefaultSource.at(chip_port(lport)); }
    static u32 cos_tag_source() { return by_family(7, 5, 0); }

    static u32 stored(sys_err_t (*get)(u32, u32 *), u32 key)
    {
        u32 value = ~0u;
        EXPECT_EQ(get(key, &value), SYS_ERR_OK);
        return value;
    }

    // What the chip holds of a port's egress.
    struct Egress {
        u32 priority;
        std::array<u32, KEL_QOS_QUEUES> weights, strict;
        std::array<u32, 3> remark; // CoS of inner and outer tags, and IP

        bool operator==(const Egress &) const = default;

        friend void PrintTo(const Egress &egress, std::ostream *out)
        {
            *out << "priority " << egress.priority << " weights " << testing::PrintToString(egress.weights)
                 << " strict " << testing::PrintToString(egress.strict) << " remark "
                 << testing::PrintToString(egress.remark);
        }
    };

    static Egress egress(u32 lport)
    {
        const u32 port = chip_port(lport);
        Egress held{priority(lport),
                    {},
                    {},
                    {sim_qos.inner.remarkEnable.at(port), sim_qos.outer.remarkEnable.at(port),
                     sim_qos.dscpRemarkEnable.at(port)}};

        for (u32 queue = 0; queue < KEL_QOS_QUEUES; queue++) {
            held.weights[queue] = sim_qos.weights.at(port).weights[queue];
            held.strict[queue] = sim_qos.strict.at(port, queue);
        }
        return held;
    }

    struct Queues {
        u32 queue;
        kel_qos_weights_t weights;
        u32 remark;
    };
    static constexpr u32 OWN_QUEUE = 1, TRUNK_QUEUE = 4;
    // Their strict queues differ too.
    static constexpr Queues own{OWN_QUEUE, {{3, 0, 2, 2, 2, 2, 2, 4}}, SYS_DISABLED};
    static constexpr Queues trunks{TRUNK_QUEUE, {{0, 3, 0, 5, 6, 7, 8, 9}}, SYS_ENABLED};
    // Given the trunks' settings and a port's own.
    static constexpr u32 LIKE_TRUNKS = 22, LIKE_OWN = 23;

    static void configure(u32 lport, const Queues &queues)
    {
        set(TOV_QOS_PORTREMARKCOS_SET, lport, queues.remark);
        set(TOV_QOS_PORTREMARKDSCP_SET, lport, queues.remark);
        set(TOV_QOS_PORTQUEUE_SET, lport, queues.queue);
        EXPECT_EQ(set_weights(lport, queues.weights), SYS_ERR_OK);
    }

    // The two ports to compare with. On vardo the port's queue reaches the chip as the CoS last mapped to it.
    static void like_set_up()
    {
        set(TOV_QOS_MODE_SET, KEL_QOS_MODE_BASIC);
        set(TOV_QOS_COSQUEUE_SET, 5, TRUNK_QUEUE);
        set(TOV_QOS_COSQUEUE_SET, 2, OWN_QUEUE);
        configure(LIKE_TRUNKS, trunks);
        configure(LIKE_OWN, own);

        const Egress asTrunks = egress(LIKE_TRUNKS), asOwn = egress(LIKE_OWN);
        EXPECT_NE(asTrunks.priority, asOwn.priority);
        EXPECT_NE(asTrunks.weights, asOwn.weights);
        EXPECT_EQ(asTrunks.strict != asOwn.strict, !sim_board.is_selko());
        EXPECT_THAT(asTrunks.remark, testing::Each(1u));
        EXPECT_THAT(asOwn.remark, testing::Each(0u));
    }
};

RUN_ON(Qos, EACH_FAMILY);

class QosBruna : public Qos {};

RUN_ON(QosBruna, std::vector<Board>{{"X3A", SIM_BOARD_REFERENCE}, {"X3B"}});

// Both vardo chips, where a port's queue reaches the chip as a CoS, and a chip of each other family.
class QosQueues : public Qos {
protected:
    static u32 queue_of(u32 lport)
    {
        return sim_board.is_vardo() ? stored(kel_qos_cosQueue_get, priority(lport)) : priority(lport);
    }
};

RUN_ON(QosQueues, std::vector<Board>{{"X1A", SIM_BOARD_REFERENCE}, {"X1B", SIM_BOARD_REFERENCE}, {"X2A"}, {"X3B"}});

TEST_P(Qos, StartProgramsTheFamilysDefaults)
{
    using Weights = std::array<u32, 15>;
    using Groups = std::array<Weights, 4>;
    const Groups expected =
        by_family<Groups>({{{1, 1, 1, 0, 0, 0, 0, 5, 1},
                            {1, 4, 5, 0, 0, 0, 0, 2, 3},
                            {5, 1, 1, 0, 0, 0, 0, 4, 1},
                            {5, 3, 4, 0, 0, 0, 0, 2, 2}}},
                          {{{0, 0, 0, 7}, {1, 4, 5, 7, 2, 1, 1}, {5, 1, 1, 7, 4, 1, 1}, {5, 3, 4, 7, 2, 1, 1}}},
                          {{{0, 0, 0, 0, 0, 0, 0, 0, 0, 7},
                            {1, 4, 5, 0, 2, 1, 1, 0, 0, 7},
                            {5, 1, 1, 0, 4, 1, 1, 0, 0, 7},
                            {5, 3, 4, 0, 2, 1, 1, 0, 0, 7}}});
    u32 mode = 0;

    for (u32 group = 0; group < expected.size(); group++)
        EXPECT_EQ(std::bit_cast<Weights>(sim_qos.selWeights.at(group)), expected[group]) << group;
    for (u32 priority = 0; priority < 8; priority++)
        EXPECT_EQ(sim_qos.queueOfPriority.at(priority), priority);
    for (u32 queue : {3, 8, 31})
        EXPECT_EQ(sim_qos.queueOfCpuQueue.at(queue), by_family(0u, 0u, std::min(queue, 7u)));

    for (u32 port : sim_board.frontPorts) {
        EXPECT_EQ(sim_qos.algorithm.at(port), 1u);
        EXPECT_EQ(sim_qos.portPriority.at(port), 0u);
        EXPECT_EQ(sim_qos.outerDefaultSource.at(port), 1u);
        EXPECT_EQ(sim_qos.portOuterRemarkSource.at(port) == 0, sim_board.is_vardo());
        EXPECT_EQ(sim_qos.outer.portDefaultCos.at(port) + sim_qos.inner.portDefaultCos.at(port) == 0,
                  sim_board.is_jut());
    }
    EXPECT_EQ(sim_qos.portPriority.at(cpu_port()), 2u);
    EXPECT_EQ(sim_qos.portOuterRemap.at() && !sim_qos.portInnerRemap.at(), sim_board.is_vardo());
    EXPECT_EQ(sim_qos.portRemap.at(), by_family(0u, 2u, 2u));
    EXPECT_EQ(sim_qos.inner.remarkSource.at() + sim_qos.dscpRemarkSource.at(), 0u);

    EXPECT_EQ(kel_qos_mode_get(&mode), SYS_ERR_OK);
    EXPECT_EQ(mode, KEL_QOS_MODE_UNSET);
}

TEST_P(Qos, EachTrustTypeProgramsItsSources)
{
    struct {
        u32 type;
        const char *name;
        u32 tagSource, dscp46, outerQueue;
    } cases[] = {
        {KEL_QOS_TRUST_COS, "cos", cos_tag_source(), 0, 6},
        {KEL_QOS_TRUST_DSCP, "dscp|ipp", 1, 7, by_family(6u, 0u, 0u)},
        {KEL_QOS_TRUST_IPP, "dscp|ipp", 1, 2, by_family(6u, 0u, 0u)},
        {KEL_QOS_TRUST_COS_DSCP, "cos-dscp", cos_tag_source(), 7, 6},
        {KEL_QOS_TRUST_END, "cos-dscp", cos_tag_source(), 7, 6},
        {KEL_QOS_TRUST_NONE, "none", 1, 7, 6},
    };

    set(TOV_QOS_MODE_SET, KEL_QOS_MODE_BASIC);
    set(TOV_QOS_COSQUEUE_SET, 3, 6);
    set(TOV_QOS_DSCPQUEUE_SET, 46, 7);
    set(TOV_QOS_IPPQUEUE_SET, 5, 2);
    set(TOV_QOS_PORTCOS_SET, 25, 3);
    EXPECT_EQ(priority(25), 0u);

    for (auto &c : cases) {
        SCOPED_TRACE(c.type);
        set(TOV_QOS_PORTTRUSTTYPE_SET, 25, c.type);

        EXPECT_EQ(trust(25), c.name);
        EXPECT_EQ(stored(kel_qos_portTrustType_get, 25), c.type);
        EXPECT_EQ(tag_source(25), c.tagSource);
        EXPECT_EQ(sim_qos.dscpRemap.at(46), c.dscp46);
        EXPECT_THAT((std::array{sim_qos.outer.remap.at(0, 3), sim_qos.outer.remap.at(1, 3)}),
                    testing::Each(c.outerQueue));
        EXPECT_EQ(priority(25), c.type == KEL_QOS_TRUST_NONE ? by_family(3u, 0u, 0u) : by_family(3u, 6u, 6u));
    }
}

TEST_P(Qos, TrustSurvivesModeChangesAndAStayInTunnelMode)
{
    const std::string weights = "1   2   S   4   5   6   7   S   ";
    const std::string trusting =
        by_family("cos      3    3      ", "cos      3    6      ", "cos      3    6      ") + weights;

    set(TOV_QOS_MODE_SET, KEL_QOS_MODE_BASIC);
    set(TOV_QOS_COSQUEUE_SET, 3, 6);
    set(TOV_QOS_PORTTRUSTTYPE_SET, 4, KEL_QOS_TRUST_COS);
    set(TOV_QOS_PORTCOS_SET, 4, 3);
    EXPECT_EQ(set_weights(4, {{1, 2, 0, 4, 5, 6, 7, 0}}), SYS_ERR_OK);
    EXPECT_EQ(row(4), trusting);

    set(TOV_QOS_MODE_SET, KEL_QOS_MODE_OFF);
    set(TOV_QOS_COSQUEUE_SET, 3, 6);
    EXPECT_EQ(row(4), by_family("none     3    3      ", "none     3    0      ", "none     3    0      ") + weights);
    set(TOV_QOS_MODE_SET, KEL_QOS_MODE_ADVANCED);
    EXPECT_EQ(trust(4), "none");
    set(TOV_QOS_MODE_SET, KEL_QOS_MODE_BASIC);
    EXPECT_EQ(row(4), trusting);

    u32 writes = calls("qon_qos_portPriSelGroup_set");
    set(TOV_QOS_MODE_SET, KEL_QOS_MODE_BASIC);
    vlan_mode(4, KEL_VLAN_MODE_TUNNEL);
    set(TOV_QOS_PORTTRUSTTYPE_SET, 4, KEL_QOS_TRUST_COS_DSCP);
    EXPECT_EQ(calls("qon_qos_portPriSelGroup_set"), writes);
    EXPECT_EQ(tag_source(4), 2u);

    vlan_mode(4, KEL_VLAN_MODE_ACCESS);
    EXPECT_EQ(trust(4), "cos-dscp");
    EXPECT_EQ(tag_source(4), cos_tag_source());
}

// A port that leaves tunnel mode trusts as the QoS mode now has it, whatever changed while it tunnelled, and its queue
// follows; a chip write refused on the way keeps it in tunnel mode until it is asked again. Any other change of VLAN
// mode leaves trust and queue alone.
TEST_P(Qos, APortLeavingTunnelModeTrustsAsTheModeNowHasIt)
{
    struct {
        u32 port, ownTrust, before, after;
        bool refused;
    } cases[] = {
        {4, KEL_QOS_TRUST_DSCP, KEL_QOS_MODE_BASIC, KEL_QOS_MODE_OFF, false},
        {5, KEL_QOS_TRUST_NONE, KEL_QOS_MODE_ADVANCED, KEL_QOS_MODE_BASIC, false},
        {6, KEL_QOS_TRUST_DSCP, KEL_QOS_MODE_BASIC, KEL_QOS_MODE_OFF, true},
    };

    set(TOV_QOS_COSQUEUE_SET, 0, 5);
    ask(TOV_QOS_ADV_ADVTRUSTTYPE_SET, tov_qos_adv_ioctl_t{.value = KEL_QOS_TRUST_DSCP});
    ask(TOV_QOS_ADV_ADVTRUSTSTATE_SET, tov_qos_adv_ioctl_t{.value = SYS_ENABLED});
    for (auto [port, ownTrust, before, after, refused] : cases) {
        SCOPED_TRACE(port);
        set(TOV_QOS_PORTTRUSTTYPE_SET, port, ownTrust);
        set(TOV_QOS_MODE_SET, before);
        vlan_mode(port, KEL_VLAN_MODE_TUNNEL);
        set(TOV_QOS_MODE_SET, after);
        ASSERT_EQ(trust(port), "dscp|ipp");

        if (refused) {
            fail("qon_qos_portPriSelGroup_set");
            EXPECT_EQ(command(TOV_VLAN_PORTADMINMODE_SET, tov_vlan_ioctl_t{.port = {port, KEL_VLAN_MODE_ACCESS}}),
                      SYS_ERR_FAILED);
            EXPECT_EQ(tag_source(port), 2u);
        }
        vlan_mode(port, KEL_VLAN_MODE_ACCESS);
        EXPECT_EQ(trust(port), "none");
        EXPECT_EQ(tag_source(port), 1u);
        EXPECT_EQ(priority(port), 0u);
    }

    set(TOV_QOS_MODE_SET, KEL_QOS_MODE_BASIC);
    set(TOV_QOS_COSQUEUE_SET, 2, 3);
    set(TOV_QOS_PORTTRUSTTYPE_SET, 7, KEL_QOS_TRUST_COS);
    set(TOV_QOS_PORTQUEUE_SET, 7, 3);
    const u32 queue = priority(7);
    vlan_mode(7, KEL_VLAN_MODE_TRUNK);
    EXPECT_EQ(priority(7), queue);
    EXPECT_EQ(trust(7), "cos");
}

// A mode change that the chip refuses for a port reports it, and the same mode asked again finishes the work, keeping a
// policy made meanwhile; asked again once all is done it changes nothing.
TEST_P(Qos, AModeChangeThatTheChipRefusedIsFinishedWhenAskedAgain)
{
    // Each starts where the one before has finished.
    struct {
        u32 from, to;
        const char *trust;
    } cases[] = {
        {KEL_QOS_MODE_BASIC, KEL_QOS_MODE_OFF, "none"},
        {KEL_QOS_MODE_OFF, KEL_QOS_MODE_BASIC, "cos"},
        {KEL_QOS_MODE_BASIC, KEL_QOS_MODE_ADVANCED, "dscp|ipp"},
    };

    ask(TOV_QOS_ADV_ADVTRUSTTYPE_SET, tov_qos_adv_ioctl_t{.value = KEL_QOS_TRUST_DSCP});
    ask(TOV_QOS_ADV_ADVTRUSTSTATE_SET, tov_qos_adv_ioctl_t{.value = SYS_ENABLED});
    for (u32 lport : {1, 2})
        set(TOV_QOS_PORTTRUSTTYPE_SET, lport, KEL_QOS_TRUST_COS);
    for (auto [from, to, expected] : cases) {
        SCOPED_TRACE(testing::Message() << from << " to " << to);
        set(TOV_QOS_MODE_SET, from);
        fail("qon_qos_portPriSelGroup_set", {.on_call = 2, .code = QON_ERR_TIMEOUT});
        EXPECT_EQ(command(TOV_QOS_MODE_SET, tov_qos_ioctl_t{.value = to}), SYS_ERR_TIMEOUT);
        ASSERT_NE(trust(1), expected);
        ASSERT_EQ(adv_command(TOV_QOS_ADV_POLICY_ADD, "p"), SYS_ERR_OK);

        set(TOV_QOS_MODE_SET, to);
        EXPECT_THAT((std::array{trust(1), trust(2)}), testing::Each(expected));
        EXPECT_EQ(adv_command(TOV_QOS_ADV_POLICY_DEL, "p"), SYS_ERR_OK);
        const u32 writes = calls("qon_qos_portPriSelGroup_set");
        set(TOV_QOS_MODE_SET, to);
        EXPECT_EQ(calls("qon_qos_portPriSelGroup_set"), writes);
    }
}

TEST_P(Qos, GlobalTrustTypeReachesThePortsWithTrustOnUpToAFailure)
{
    for (u32 lport : {1, 2})
        set(TOV_QOS_PORTTRUSTTYPE_SET, lport, KEL_QOS_TRUST_COS);
    set(TOV_QOS_TRUSTTYPE_SET, KEL_QOS_TRUST_NONE);

    fail("qon_qos_portPriSelGroup_set", {.on_call = 2, .code = QON_ERR_TIMEOUT});
    EXPECT_EQ(command(TOV_QOS_TRUSTTYPE_SET, tov_qos_ioctl_t{.value = KEL_QOS_TRUST_DSCP}), SYS_ERR_TIMEOUT);
    EXPECT_THAT((std::array{trust(0), trust(1), trust(2)}), ElementsAre("none", "dscp|ipp", "none"));
    EXPECT_EQ(stored(kel_qos_portTrustType_get, 1), KEL_QOS_TRUST_DSCP);
    EXPECT_EQ(stored(kel_qos_portTrustType_get, 2), KEL_QOS_TRUST_NONE);
}

TEST_P(Qos, APortGivenNoTypeByTheGlobalTypeKeepsTrustOnAcrossVlanModeChanges)
{
    set(TOV_QOS_MODE_SET, KEL_QOS_MODE_BASIC);
    for (u32 lport : {1, 2, 3})
        set(TOV_QOS_PORTTRUSTTYPE_SET, lport, KEL_QOS_TRUST_COS);
    set(TOV_QOS_TRUSTTYPE_SET, KEL_QOS_TRUST_NONE);

    // Leaving tunnel mode hands the port's trust back to it, and no other mode change takes it away.
    vlan_mode(1, KEL_VLAN_MODE_TUNNEL);
    vlan_mode(1, KEL_VLAN_MODE_ACCESS);
    vlan_mode(2, KEL_VLAN_MODE_TRUNK);
    EXPECT_THAT((std::array{trust(1), trust(2)}), testing::Each("none"));

    set(TOV_QOS_TRUSTTYPE_SET, KEL_QOS_TRUST_DSCP);
    EXPECT_THAT((std::array{trust(0), trust(1), trust(2), trust(3)}),
                ElementsAre("none", "dscp|ipp", "dscp|ipp", "dscp|ipp"));
    EXPECT_EQ(tag_source(1), 1u);
}

TEST_P(Qos, CosMapMovesTheTrustingPortsOfThatCosAndIsAnnounced)
{
    static kel_qos_event_t heard;
    sys_nt_cb_t observer = [](u32, void *data) -> sys_err_t {
        heard = *static_cast<kel_qos_event_t *>(data);
        return SYS_ERR_OK;
    };

    sys_notifier_observer_register("test", SYS_NT_QOS, SYS_NT_QOS_COS2QUEUE_CHG, observer, SYS_NT_PRI_LOW);
    set(TOV_QOS_MODE_SET, KEL_QOS_MODE_BASIC);
    for (u32 lport : {1, 2})
        set(TOV_QOS_PORTTRUSTTYPE_SET, lport, KEL_QOS_TRUST_COS);
    for (u32 lport : {0, 1})
        set(TOV_QOS_PORTCOS_SET, lport, 5);

    set(TOV_QOS_COSQUEUE_SET, 5, 2);
    EXPECT_THAT((std::array{priority(0), priority(1), priority(2)}), ElementsAre(0, by_family(5, 2, 2), 0));
    EXPECT_THAT((std::array{sim_qos.inner.remap.at(0, 5), sim_qos.outer.remap.at(0, 5), sim_qos.outer.remap.at(1, 5),
                            stored(kel_qos_cosQueue_get, 5)}),
                testing::Each(2));
    EXPECT_THAT(heard, testing::FieldsAre(2, 5));

    set(TOV_QOS_PORTQUEUE_SET, 0, 2);
    EXPECT_EQ(priority(0), priority(1));

    fail("qon_qos_priRemap_set");
    EXPECT_EQ(command(TOV_QOS_PORTCOS_SET, tov_qos_ioctl_t{.port = {1, 7}}), SYS_ERR_FAILED);
    EXPECT_EQ(stored(kel_qos_portCos_get, 1), 5u);
}

TEST_P(Qos, OnlyAnIpMapInUseReachesTheChip)
{
    auto queues = [] {
        return std::array{sim_qos.dscpRemap.at(39), sim_qos.dscpRemap.at(40), sim_qos.dscpRemap.at(47),
                          sim_qos.dscpRemap.at(48)};
    };

    set(TOV_QOS_PORTTRUSTTYPE_SET, 0, KEL_QOS_TRUST_IPP);
    set(TOV_QOS_IPPQUEUE_SET, 5, 3);
    set(TOV_QOS_DSCPQUEUE_SET, 40, 6);
    EXPECT_THAT(queues(), ElementsAre(0, 3, 3, 0));

    set(TOV_QOS_PORTTRUSTTYPE_SET, 0, KEL_QOS_TRUST_COS_DSCP);
    set(TOV_QOS_DSCPQUEUE_SET, 48, 1);
    set(TOV_QOS_IPPQUEUE_SET, 4, 7);
    EXPECT_THAT(queues(), ElementsAre(0, 6, 0, 1));
}

// An IP map reaches the chip when some chip port goes by it now: in advanced mode every port by the advanced trust, and
// a trunk's members by their trunk's, whatever a port keeps for basic mode.
TEST_P(Qos, AnIpMapReachesTheChipByTheTrustInForce)
{
    auto dscp = [](u32 value) { return sim_qos.dscpRemap.at(value); };

    set(TOV_QOS_IPPQUEUE_SET, 5, 2); // DSCPs 40 to 47
    set(TOV_QOS_PORTTRUSTTYPE_SET, 1, KEL_QOS_TRUST_DSCP);
    set(TOV_QOS_MODE_SET, KEL_QOS_MODE_ADVANCED);
    ask(TOV_QOS_ADV_ADVTRUSTTYPE_SET, tov_qos_adv_ioctl_t{.value = KEL_QOS_TRUST_IPP});
    ask(TOV_QOS_ADV_ADVTRUSTSTATE_SET, tov_qos_adv_ioctl_t{.value = SYS_ENABLED});
    ASSERT_EQ(dscp(43), 2u);
    set(TOV_QOS_DSCPQUEUE_SET, 43, 6);
    set(TOV_QOS_IPPQUEUE_SET, 6, 3);
    EXPECT_THAT((std::array{dscp(43), dscp(48)}), ElementsAre(2, 3));

    set(TOV_QOS_MODE_SET, KEL_QOS_MODE_BASIC);
    static_trunk(0, {1, 2});
    set(TOV_QOS_PORTTRUSTTYPE_SET, trunk(0), KEL_QOS_TRUST_IPP);
    set(TOV_QOS_DSCPQUEUE_SET, 44, 5);
    EXPECT_THAT((std::array{dscp(43), dscp(44)}), ElementsAre(2, 2));
}

// A port's queue follows its default CoS, and the queue of that CoS, by the trust that the port has in force.
TEST_P(Qos, APortQueueFollowsTheDefaultCosByTheTrustInForce)
{
    make_host_acl("v4", KEL_ACL_USR_IPV4, 1);
    set(TOV_QOS_PORTTRUSTTYPE_SET, 2, KEL_QOS_TRUST_COS);
    set(TOV_QOS_MODE_SET, KEL_QOS_MODE_ADVANCED);
    make_policy("p", {{"c", {"v4"}, to_queue(1)}});
    ASSERT_EQ(bind_policy("p", ports({1})), SYS_ERR_OK);
    ASSERT_THAT((std::array{trust(1), trust(2)}), ElementsAre("cos", "none"));

    set(TOV_QOS_COSQUEUE_SET, 5, 3);
    for (u32 lport : {1, 2})
        set(TOV_QOS_PORTCOS_SET, lport, 5);
    EXPECT_THAT((std::array{priority(1), priority(2)}), ElementsAre(by_family(5, 3, 3), 0));
    set(TOV_QOS_COSQUEUE_SET, 5, 4);
    EXPECT_THAT((std::array{priority(1), priority(2)}), ElementsAre(by_family(5, 4, 4), 0));
}

// Outside advanced mode the ports trust as the mode has it: the advanced trust, and binding, wait for advanced mode.
TEST_P(Qos, AdvancedTrustWaitsForAdvancedMode)
{
    auto adv = [](tov_cmd_t cmd, u32 value) { ask(cmd, tov_qos_adv_ioctl_t{.value = value}); };
    const std::function<void()> steps[] = {
        [&] { adv(TOV_QOS_ADV_ADVTRUSTTYPE_SET, KEL_QOS_TRUST_COS_DSCP); },
        [&] { adv(TOV_QOS_ADV_ADVTRUSTSTATE_SET, SYS_ENABLED); },
        [] { ASSERT_EQ(bind_policy("p", ports({1})), SYS_ERR_OK); },
        [] {
            ASSERT_EQ(unbind_policy(ports({1, 2})), SYS_ERR_OK);
        },
        [&] { adv(TOV_QOS_ADV_ADVTRUSTSTATE_SET, SYS_DISABLED); },
    };

    make_host_acl("v4", KEL_ACL_USR_IPV4, 1);
    set(TOV_QOS_PORTTRUSTTYPE_SET, 1, KEL_QOS_TRUST_COS);
    set(TOV_QOS_PORTTRUSTTYPE_SET, 2, KEL_QOS_TRUST_DSCP);
    for (u32 mode : {KEL_QOS_MODE_OFF, KEL_QOS_MODE_BASIC}) {
        const std::array<std::string, 2> modes = mode == KEL_QOS_MODE_BASIC
                                                     ? std::array<std::string, 2>{"cos", "dscp|ipp"}
                                                     : std::array<std::string, 2>{"none", "none"};

        set(TOV_QOS_MODE_SET, mode);
        make_policy("p", {{"c", {"v4"}, to_queue(1)}});
        for (u32 step = 0; step < std::size(steps); step++) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " step " << step);
            steps[step]();
            EXPECT_EQ((std::array{trust(1), trust(2)}), modes);
        }
    }

    adv(TOV_QOS_ADV_ADVTRUSTSTATE_SET, SYS_ENABLED);
    set(TOV_QOS_MODE_SET, KEL_QOS_MODE_ADVANCED);
    EXPECT_THAT((std::array{trust(1), trust(2)}), testing::Each("cos-dscp"));
}

TEST_P(Qos, ATrunkIsProgrammedOnAllMembersAndAMemberNever)
{
    static_trunk(0, {1, 2});
    set(TOV_QOS_PORTTRUSTTYPE_SET, trunk(0), KEL_QOS_TRUST_COS);
    set(TOV_QOS_PORTTRUSTTYPE_SET, trunk(1), KEL_QOS_TRUST_DSCP);
    set(TOV_QOS_PORTTRUSTTYPE_SET, 2, KEL_QOS_TRUST_DSCP);
    EXPECT_THAT((std::array{trust(1), trust(2), trust(trunk(0))}), testing::Each("cos"));
    EXPECT_EQ(row(trunk(1)), "");

    EXPECT_EQ(set_weights(2, {}), SYS_ERR_TRUNK_MEMBER_SKIP);
    EXPECT_EQ(set_weights(trunk(0), {}), SYS_ERR_OK);
    EXPECT_THAT(row(2), testing::EndsWith(" S   S   S   S   S   S   S   S   "));
    EXPECT_EQ(sim_qos.weights.at(chip_port(2)).weights[0], by_family(0u, 0u, 1u));

    vlan_mode(trunk(0), KEL_VLAN_MODE_TUNNEL);
    EXPECT_EQ(tag_source(2), 2u);
    vlan_mode(trunk(0), KEL_VLAN_MODE_ACCESS);
    EXPECT_EQ(tag_source(2), cos_tag_source());
}

// A port that joins a trunk trusts and remarks as the trunk does, and one that leaves goes back to its own
// settings, also when those or the trunk's trust nothing.
TEST_P(Qos, TrustAndRemarkingFollowATrunksMembers)
{
    constexpr u32 UNTOUCHED = 20, COS = 3;
    auto chip = [](u32 lport) {
        // On vardo a port that trusts nothing keeps whatever port priority it had.
        return std::array{sim_qos.selGroup.at(chip_port(lport)), tag_source(lport),
                          sim_board.is_vardo() ? 0 : priority(lport), sim_qos.dscpRemarkEnable.at(chip_port(lport))};
    };
    auto configure = [](u32 lport, u32 type) {
        set(TOV_QOS_PORTTRUSTTYPE_SET, lport, type);
        set(TOV_QOS_PORTCOS_SET, lport, COS);
        set(TOV_QOS_PORTREMARKDSCP_SET, lport, type != KEL_QOS_TRUST_NONE);
    };
    struct {
        void (*form)(u32 id, std::initializer_list<u32> members);
        std::initializer_list<u32> before, after;
        u32 port, like, portTrust, trunkTrust;
    } cases[] = {
        {static_trunk, {1, 2}, {1, 2, 3}, 3, 1, KEL_QOS_TRUST_DSCP, KEL_QOS_TRUST_NONE},
        {lacp_trunk, {5, 6}, {5, 6, 7}, 7, 5, KEL_QOS_TRUST_DSCP, KEL_QOS_TRUST_NONE},
        {static_trunk, {9, 10}, {9}, 10, UNTOUCHED, KEL_QOS_TRUST_NONE, KEL_QOS_TRUST_COS},
        {lacp_trunk, {13, 14}, {13}, 14, UNTOUCHED, KEL_QOS_TRUST_NONE, KEL_QOS_TRUST_COS},
    };

    set(TOV_QOS_MODE_SET, KEL_QOS_MODE_BASIC);
    set(TOV_QOS_COSQUEUE_SET, COS, 6);
    for (u32 id = 0; auto [form, before, after, port, like, portTrust, trunkTrust] : cases) {
        SCOPED_TRACE(port);
        configure(port, portTrust);
        form(id, before);
        configure(trunk(id), trunkTrust);
        ASSERT_NE(chip(port), chip(like));

        form(id, after);
        EXPECT_EQ(chip(port), chip(like));
        EXPECT_EQ(trust(port), trust(like));
        id++;
    }
}

// The members of a trunk in tunnel mode select priorities alike: a port that joins takes the trust that the trunk was
// given, also when it replaces every earlier member, and keeps the tunnel's outer default source. When the trunk
// leaves tunnel mode, every member trusts as it was given meanwhile.
TEST_P(Qos, APortJoiningATrunkInTunnelModeSelectsPrioritiesAsTheMembersDo)
{
    struct {
        void (*form)(u32 id, std::initializer_list<u32> members);
        std::initializer_list<u32> before, after;
        u32 port;
    } cases[] = {
        {static_trunk, {1, 2}, {1, 2, 3}, 3},
        {lacp_trunk, {5, 6}, {5, 6, 7}, 7},
        {static_trunk, {9, 10}, {11, 12}, 11},
    };

    set(TOV_QOS_MODE_SET, KEL_QOS_MODE_BASIC);
    for (u32 id = 0; auto [form, before, after, port] : cases) {
        SCOPED_TRACE(port);
        form(id, before);
        set(TOV_QOS_PORTTRUSTTYPE_SET, trunk(id), KEL_QOS_TRUST_COS);
        vlan_mode(trunk(id), KEL_VLAN_MODE_TUNNEL);
        set(TOV_QOS_PORTTRUSTTYPE_SET, port, KEL_QOS_TRUST_DSCP);

        form(id, after);
        for (u32 lport : after) {
            EXPECT_EQ(trust(lport), "cos") << lport;
            EXPECT_EQ(tag_source(lport), 2u) << lport;
        }

        set(TOV_QOS_PORTTRUSTTYPE_SET, trunk(id), KEL_QOS_TRUST_NONE);
        vlan_mode(trunk(id), KEL_VLAN_MODE_ACCESS);
        for (u32 lport : after) {
            EXPECT_EQ(trust(lport), "none") << lport;
            EXPECT_EQ(tag_source(lport), 1u) << lport;
        }
        id++;
    }
}

// The notifier drops an observer's result, so a chip write refused as a port joins leaves the other chip ports and
// settings to be written all the same.
TEST_P(Qos, AJoinIsFollowedPastARefusedTrustWrite)
{
    struct {
        u32 times;
        const char *trust;
    } cases[] = {{1, "cos"}, {SIM_FOREVER, "none"}};

    set(TOV_QOS_MODE_SET, KEL_QOS_MODE_BASIC);
    for (u32 id = 0; auto [times, trusted] : cases) {
        SCOPED_TRACE(times);
        const u32 port = 2 * id + 2;
        static_trunk(id, {port - 1});
        set(TOV_QOS_PORTTRUSTTYPE_SET, trunk(id), KEL_QOS_TRUST_COS);

        fail("qon_qos_portPriSelGroup_set", {.times = times});
        static_trunk(id, {port - 1, port});
        sim_faults_clear();
        EXPECT_EQ(trust(port), trusted);
        EXPECT_EQ(tag_source(port), cos_tag_source());
        id++;
    }
}

// Every member holds the queues and remarking that its trunk was given, as a port given the same holds them: the
// earlier members, the ports that join, also when they replace all earlier ones in one command, and those that join a
// trunk that was given them before it had members. The trunk reads them back. A port that leaves gets its own back.
TEST_P(Qos, QueuesAndCosRemarkingFollowATrunksMembers)
{
    struct {
        void (*form)(u32 id, std::initializer_list<u32> members);
        std::initializer_list<u32> before, after;
    } cases[] = {
        {static_trunk, {1, 2}, {1, 2, 3}},    {lacp_trunk, {5, 6}, {5, 6, 7}}, {static_trunk, {}, {9}},
        {static_trunk, {13, 14}, {13}},       {lacp_trunk, {17, 18}, {17}},    {static_trunk, {10, 11}, {12, 15}},
        {lacp_trunk, {19, 20}, {21, 24, 25}},
    };

    like_set_up();
    for (u32 id = 0; auto [form, before, after] : cases) {
        SCOPED_TRACE(id);
        for (auto members : {before, after})
            for (u32 lport : members)
                configure(lport, own);
        if (before.size())
            form(id, before);
        configure(trunk(id), trunks);

        form(id, after);
        for (u32 lport : after)
            EXPECT_EQ(egress(lport), egress(LIKE_TRUNKS)) << "member " << lport;
        for (u32 lport : before) {
            if (std::ranges::count(after, lport) == 0) {
                EXPECT_EQ(egress(lport), egress(LIKE_OWN)) << "left " << lport;
            }
        }
        EXPECT_EQ(row(trunk(id)), row(LIKE_TRUNKS));
        id++;
    }
}

// What a member is given while it is one is kept, and reaches its chip port when it leaves: a queue, or the queue of a
// trust that it is given after it.
TEST_P(Qos, WhatAMemberIsGivenReachesItsChipPortWhenItLeaves)
{
    constexpr u32 COS = 3, MEMBER = 2, LIKE = 20;
    void (*gives[])(u32 lport) = {
        [](u32 lport) { set(TOV_QOS_PORTQUEUE_SET, lport, 6); },
        [](u32 lport) {
            set(TOV_QOS_PORTQUEUE_SET, lport, 6);
            set(TOV_QOS_PORTCOS_SET, lport, COS);
            set(TOV_QOS_PORTTRUSTTYPE_SET, lport, KEL_QOS_TRUST_COS);
        },
        [](u32 lport) {
            set(TOV_QOS_PORTQUEUE_SET, lport, 6);
            set(TOV_QOS_PORTTRUSTTYPE_SET, lport, KEL_QOS_TRUST_NONE);
        },
    };

    set(TOV_QOS_MODE_SET, KEL_QOS_MODE_BASIC);
    set(TOV_QOS_COSQUEUE_SET, COS, 2);
    set(TOV_QOS_COSQUEUE_SET, 5, 6);
    static_trunk(0, {1, MEMBER, MEMBER + 1, MEMBER + 2});
    set(TOV_QOS_PORTQUEUE_SET, trunk(0), 4);
    for (u32 i = 0; auto give : gives) {
        give(MEMBER + i);
        give(LIKE + i);
        i++;
    }

    static_trunk(0, {1});
    for (u32 i = 0; i < std::size(gives); i++) {
        SCOPED_TRACE(i);
        EXPECT_NE(priority(LIKE + i), priority(1));
        EXPECT_EQ(priority(MEMBER + i), priority(LIKE + i));
        EXPECT_EQ(trust(MEMBER + i), trust(LIKE + i));
    }
}

// A chip write that fails for one port or one setting, as ports join or leave a trunk, keeps neither the other
// settings of that port nor the other ports from following.
TEST_P(Qos, AFailureToFollowATrunkHoldsUpNoOtherSettingOrPort)
{
    struct {
        const char *write;
        u32 callsPerPort;
        // What the port that the write fails for keeps: its setting from before the change.
        void (*keep)(Egress &expected, const Egress &before);
    } cases[] = {
        {"qon_qos_schedulingQueue_set", 1,
         [](Egress &expected, const Egress &before) { expected.weights = before.weights; }},
        {"qon_qos_portQueueStrictEnable_set", KEL_QOS_QUEUES,
         [](Egress &expected, const Egress &before) { expected.strict[0] = before.strict[0]; }},
        {"qon_qos_port1pRemarkEnable_set", 1,
         [](Egress &expected, const Egress &before) { expected.remark[0] = before.remark[0]; }},
        {"qon_qos_portDscpRemarkEnable_set", 1,
         [](Egress &expected, const Egress &before) { expected.remark[2] = before.remark[2]; }},
    };

    like_set_up();
    for (u32 id = 0; auto [write, callsPerPort, keep] : cases) {
        SCOPED_TRACE(write);
        const u32 trunkId = id++, earlier = 3 * trunkId, first = earlier + 1, second = earlier + 2;
        if (sim_board.is_selko() && write == std::string("qon_qos_portQueueStrictEnable_set"))
            continue;
        for (u32 lport : {earlier, first, second})
            configure(lport, own);
        static_trunk(trunkId, {earlier});
        configure(trunk(trunkId), trunks);

        // The first port to join gets no such write, and the second to leave none.
        Egress expected = egress(LIKE_TRUNKS);
        keep(expected, egress(LIKE_OWN));
        fail(write);
        static_trunk(trunkId, {earlier, first, second});
        EXPECT_EQ(egress(first), expected);
        EXPECT_EQ(egress(second), egress(LIKE_TRUNKS));

        expected = egress(LIKE_OWN);
        keep(expected, egress(LIKE_TRUNKS));
        fail(write, {.on_call = callsPerPort + 1});
        static_trunk(trunkId, {earlier});
        EXPECT_EQ(egress(first), egress(LIKE_OWN));
        EXPECT_EQ(egress(second), expected);
    }
}

// The weight command writes the strict flags queue by queue, each over all the trunk's chip ports, then the weights,
// and stops at the first write that the chip refuses. The trunk keeps the weights that it had, so a port that joins
// gets those; the same command asked again finishes the work.
TEST_P(Qos, TheWeightCommandStopsAtTheFirstRefusalAndFinishesWhenAskedAgain)
{
    constexpr const char *STRICT = "qon_qos_portQueueStrictEnable_set", *WEIGHTS = "qon_qos_schedulingQueue_set";
    // What each of the two members holds when the write is refused, from its own and the trunks' egress.
    using Expect = void (*)(Egress & first, Egress & second, const Egress &trunks);
    struct {
        const char *write;
        u32 onCall;
        Expect expect;
    } cases[] = {
        {STRICT, 1, [](Egress &, Egress &, const Egress &) {}},
        {STRICT, 3,
         [](Egress &first, Egress &second, const Egress &trunks) {
             first.strict[0] = second.strict[0] = trunks.strict[0];
         }},
        {WEIGHTS, 1,
         [](Egress &first, Egress &second, const Egress &trunks) { first.strict = second.strict = trunks.strict; }},
        {WEIGHTS, 2,
         [](Egress &first, Egress &second, const Egress &trunks) {
             first.strict = second.strict = trunks.strict;
             first.weights = trunks.weights;
         }},
    };

    like_set_up();
    for (u32 id = 0; auto [write, onCall, expect] : cases) {
        SCOPED_TRACE(testing::Message() << write << " refused on call " << onCall);
        const u32 first = 3 * id + 1, second = first + 1, joiner = first + 2;
        if (sim_board.is_selko() && write == STRICT)
            continue;
        static_trunk(id, {first, second});
        configure(trunk(id), own);

        fail(write, {.on_call = onCall, .code = QON_ERR_OUT_OF_RANGE});
        EXPECT_EQ(set_weights(trunk(id), trunks.weights), SYS_ERR_OUT_OF_RANGE);
        sim_faults_clear();
        Egress expectFirst = egress(LIKE_OWN), expectSecond = expectFirst;
        expect(expectFirst, expectSecond, egress(LIKE_TRUNKS));
        EXPECT_EQ(egress(first), expectFirst);
        EXPECT_EQ(egress(second), expectSecond);
        static_trunk(id, {first, second, joiner});
        EXPECT_EQ(egress(joiner), egress(LIKE_OWN)) << "joined";

        EXPECT_EQ(set_weights(trunk(id), trunks.weights), SYS_ERR_OK);
        Egress given = egress(LIKE_OWN);
        given.weights = egress(LIKE_TRUNKS).weights;
        given.strict = egress(LIKE_TRUNKS).strict;
        for (u32 lport : {first, second, joiner})
            EXPECT_EQ(egress(lport), given) << lport;
        id++;
    }
}

// On vardo a port's queue reaches the chip as a CoS: one that the CoS map sends to that queue now.
TEST_P(QosQueues, APortGivenAQueueGetsACosThatGoesThereNow)
{

    set(TOV_QOS_MODE_SET, KEL_QOS_MODE_BASIC);
    set(TOV_QOS_PORTTRUSTTYPE_SET, 2, KEL_QOS_TRUST_COS);
    set(TOV_QOS_COSQUEUE_SET, 7, 4);
    set(TOV_QOS_COSQUEUE_SET, 3, 4);
    set(TOV_QOS_COSQUEUE_SET, 3, 2);
    set(TOV_QOS_PORTQUEUE_SET, 1, 4);
    set(TOV_QOS_PORTCOS_SET, 2, 7);
    EXPECT_THAT((std::array{queue_of(1), queue_of(2)}), testing::Each(4u));
}

// A trusting port keeps the queue that it was given, by its default CoS or by command, when a CoS that the chip has for
// it moves on while another still goes there, also when the chip refuses a write on the way and the move is asked
// again; a port whose default CoS moves goes along.
TEST_P(QosQueues, APortKeepsItsQueueWhenTheCosWrittenForItMovesOn)
{
    auto queues = [] { return std::array{queue_of(1), queue_of(2), queue_of(3)}; };

    set(TOV_QOS_MODE_SET, KEL_QOS_MODE_BASIC);
    for (u32 lport : {1, 2, 3})
        set(TOV_QOS_PORTTRUSTTYPE_SET, lport, KEL_QOS_TRUST_COS);
    set(TOV_QOS_PORTCOS_SET, 3, 7);
    set(TOV_QOS_COSQUEUE_SET, 3, 4);
    for (u32 call = 1;; call++) {
        SCOPED_TRACE(call);
        set(TOV_QOS_COSQUEUE_SET, 7, 4);
        set(TOV_QOS_PORTQUEUE_SET, 1, 4);
        set(TOV_QOS_PORTCOS_SET, 2, 3);
        ASSERT_THAT(queues(), testing::Each(4u));

        fail("qon_qos_priRemap_set", {.on_call = call});
        const sys_err_t refused = command(TOV_QOS_COSQUEUE_SET, tov_qos_ioctl_t{.port = {7, 5}});
        sim_faults_clear();
        set(TOV_QOS_COSQUEUE_SET, 7, 5);
        ASSERT_THAT(queues(), ElementsAre(4, 4, 5));
        if (!refused)
            break;
    }
}

// The chip's start schedule has weights of 0, which bruna refuses. A port that joins or leaves a trunk gets such a
// schedule as the weight setter would give it: with 1 in place of 0.
TEST_P(QosBruna, APortThatJoinsOrLeavesGetsNoWeightOf0)
{
    constexpr int UNTOUCHED = 26;
    Egress start{};
    start.weights.fill(1);

    like_set_up();
    for (u32 lport : {25, 27})
        configure(lport, own);
    static_trunk(0, {UNTOUCHED});
    static_trunk(0, {UNTOUCHED, 25, 27});
    for (u32 lport : {UNTOUCHED, 25, 27})
        EXPECT_EQ(egress(lport), start) << lport;

    static_trunk(0, {});
    EXPECT_EQ(egress(UNTOUCHED), start);
    for (u32 lport : {25, 27})
        EXPECT_EQ(egress(lport), egress(LIKE_OWN)) << lport;
}

// Start reads each front port's schedule for when the port leaves a trunk. The chip refuses to tell port 0's weights
// and, where it has them, its strict flags: start goes on, and port 0 holds what the chip starts its ports with, as
// the other ports told it. So does a trunk, which starts as the first port that told.
class QosStart : public Qos {
protected:
    static constexpr qon_qos_queue_weights_t START_WEIGHTS{{1, 2, 3, 4, 5, 6, 7, 8}};
    static constexpr u32 START_STRICT = 6;

    void SetUp() override { power_on(); }
    virtual qon_err_t refusal() const { return QON_ERR_TIMEOUT; }

    void prepare() override
    {
        for (u32 port : sim_board.frontPorts) {
            sim_qos.weights.at(port) = START_WEIGHTS;
            if (!sim_board.is_selko())
                sim_qos.strict.at(port, START_STRICT) = SYS_ENABLED;
        }
        fail("qon_qos_schedulingQueue_get", {.code = refusal()});
        fail("qon_qos_portQueueStrictEnable_get", {.code = refusal(), .times = KEL_QOS_QUEUES});
    }

    // Port 0 holds the start schedule in a trunk, which starts as the first port that told, and when it leaves.
    static void expect_start_schedules()
    {
        static_trunk(0, {0, 3});
        expect_start_schedule(0);
        EXPECT_EQ(set_weights(trunk(0), trunks.weights), SYS_ERR_OK);
        static_trunk(0, {3});
        expect_start_schedule(0);
    }

    static void expect_start_schedule(u32 lport)
    {
        const Egress held = egress(lport);
        for (u32 queue = 0; queue < KEL_QOS_QUEUES; queue++) {
            EXPECT_EQ(held.weights[queue], START_WEIGHTS.weights[queue]) << "port " << lport << " queue " << queue;
            EXPECT_EQ(held.strict[queue], !sim_board.is_selko() && queue == START_STRICT)
                << "port " << lport << " queue " << queue;
        }
    }
};

RUN_ON(QosStart, EACH_FAMILY);

TEST_P(QosStart, PortWhoseScheduleTheChipDoesNotTellHoldsWhatTheChipStartsItsPortsWith)
{
    ASSERT_EQ(load(), 0);
    EXPECT_TRUE(started_fully(debug_log()));
    expect_start_schedules();
}

// The driver takes a chip's "invalid port" as no failure, but the chip has told nothing of the port.
class QosStartUnknownPort : public QosStart {
protected:
    qon_err_t refusal() const override { return QON_ERR_PORT_ID; }
};

RUN_ON(QosStartUnknownPort, EACH_FAMILY);

TEST_P(QosStartUnknownPort, PortThatTheChipDoesNotKnowHoldsWhatTheChipStartsItsPortsWith)
{
    ASSERT_EQ(load(), 0);
    EXPECT_TRUE(started_fully(debug_log()));
    expect_start_schedules();
}

TEST_P(Qos, DscpAndPrecedenceRemarkingShareASwitchAndATable)
{
    u32 &remarking = sim_qos.dscpRemarkEnable.at(chip_port(5));
    u32 &dscp = sim_qos.dscpRemark.at(2);

    set(TOV_QOS_QUEUEDSCP_SET, 46, 2);
    set(TOV_QOS_QUEUEIPP_SET, 5, 2);
    EXPECT_EQ(dscp, 0u);

    // Neither refusal may count as the first port.
    static_trunk(0, {1});
    EXPECT_EQ(command(TOV_QOS_PORTREMARKDSCP_SET, tov_qos_ioctl_t{.port = {1, SYS_ENABLED}}),
              SYS_ERR_TRUNK_MEMBER_SKIP);
    fail("qon_qos_dscpRemarking_set");
    EXPECT_EQ(command(TOV_QOS_PORTREMARKDSCP_SET, tov_qos_ioctl_t{.port = {4, SYS_ENABLED}}), SYS_ERR_FAILED);
    set(TOV_QOS_PORTREMARKDSCP_SET, 5, SYS_ENABLED);
    EXPECT_EQ(dscp, 46u);

    set(TOV_QOS_PORTREMARKIPP_SET, 5, SYS_ENABLED);
    set(TOV_QOS_PORTREMARKDSCP_SET, 6, SYS_ENABLED);
    EXPECT_EQ(dscp, 40u);
    set(TOV_QOS_QUEUEDSCP_SET, 10, 2);
    EXPECT_EQ(dscp, 10u);

    set(TOV_QOS_PORTREMARKDSCP_SET, 5, SYS_DISABLED);
    EXPECT_TRUE(remarking);
    set(TOV_QOS_PORTREMARKIPP_SET, 5, SYS_DISABLED);
    EXPECT_FALSE(remarking);
}

TEST_P(Qos, CosRemarkingCoversBothTags)
{
    set(TOV_QOS_QUEUECOS_SET, 6, 1);
    set(TOV_QOS_PORTREMARKCOS_SET, 27, SYS_ENABLED);

    for (auto *tag : {&sim_qos.inner, &sim_qos.outer}) {
        EXPECT_EQ(tag->remark.at(1), 6u);
        EXPECT_TRUE(tag->remarkEnable.at(chip_port(27)));
    }
}

TEST_P(Qos, CongestionAvoidanceIsAlsoPerPortOnBruna)
{
    for (auto [mode, algorithm] : {std::pair{1u, 1u}, {3, 2}}) {
        set(TOV_QOS_CONGAVOID_SET, mode);
        EXPECT_EQ(sim_qos.congAvoid.at(), algorithm);
        EXPECT_EQ(sim_qos.portCongAvoid.at(chip_port(27)), by_family(2u, 2u, algorithm));
    }
}

TEST_P(Qos, BadArgumentsAreRefused)
{
    constexpr u32 UNMAPPED = 4;
    struct {
        tov_cmd_t cmd;
        tov_qos_ioctl_t argument;
        sys_err_t result;
    } cases[] = {
        {TOV_QOS_PORTTRUSTTYPE_SET, {.port = {LOGIC_PORTS, 1}}, SYS_ERR_PORT_ID},
        {TOV_QOS_PORTCOS_SET, {.port = {LOGIC_PORTS, 8}}, SYS_ERR_PORT_ID},
        {TOV_QOS_PORTCOS_SET, {.port = {0, 8}}, SYS_ERR_QOS_COS},
        {TOV_QOS_PORTQUEUE_SET, {.port = {0, 8}}, SYS_ERR_QOS_QUEUE_ID},
        {TOV_QOS_COSQUEUE_SET, {.map = {8, 8}}, SYS_ERR_QOS_COS},
        {TOV_QOS_COSQUEUE_SET, {.map = {7, 8}}, SYS_ERR_QOS_QUEUE_ID},
        {TOV_QOS_DSCPQUEUE_SET, {.map = {64, 8}}, SYS_ERR_QOS_DSCP},
        {TOV_QOS_DSCPQUEUE_SET, {.map = {63, 8}}, SYS_ERR_QOS_QUEUE_ID},
        {TOV_QOS_IPPQUEUE_SET, {.map = {8, 0}}, SYS_ERR_QOS_PRECEDENCE},
        {TOV_QOS_QUEUECOS_SET, {.map = {8, 7}}, SYS_ERR_QOS_COS},
        {TOV_QOS_QUEUEDSCP_SET, {.map = {64, 8}}, SYS_ERR_QOS_QUEUE_ID},
        {TOV_QOS_QUEUEDSCP_SET, {.map = {64, 7}}, SYS_ERR_QOS_DSCP},
        {TOV_QOS_QUEUEIPP_SET, {.map = {8, 7}}, SYS_ERR_QOS_PRECEDENCE},
        {TOV_QOS_PORTREMARKCOS_SET, {.port = {0, 2}}, SYS_ERR_INPUT},
        {TOV_QOS_PORTREMARKIPP_SET, {.port = {0, 2}}, SYS_ERR_INPUT},
        {TOV_QOS_PORTQUEUEWEIGHT_SET, {.weights = {LOGIC_PORTS, 0}}, SYS_ERR_PORT_ID},
        {TOV_QOS_PORTQUEUEWEIGHT_SET, {.weights = {0, 0}}, SYS_ERR_NULL_POINTER},
        {TOV_QOS_PORTQUEUEWEIGHT_SET, {.weights = {0, UNMAPPED}}, SYS_ERR_BAD_ADDRESS},
        {TOV_QOS_IPREMARKABILITY_CHECK, {.remark = {ports({1}), ports({trunk(7)})}}, SYS_ERR_QOS_REMARK_CONFLICT},
        {TOV_QOS_IPREMARKABILITY_CHECK, {.remark = {ports({1}), ports({LOGIC_PORTS})}}, SYS_ERR_OK},
    };

    for (auto &[cmd, argument, result] : cases)
        EXPECT_EQ(command(cmd, argument), result) << std::hex << cmd;
}

TEST_P(Qos, ATrustChangeCannotUndoAConcurrentEntryIntoTunnelMode)
{
    for (u32 round = 0; round < 40; round++) {
        vlan_mode(1, KEL_VLAN_MODE_ACCESS);
        os_host::run_in_parallel({
            [] { set(TOV_QOS_PORTTRUSTTYPE_SET, 1, KEL_QOS_TRUST_DSCP); },
            [] { set(TOV_QOS_TRUSTTYPE_SET, KEL_QOS_TRUST_IPP); },
            [] { ask(TOV_QOS_ADV_ADVTRUSTTYPE_SET, tov_qos_adv_ioctl_t{.value = KEL_QOS_TRUST_DSCP}); },
            [] { ask(TOV_QOS_ADV_ADVTRUSTSTATE_SET, tov_qos_adv_ioctl_t{.value = SYS_ENABLED}); },
            [] { EXPECT_EQ(unbind_policy(ports({1})), SYS_ERR_OK); },
            [] { vlan_mode(1, KEL_VLAN_MODE_TUNNEL); },
        });
        ASSERT_EQ(tag_source(1), 2u) << round;
    }
}

TEST_P(Qos, PortsAgreeWithTheModeAfterConcurrentChanges)
{
    auto repeat = [](auto step) {
        return [=] {
            for (u32 round = 0; round < 40; round++)
                step(round);
        };
    };

    set(TOV_QOS_PORTTRUSTTYPE_SET, 0, KEL_QOS_TRUST_COS);
    os_host::run_in_parallel({
        repeat([](u32 round) { set(TOV_QOS_MODE_SET, round % 3); }),
        repeat([](u32 round) { set(TOV_QOS_MODE_SET, round % 2); }),
        repeat([](u32 round) { set(TOV_QOS_COSQUEUE_SET, 0, round % 8); }),
        repeat([](u32 round) { set(TOV_QOS_PORTTRUSTTYPE_SET, 1, round % KEL_QOS_TRUST_END); }),
        repeat([](u32 round) { vlan_mode(1, round % 2 ? KEL_VLAN_MODE_ACCESS : KEL_VLAN_MODE_TUNNEL); }),
        repeat([](u32) { proc("qos"); }),
    });

    u32 mode;
    kel_qos_mode_get(&mode);
    EXPECT_EQ(trust(0), mode == KEL_QOS_MODE_BASIC ? "cos" : "none");
}

} // namespace
