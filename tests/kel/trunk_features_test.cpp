// The features that keep settings for each port, as they stand together while trunks gain and lose members.
#include <array>
#include <sstream>

#include <tov/dos.h>
#include <tov/eee.h>
#include <tov/ipmcast.h>
#include <tov/mirror.h>
#include <tov/qos.h>
#include <tov/rate.h>

#include "os/clock.h"
#include "plat/common/sys_portview.h"
#include "plat/common/sys_undo.h"
#include "plat/kel/acl/rsvd/kel_acl_rsv.h"
#include "plat/kel/auth/kel_auth.h"
#include "plat/kel/l2/kel_l2.h"
#include "plat/kel/mcast/kel_mcast.h"
#include "plat/kel/port/kel_port.h"
#include "plat/kel/trunk/kel_trunk.h"
#include "plat/kel/vlan/kel_vlan.h"
#include "sim/board/poe.h"
#include "sim/chip/eee.h"
#include "sim/chip/l2.h"
#include "sim/chip/mcast.h"
#include "sim/chip/mcast_fwd.h"
#include "sim/chip/mirror.h"
#include "sim/chip/port.h"
#include "sim/chip/qos.h"
#include "sim/chip/rate.h"
#include "sim/chip/sec.h"
#include "sim/chip/storm.h"
#include "sim/chip/trap.h"
#include "sim/chip/vlan.h"
#include "tests/support/acl.h"
#include "tests/support/l2.h"
#include "tests/support/poe.h"
#include "tests/support/port.h"
#include "tests/support/psecure.h"
#include "tests/support/trunk.h"
#include "tests/support/user_acl.h"
#include "tests/support/vlan.h"

namespace {

constexpr u32 STATIC = 0, LACP = 1;
// Set up as the trunks are, as the ports that join and leave are on their own, a protected port that the trunks'
// members may not reach, and the destination of the mirror sessions.
constexpr u32 LIKE_TRUNKS = 17, LIKE_OWN = 18, PEER = 20, MIRROR_DST = 23;
// The mirror session of the trunks, and the one that names the ports that join and leave.
constexpr u32 TRUNK_VID = 10, OWN_VID = 20, VOICE_VID = 100, SESSION = 1, OWN_SESSION = 2;
// The queues that the two kinds of port are given, and the queue whose burst is compared.
constexpr u32 TRUNK_QUEUE = 4, OWN_QUEUE = 1, BURST_QUEUE = 7;
constexpr sys_mac_t PHONE = {0x02, 0x12, 0x3F, 1, 2, 3};
// The spanning-tree instances whose states are compared, and the VLANs whose ingress rate limits are.
constexpr std::array<u32, 2> INSTANCES = {0, 5};
constexpr std::array<u32, 2> LIMITED_VIDS = {TRUNK_VID, OWN_VID};

// What the chip holds for a port, feature by feature.
struct Chip {
    std::string vlans;
    u32 pvid;
    bool reachesPeer, enabled, dosChecked;
    u32 learnLimit, learnExceed;
    u32 trustGroup, tagSource, priority, dscpRemark;
    std::array<u32, KEL_QOS_QUEUES> weights, strict;
    std::array<u32, 2> igrBurst; // both words of the pair
    u32 egrBurst, queueBurst;
    bool mirrored, mirroredByName, voice;
    std::array<u32, INSTANCES.size()> stp;
    std::array<u32, LIMITED_VIDS.size()> vlanKbps; // 0 where the VLAN is not limited
    // What user space reads back: the PVID in force and the state applied in each instance.
    u32 operPvid;
    std::array<u32, INSTANCES.size()> appliedStp;

    bool operator==(const Chip &) const = default;
};

void PrintTo(const Chip &chip, std::ostream *out)
{
    *out << "vlans \"" << chip.vlans << "\" pvid " << chip.pvid << " reaches peer " << chip.reachesPeer << " enabled "
         << chip.enabled << " dos " << chip.dosChecked << " learning " << chip.learnLimit << '/' << chip.learnExceed
         << " qos " << chip.trustGroup << '/' << chip.tagSource << '/' << chip.priority << '/' << chip.dscpRemark
         << " weights " << testing::PrintToString(chip.weights) << " strict " << testing::PrintToString(chip.strict)
         << " bursts " << testing::PrintToString(chip.igrBurst) << '/' << chip.egrBurst << '/' << chip.queueBurst
         << " mirrored " << chip.mirrored << '/' << chip.mirroredByName << " voice " << chip.voice << " stp "
         << testing::PrintToString(chip.stp) << " VLAN limits " << testing::PrintToString(chip.vlanKbps)
         << " oper PVID " << chip.operPvid << " applied " << testing::PrintToString(chip.appliedStp);
}

class TrunkFeatures : public SwitchOn {
protected:
    static Chip chip(u32 lport)
    {
        const u32 port = chip_port(lport);
        const sim_acl_frame_t phone{.port = port, .smac = PHONE, .vid = VOICE_VID, .tagged = 1};

        Chip held{chip_vlans(lport),
                  chip_pvid(lport),
                  sim_port.isolation.at(port).test(chip_port(PEER)),
                  port_enabled(lport),
                  sim_sec.portEnable.at(port) == SYS_ENABLED,
                  sim_l2.limit.at(port),
                  sim_l2.exceedAction.at(port),
                  sim_qos.selGroup.at(port),
                  sim_qos.outerDefaultSource.at(port),
                  sim_qos.portPriority.at(port),
                  sim_qos.dscpRemarkEnable.at(port),
                  {},
                  {},
                  {sim_rate.igrBurst.at(port).high, sim_rate.igrBurst.at(port).low},
                  sim_rate.egrBurst.at(port),
                  sim_rate.queueBurst.at(port, BURST_QUEUE),
                  sim_mirror.entry.at(SESSION).igrPorts.test(port),
                  sim_mirror.entry.at(OWN_SESSION).igrPorts.test(port),
                  acl_lookup(phone, KEL_ACL_PROTO_VOICE_VLAN).has_value()};

        for (u32 queue = 0; queue < KEL_QOS_QUEUES; queue++) {
            held.weights[queue] = sim_qos.weights.at(port).weights[queue];
            held.strict[queue] = sim_qos.strict.at(port, queue);
        }
        for (size_t i = 0; i < INSTANCES.size(); i++) {
            held.stp[i] = port_stp_state(lport, INSTANCES[i]);
            held.appliedStp[i] =
                ask(TOV_PORT_STATE_GET, tov_port_ioctl_t{.stp = {KEL_PORT_PROTO_APPLIED, lport, 0, INSTANCES[i]}})
                    .stp.state;
        }
        for (size_t i = 0; i < LIMITED_VIDS.size(); i++)
            held.vlanKbps[i] = vlan_kbps(LIMITED_VIDS[i], lport);
        held.operPvid = oper_pvid(lport);
        return held;
    }

    static u32 rate(u32 lport) { return sim_rate.igrRate.at(chip_port(lport)); }

    static u32 oper_pvid(u32 lport)
    {
        return ask(TOV_VLAN_PORTOPERPVID_GET, tov_vlan_ioctl_t{.port = {lport}}).port.value;
    }

    // The rate of the meter that the chip runs a tagged frame of the VLAN through, 0 where there is none.
    static u32 vlan_kbps(u32 vid, u32 lport)
    {
        const auto hit =
            acl_lookup({.port = chip_port(lport), .dmac = {{2, 0, 0, 0, 0, 1}}, .vid = u16(vid), .tagged = true},
                       KEL_ACL_PROTO_RATE_VLAN);
        if (!hit || !hit->action.meter.enable)
            return 0;
        const auto &meter = sim_acl.meter[hit->action.meter.value];
        return 16 * (sim_board.is_vardo() ? meter.slbRate : meter.lb0Rate);
    }

    static const Model &model() { return ::model(GetParam().chip); }

    struct Settings {
        kel_vlan_mode_t mode;
        u32 pvid, enable, kbps, dos, limit, exceed, trust, remark, queue;
        kel_qos_weights_t weights;
        u32 burst; // on the chips that keep bursts for each port; elsewhere the commands do nothing
        std::array<u32, INSTANCES.size()> stp;
        std::array<u32, LIMITED_VIDS.size()> vlanKbps; // 0 gives no limit
    };

    static void configure(u32 lport, const Settings &settings)
    {
        vlan_mode(lport, settings.mode);
        if (settings.mode == KEL_VLAN_MODE_TRUNK)
            vlan_allow(lport, {TRUNK_VID, OWN_VID});
        vlan_pvid(lport, settings.pvid);
        port_set(TOV_PORT_ADMINENABLE_SET, lport, settings.enable);
        ask(TOV_RATE_IGRBANDWIDTHCTRLRATE_SET, tov_rate_ioctl_t{.limit = {.lport = lport, .value = settings.kbps}});
        ask(TOV_DOS_PORTENABLE_SET, tov_dos_ioctl_t{.port = {lport, settings.dos, KEL_DOS_PORT_ALL}});
        EXPECT_EQ(kel_l2_limit_portCtrl_set(KEL_L2_LIMIT_PSECURE, lport, SYS_ENABLED), SYS_ERR_OK);
        EXPECT_EQ(kel_l2_limit_portLimitNum_set(KEL_L2_LIMIT_PSECURE, lport, settings.limit), SYS_ERR_OK);
        EXPECT_EQ(kel_l2_limit_portExceedAction_set(KEL_L2_LIMIT_PSECURE, lport, settings.exceed), SYS_ERR_OK);
        EXPECT_EQ(kel_l2_limit_portEnable_set(KEL_L2_LIMIT_PSECURE, lport, SYS_ENABLED), SYS_ERR_OK);
        ask(TOV_QOS_PORTTRUSTTYPE_SET, tov_qos_ioctl_t{.port = {lport, settings.trust}});
        ask(TOV_QOS_PORTREMARKDSCP_SET, tov_qos_ioctl_t{.port = {lport, settings.remark}});
        // After the trust, which sets the port's queue too.
        ask(TOV_QOS_PORTQUEUE_SET, tov_qos_ioctl_t{.port = {lport, settings.queue}});
        ask(TOV_QOS_PORTQUEUEWEIGHT_SET, tov_qos_ioctl_t{.weights = {lport, UserCopy(settings.weights).address()}});
        for (tov_cmd_t cmd : {TOV_RATE_PORTIGRBANDWIDTHCTRLBURSTSIZE_SET, TOV_RATE_PORTEGRBANDWIDTHCTRLBURSTSIZE_SET,
                              TOV_RATE_PORTEGRQUEUECTRLBURSTSIZE_SET})
            ask(cmd, tov_rate_ioctl_t{.limit = {.lport = lport, .queue = BURST_QUEUE, .burst = settings.burst}});
        for (size_t i = 0; i < INSTANCES.size(); i++)
            EXPECT_EQ(kel_port_state_set(KEL_PORT_PROTO_STP, lport, settings.stp[i], INSTANCES[i]), SYS_ERR_OK);
        for (size_t i = 0; i < LIMITED_VIDS.size(); i++)
            if (settings.vlanKbps[i])
                ask(TOV_RATE_IGRVLANCTRL_SET,
                    tov_rate_ioctl_t{.vlan = {SYS_ENABLED, 1, LIMITED_VIDS[i], lport, settings.vlanKbps[i], 0}});
    }

    // The trunks' settings and each port's own differ in every field; their strict queues, by a weight of 0, too.
    // clang-format off
    //                                 mode                  pvid       enable        kbps  dos           limit
    //                                 exceed                 trust               remark        queue
    //                                 weights                       burst
    //                                 stp in each instance                                    VLAN limits
    static constexpr Settings trunks{KEL_VLAN_MODE_TRUNK,  TRUNK_VID, SYS_DISABLED, 1600, SYS_ENABLED,  4,
                                     QON_L2_ACTION_DROP,    KEL_QOS_TRUST_DSCP, SYS_ENABLED,  TRUNK_QUEUE,
                                     {{0, 3, 0, 5, 6, 7, 8, 9}},   300,
                                     {{KEL_PORT_STATE_BLOCKING,   KEL_PORT_STATE_LEARNING}},   {{1600, 0}}};
    static constexpr Settings own{   KEL_VLAN_MODE_ACCESS, OWN_VID,   SYS_ENABLED,  3200, SYS_DISABLED, 2,
                                     QON_L2_ACTION_FORWARD, KEL_QOS_TRUST_COS,  SYS_DISABLED, OWN_QUEUE,
                                     {{3, 0, 2, 2, 2, 2, 2, 4}},   200,
                                     {{KEL_PORT_STATE_FORWARDING, KEL_PORT_STATE_BLOCKING}},   {{4800, 3200}}};
    // clang-format on

    // Two trunks and the two reference ports, set up in the order that users meet: each port's own settings before
    // it joins, the trunks' once they have members.
    static void set_up()
    {
        vlan_create({TRUNK_VID, OWN_VID});
        ask(TOV_QOS_MODE_SET, tov_qos_ioctl_t{.port = {KEL_QOS_MODE_BASIC}});
        // On vardo a port's queue reaches the chip as the CoS last mapped to it.
        ask(TOV_QOS_COSQUEUE_SET, tov_qos_ioctl_t{.map = {5, TRUNK_QUEUE}});
        ask(TOV_QOS_COSQUEUE_SET, tov_qos_ioctl_t{.map = {2, OWN_QUEUE}});
        for (u32 lport : {1, 2, 3, 4, 9, 10, 11, 12, int(LIKE_OWN)})
            configure(lport, own);
        static_trunk(STATIC, {1, 2});
        lacp_trunk(LACP, {9, 10});
        for (u32 lport : {9, 10})
            lacp_join(LACP, lport);
        for (u32 lport : {trunk(STATIC), trunk(LACP), LIKE_TRUNKS})
            configure(lport, trunks);

        const sys_logic_portmask_t trunkLike = ports({trunk(STATIC), trunk(LACP), LIKE_TRUNKS});
        for (u32 lport : {trunk(STATIC), trunk(LACP), LIKE_TRUNKS, PEER})
            port_set(TOV_PORT_PROTECTED_SET, lport, SYS_ENABLED);
        for (auto [session, sources] :
             {std::pair{SESSION, trunkLike}, std::pair{OWN_SESSION, ports({1, 2, 3, 4, 9, 10, 11, 12, LIKE_OWN})}})
            ask(TOV_MIRROR_GROUP_SET,
                tov_mirror_ioctl_t{
                    .session = session,
                    .group = {.type = KEL_MIRROR_TYPE_LOCAL, .dstLport = MIRROR_DST, .igrSrcPortmask = sources}});
        const kel_vlan_voice_entry_t voice{
            .vid = VOICE_VID, .oui = {0x02, 0x12, 0x30}, .ouiMask = {0xFF, 0xFF, 0xF0}, .mbrPortmask = trunkLike};
        EXPECT_EQ(kel_vlan_voice_chip_mbrEntry_set(0, &voice), SYS_ERR_OK);
    }
};

RUN_ON(TrunkFeatures, EVERY_BOARD);

// Each member holds what its trunk was given, and a port that has left holds what it was given itself.
TEST_P(TrunkFeatures, EveryFeatureFollowsMembersThatJoinAndLeave)
{
    const struct {
        const char *step;
        void (*change)();
        std::vector<u32> members, departed, outside;
        // Of the trunks: a port that is not in general mode goes to the default VLAN when its own is deleted.
        std::string vlans = "10u 20t";
        u32 pvid = TRUNK_VID;
    } steps[] = {
        {"as set up", [] {}, {1, 2, 9, 10}, {}, {3, 4, 11, 12}},
        {"3 joins the static trunk",
         [] {
             static_trunk(STATIC, {1, 2, 3});
         },
         {1, 2, 3, 9, 10},
         {},
         {4, 11, 12}},
        {"2 leaves it",
         [] {
             static_trunk(STATIC, {1, 3});
         },
         {1, 3, 9, 10},
         {2},
         {4, 11, 12}},
        {"11 joins the LACP trunk",
         [] {
             lacp_trunk(LACP, {9, 10, 11});
             lacp_join(LACP, 11);
         },
         {1, 3, 9, 10, 11},
         {2},
         {4, 12}},
        {"9 leaves it",
         [] {
             lacp_leave(LACP, 9);
             lacp_trunk(LACP, {10, 11});
         },
         {1, 3, 10, 11},
         {2, 9},
         {4, 12}},
        {"the static trunk's members are all replaced in one command, by one that left and one that was never in",
         [] {
             static_trunk(STATIC, {2, 4});
         },
         {2, 4, 10, 11},
         {1, 3, 9},
         {12}},
        {"so are the LACP trunk's candidates, and LACP follows",
         [] {
             lacp_trunk(LACP, {9, 12});
             for (u32 lport : {10, 11})
                 lacp_leave(LACP, lport);
             for (u32 lport : {9, 12})
                 lacp_join(LACP, lport);
         },
         {2, 4, 9, 12},
         {1, 3, 10, 11},
         {}},
        {"the trunks' VLAN is deleted and created again",
         [] {
             vlan_destroy(TRUNK_VID);
             vlan_create({TRUNK_VID});
         },
         {2, 4, 9, 12},
         {1, 3, 10, 11},
         {},
         "1u 10t 20t",
         KEL_VLAN_DEFAULT_VID},
        {"the trunks get their PVID back",
         [] {
             for (u32 lport : {trunk(STATIC), trunk(LACP), LIKE_TRUNKS})
                 vlan_pvid(lport, TRUNK_VID);
         },
         {2, 4, 9, 12},
         {1, 3, 10, 11},
         {}},
        {"the trunks are deleted",
         [] {
             EXPECT_EQ(command(TOV_TRUNK_STATICGROUP_DEL, tov_trunk_ioctl_t{.group = {STATIC}}), SYS_ERR_OK);
             EXPECT_EQ(command(TOV_TRUNK_LACPGROUP_DEL, tov_trunk_ioctl_t{.group = {LACP}}), SYS_ERR_OK);
         },
         {},
         {1, 2, 3, 4, 9, 10, 11, 12},
         {}},
    };

    set_up();
    // Each feature tells the two kinds of port apart, so that each can fail.
    const Chip asTrunks = chip(LIKE_TRUNKS), asOwn = chip(LIKE_OWN);
    EXPECT_EQ(asTrunks, (Chip{"10u 20t",
                              TRUNK_VID,
                              false,
                              false,
                              true,
                              4,
                              QON_L2_ACTION_DROP,
                              asTrunks.trustGroup,
                              asTrunks.tagSource,
                              asTrunks.priority,
                              SYS_ENABLED,
                              asTrunks.weights,
                              asTrunks.strict,
                              asTrunks.igrBurst,
                              asTrunks.egrBurst,
                              asTrunks.queueBurst,
                              true,
                              false,
                              true,
                              trunks.stp,
                              trunks.vlanKbps,
                              TRUNK_VID,
                              trunks.stp}));
    EXPECT_EQ(asOwn, (Chip{"20u",
                           OWN_VID,
                           true,
                           true,
                           false,
                           2,
                           QON_L2_ACTION_FORWARD,
                           asOwn.trustGroup,
                           asOwn.tagSource,
                           asOwn.priority,
                           SYS_DISABLED,
                           asOwn.weights,
                           asOwn.strict,
                           asOwn.igrBurst,
                           asOwn.egrBurst,
                           asOwn.queueBurst,
                           false,
                           true,
                           false,
                           own.stp,
                           own.vlanKbps,
                           OWN_VID,
                           own.stp}));
    EXPECT_TRUE(asTrunks.trustGroup != asOwn.trustGroup || asTrunks.tagSource != asOwn.tagSource);
    EXPECT_NE(asTrunks.priority, asOwn.priority);
    EXPECT_NE(asTrunks.weights, asOwn.weights);
    EXPECT_EQ(asTrunks.strict != asOwn.strict, model().strictFlags);
    EXPECT_EQ(asTrunks.igrBurst != asOwn.igrBurst, model().portIgrBurst);
    EXPECT_EQ(asTrunks.egrBurst != asOwn.egrBurst, model().portEgrBursts);
    EXPECT_EQ(asTrunks.queueBurst != asOwn.queueBurst, model().portEgrBursts);
    EXPECT_NE(rate(LIKE_TRUNKS), rate(LIKE_OWN));

    for (auto &[step, change, members, departed, outside, vlans, pvid] : steps) {
        SCOPED_TRACE(step);
        change();
        Chip expected = asTrunks;
        expected.vlans = vlans;
        expected.pvid = pvid;
        expected.operPvid = pvid;
        EXPECT_EQ(chip(LIKE_TRUNKS), expected);
        for (u32 lport : members.empty() ? std::vector<u32>{} : std::vector<u32>{trunk(STATIC), trunk(LACP)})
            EXPECT_EQ(oper_pvid(lport), pvid) << "trunk " << lport;
        // A member's own record keeps the PVID of its own settings; the packet path reads its trunk's.
        Chip member = expected;
        member.operPvid = own.pvid;
        for (u32 lport : members) {
            EXPECT_EQ(chip(lport), member) << "member " << lport;
            EXPECT_EQ(rate(lport), rate(LIKE_TRUNKS)) << "member " << lport;
        }
        for (u32 lport : departed) {
            EXPECT_EQ(chip(lport), asOwn) << "departed " << lport;
            EXPECT_EQ(rate(lport), rate(LIKE_OWN)) << "departed " << lport;
        }
        for (u32 lport : outside) {
            EXPECT_EQ(chip(lport), asOwn) << "outside " << lport;
            EXPECT_EQ(rate(lport), rate(LIKE_OWN)) << "outside " << lport;
        }
    }
}

// A port that the other trunk has taken holds what that trunk was given, its spanning-tree states too, when its first
// trunk lets it go or is deleted; only the ports that leave get their own back.
TEST_P(TrunkFeatures, PortThatTheOtherTrunkTookKeepsItsSettingsWhenTheFirstLetsItGo)
{
    const struct {
        const char *step;
        void (*change)();
        std::vector<u32> inStatic, inLacp, departed;
    } steps[] = {
        {"the LACP trunk takes 2",
         [] {
             lacp_trunk(LACP, {2, 9, 10});
         },
         {1},
         {2, 9, 10},
         {}},
        {"the static trunk lets it go", [] { static_trunk(STATIC, {1}); }, {1}, {2, 9, 10}, {}},
        {"LACP joins it", [] { lacp_join(LACP, 2); }, {1}, {2, 9, 10}, {}},
        {"the static trunk takes 9 once LACP has let it go",
         [] {
             lacp_leave(LACP, 9);
             static_trunk(STATIC, {1, 9});
         },
         {1, 9},
         {2, 10},
         {}},
        {"the LACP trunk lets it go",
         [] {
             lacp_trunk(LACP, {2, 10});
         },
         {1, 9},
         {2, 10},
         {}},
        {"the LACP trunk takes 1, and the static trunk is deleted",
         [] {
             lacp_trunk(LACP, {1, 2, 10});
             EXPECT_EQ(command(TOV_TRUNK_STATICGROUP_DEL, tov_trunk_ioctl_t{.group = {STATIC}}), SYS_ERR_OK);
         },
         {},
         {1, 2, 10},
         {9}},
        {"the static trunk takes 10 once LACP has let it go, and the LACP trunk is deleted",
         [] {
             lacp_leave(LACP, 10);
             static_trunk(STATIC, {10});
             EXPECT_EQ(command(TOV_TRUNK_LACPGROUP_DEL, tov_trunk_ioctl_t{.group = {LACP}}), SYS_ERR_OK);
         },
         {10},
         {},
         {1, 2, 9}},
    };

    set_up();
    const Chip asOwn = chip(LIKE_OWN);
    Chip member = chip(LIKE_TRUNKS);
    member.operPvid = own.pvid;

    for (const auto &[step, change, inStatic, inLacp, departed] : steps) {
        SCOPED_TRACE(step);
        change();
        for (u32 id : {STATIC, LACP}) {
            for (u32 lport : id == STATIC ? inStatic : inLacp) {
                u32 trunkId;
                EXPECT_EQ(kel_trunk_memberPortTrunkId_get(lport, &trunkId), SYS_ERR_OK);
                EXPECT_EQ(trunkId, id) << "member " << lport;
                EXPECT_EQ(sys_trunk_portRole_ret(lport), KEL_TRUNK_ROLE_MEMBER) << "member " << lport;
                EXPECT_EQ(chip(lport), member) << "member " << lport;
            }
        }
        for (u32 lport : departed) {
            EXPECT_EQ(sys_trunk_portRole_ret(lport), KEL_TRUNK_ROLE_NONE) << "departed " << lport;
            EXPECT_EQ(chip(lport), asOwn) << "departed " << lport;
        }
    }
}

// A port that the other trunk takes is no longer the first trunk's: what that trunk is given next reaches its own
// members only, and LACP can join the port to the trunk that took it.
TEST_P(TrunkFeatures, PortThatTheOtherTrunkTakesGetsNothingMoreOfTheFirst)
{
    const struct {
        const char *step;
        void (*take)();
        u32 first, taken, kept;
    } takes[] = {
        {"the LACP trunk takes 2 from the static trunk, and LACP joins it",
         [] {
             lacp_trunk(LACP, {2, 9, 10});
             lacp_join(LACP, 2);
         },
         STATIC, 2, 1},
        {"the static trunk takes 9 once LACP has let it go",
         [] {
             lacp_leave(LACP, 9);
             static_trunk(STATIC, {1, 9});
         },
         LACP, 9, 10},
    };

    set_up();
    for (const auto &[step, take, first, taken, kept] : takes) {
        SCOPED_TRACE(step);
        take();
        const Chip asTaken = chip(taken), asKept = chip(kept);
        configure(trunk(first), own);
        EXPECT_EQ(chip(taken), asTaken);
        EXPECT_NE(chip(kept), asKept);
        configure(trunk(first), trunks);
    }
}

// Before any command, what user space reads of each port is what the chip holds, so that the first change of each is
// made from where the port really stands.
TEST_P(TrunkFeatures, AtStartTheGettersTellWhatTheChipHolds)
{
    for (u32 lport = 0; lport < SIM_FRONT_PORTS; lport++) {
        SCOPED_TRACE(lport);
        const Chip held = chip(lport);
        EXPECT_EQ(held.operPvid, held.pvid);
        EXPECT_EQ(held.appliedStp, held.stp);
        EXPECT_EQ(held.vlanKbps, (std::array<u32, LIMITED_VIDS.size()>{}));
        EXPECT_EQ(port_get(TOV_PORT_ENABLE_GET, lport), u32(held.enabled));
        EXPECT_EQ(ask(TOV_RATE_IGRBANDWIDTHCTRLRATE_GET, tov_rate_ioctl_t{.limit = {lport}}).limit.value,
                  rate(lport) * 16);
        const auto oper = ask(TOV_VLAN_PORTOPERVLANMEMBER_GET, tov_vlan_ioctl_t{.portVlans = {lport}}).portVlans.vlans;
        std::string told;
        for (u32 vid : oper.member)
            told += (told.empty() ? "" : " ") + std::to_string(vid) + (oper.untag.test(vid) ? 'u' : 't');
        EXPECT_EQ(told, held.vlans);
    }
    const u32 mgmt = ask(TOV_VLAN_MGMTVID_GET, tov_vlan_ioctl_t{}).value;
    EXPECT_EQ(sim_vlan.pvid.at(cpu_port(), QON_VLAN_TAG_INNER), mgmt);
    const auto own = chip_mac(sim_board.mac, mgmt);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->port, cpu_port());
    for (u32 session = 0; session < KEL_MIRROR_SESSIONS; session++) {
        SCOPED_TRACE(session);
        const auto group = ask(TOV_MIRROR_GROUP_GET, tov_mirror_ioctl_t{.session = session}).group;
        EXPECT_EQ(group.dstLport, KEL_MIRROR_DST_NONE);
        EXPECT_TRUE(group.igrSrcPortmask.none() && group.egrSrcPortmask.none());
        EXPECT_TRUE(sim_mirror.entry.at(session).igrPorts.none() && sim_mirror.entry.at(session).egrPorts.none());
    }
}

// A chip write that one feature's observer cannot make leaves the others to follow the new member all the same.
TEST_P(TrunkFeatures, AFeatureThatFailsToFollowAJoinLeavesTheOthersFollowing)
{
    set_up();
    const Chip asTrunks = chip(LIKE_TRUNKS);

    fail("qon_rate_portIgrBwCtrlRate_set");
    static_trunk(STATIC, {1, 2, 3});
    EXPECT_EQ(rate(3), rate(LIKE_OWN)) << "the one feature behind";
    Chip member = asTrunks;
    member.operPvid = own.pvid;
    EXPECT_EQ(chip(3), member);
}

} // namespace

namespace {

// Whose setting a port is given: its own before it joins, its trunk's, or one given to it while it is a member.
enum Whose : u32 { OWN, TRUNKS, MEMBERS };

template <typename... Values> std::string text(const Values &...values)
{
    std::ostringstream out;
    ((out << values << ' '), ...);
    return out.str();
}

// The first failure of steps that are all taken, in the order given.
sys_err_t first_failure(std::initializer_list<sys_err_t> results)
{
    sys_err_t first = SYS_ERR_OK;
    for (sys_err_t err : results)
        sys_firstErr_keep(first, err);
    return first;
}

sys_err_t port_command(tov_cmd_t cmd, u32 lport, u32 value)
{
    return command(cmd, tov_port_ioctl_t{.port = {lport, value}});
}

// How a setting reaches a member. By its trunk alone; or also given to the member itself, which its chip port holds
// until its trunk's is written again and the port keeps for when it leaves; or, kept out of the trunk rule, to the
// member's chip port and from its trunk to the lowest member's only, which a port that leaves keeps; or, kept out of
// the trunk rule too, to the front port alone, which holds what it is given itself in a trunk or not.
enum Reach { BY_TRUNK, ALSO_ITSELF, LOWEST_MEMBER, FRONT_PORT };

// One setting of one feature for each port: what it gives a port, and what the port's chip port then holds.
struct PortSetting {
    const char *name;
    sys_err_t (*give)(u32 lport, Whose whose);
    std::string (*held)(u32 lport);
    // A setting given to a member is refused as one for a member and kept nowhere, or taken and kept for the port
    // once it has left; either way its chip port holds what its trunk has while it is a member.
    sys_err_t toMember = SYS_ERR_TRUNK_MEMBER_SKIP;
    // The ports: the one that joins and leaves, the one that stays, and one by itself that shows each setting.
    std::array<u32, 3> lports = {5, 6, 7};
    Reach reach = BY_TRUNK;
    // A setting that only a front port takes is refused to a trunk, which then changes nothing on its members.
    sys_err_t toTrunk = SYS_ERR_OK;
};

class TrunkRule : public TrunkFeatures {};

RUN_ON(TrunkRule, std::vector<Board>{{"X1B", SIM_BOARD_REFERENCE}, {"X2A"}, {"X3B"}});

constexpr u32 COMBO = 24;

// Entries that name ports, one for each kind of setting: a port given a setting is named in that one's entry alone.
std::array<sys_logic_portmask_t, 3> voice_named, group_named, ip_group_named;

// Names the port in the entry of its kind of setting alone, and writes the entry of each kind.
template <typename Write>
sys_err_t name_only(std::array<sys_logic_portmask_t, 3> &named, u32 lport, Whose whose, Write write)
{
    sys_err_t first = SYS_ERR_OK;
    for (u32 kind : {OWN, TRUNKS, MEMBERS}) {
        named[kind].set(lport, kind == whose);
        sys_firstErr_keep(first, write(kind));
    }
    return first;
}

constexpr u32 VOICE_VIDS[] = {100, 101, 102};
constexpr sys_mac_t GROUPS[] = {{0x01, 0, 0x5E, 1, 2, 0}, {0x01, 0, 0x5E, 1, 2, 1}, {0x01, 0, 0x5E, 1, 2, 2}};
// The IP entries of each kind keep the group that bruna gives them.
std::array<kel_ipMcast_entry_t, 3> ip_groups;
std::array<kel_ip6Mcast_entry_t, 3> ip6_groups;

template <typename Entry> sys_err_t group_write(Entry &entry, sys_err_t (*set)(Entry *), sys_err_t (*add)(Entry *))
{
    const sys_err_t err = set(&entry);
    return err == SYS_ERR_OK ? err : add(&entry);
}

template <typename Entry> bool ip_group_holds(const Entry &entry, u32 lport)
{
    if (sim_board.is_jut())
        return entry.groupId && sim_mcast.groups[entry.groupId].ports.test(chip_port(lport));
    const auto *row = [&] {
        if constexpr (std::is_same_v<Entry, kel_ipMcast_entry_t>)
            return sim_mcast.ipv4.find({.vid = 1, .dip = entry.dip, .sip = 0});
        else
            return sim_mcast.ipv6.find({.vid = 1, .dip = entry.dip, .sip = {}});
    }();
    return row && row->ports.test(chip_port(lport));
}
// The sources whose frames a port's own mirror session copies: the one given before it joins, or while a member.
constexpr u32 MIRRORED[] = {PEER, 0, PEER + 1};
// The ACLs that a port is bound to, by the sequence of their one ACE.
constexpr u32 ACL_SEQS[] = {20, 10, 30};
const char *const ACL_NAMES[] = {"own", "trunk", "member"};

// The chip's closing of a port: what it may learn, and whether unknown frames are flooded to it.
std::string closed(u32 lport)
{
    const u32 port = chip_port(lport);
    const sys_physic_portmask_t flooded =
        sim_board.is_jut() ? sim_l2.missFlood.at(QON_L2_MISS_UCAST) : sim_mcast_fwd.ports[QON_MCAST_FWD_LOOKUP_MISS];

    return text(sim_l2.limit.at(port), flooded.test(port));
}

u32 eapol_action(u32 lport)
{
    if (sim_board.is_jut())
        return sim_trap.portMgmtAction.at(chip_port(lport), QON_TRAP_MGMT_EAPOL);

    const auto hit = acl_hit({.port = chip_port(lport), .dmac = {0x01, 0x80, 0xC2, 0, 0, 0x03}, .ethertype = 0x888E});
    if (!hit || hit->key != kel_acl_rsv_entryKey_ret(ACL_RSV_EAPOL) || hit->action.has(KEL_ACL_ACTION_FLOOD))
        return QON_TRAP_MGMT_ACTION_FORWARD;
    return hit->action.has(KEL_ACL_ACTION_TRAP) ? QON_TRAP_MGMT_ACTION_TRAP : QON_TRAP_MGMT_ACTION_DROP;
}

// As the authenticating module does: it takes the port's learning controls, and then starts or stops a method.
sys_err_t authenticate(u32 lport, sys_err_t (*method)(u32 lport, u32 enable), u32 enable)
{
    return first_failure({kel_l2_limit_portCtrl_set(KEL_L2_LIMIT_AUTH, lport, SYS_ENABLED), method(lport, enable)});
}

// Each port has a session of its own, in which it is the destination.
u32 own_session(u32 lport)
{
    return sys_port_isTrunk_ret(lport) ? 0 : 1 + lport % 3;
}

// clang-format off
const PortSetting PORT_SETTINGS[] = {
    {"negotiation",
     [](u32 lport, Whose whose) {
         return port_command(TOV_PORT_AUTONEGOENABLE_SET, lport, whose == TRUNKS ? SYS_ENABLED : SYS_DISABLED);
     },
     [](u32 lport) { return text(sim_port.autoNego.at(chip_port(lport))); }},
    {"speed and duplex",
     [](u32 lport, Whose whose) {
         constexpr kel_port_speedDuplex_t modes[] = {{KEL_PORT_SPEED_100M, KEL_PORT_DUPLEX_FULL},
                                                     {KEL_PORT_SPEED_10M, KEL_PORT_DUPLEX_HALF},
                                                     {KEL_PORT_SPEED_10M, KEL_PORT_DUPLEX_FULL}};
         return command(TOV_PORT_FORCEMODEABILITY_SET, tov_port_ioctl_t{.forced = {lport, 0, modes[whose], 0}});
     },
     [](u32 lport) {
         const sim_forced_mode_t mode = sim_port.forced.at(chip_port(lport));
         return text(mode.speed, mode.duplex);
     }},
    {"flow control",
     [](u32 lport, Whose whose) {
         // In the forced mode, whatever the trunk was given of negotiation before.
         port_command(TOV_PORT_AUTONEGOENABLE_SET, lport, SYS_DISABLED);
         return port_command(TOV_PORT_FLOWCTRL_SET, lport, whose == TRUNKS ? SYS_ENABLED : SYS_DISABLED);
     },
     [](u32 lport) {
         const u32 port = chip_port(lport);
         return text(sim_port.ability.at(port) & KEL_PORT_ABILITY_FLOW_CTRL, sim_port.forced.at(port).flowCtrl);
     }},
    {"backpressure",
     [](u32 lport, Whose whose) {
         return port_command(TOV_PORT_BACKPRESSUREENABLE_SET, lport, whose == TRUNKS ? SYS_ENABLED : SYS_DISABLED);
     },
     [](u32 lport) { return text(sim_port.backpressure.at(chip_port(lport))); }},
    {"receive and transmit",
     [](u32 lport, Whose whose) {
         const sys_err_t rx = port_command(TOV_PORT_RXENABLE_SET, lport, whose != TRUNKS);
         const sys_err_t tx = kel_port_txEnable_set(lport, whose != OWN);
         return rx != SYS_ERR_OK ? rx : tx;
     },
     [](u32 lport) {
         const u32 port = chip_port(lport);
         return text(sim_port.rxEnable.at(port), sim_port.txEnable.at(port));
     }},
    {"media",
     [](u32 lport, Whose whose) {
         return port_command(TOV_PORT_COMBOMEDIAPREFER_SET, lport,
                             whose == TRUNKS ? KEL_PORT_PREFER_FIBER : KEL_PORT_PREFER_COPPER);
     },
     [](u32 lport) { return text(sim_port.comboMedia.at(chip_port(lport))); },
     SYS_ERR_TRUNK_MEMBER_SKIP,
     {COMBO, COMBO + 1, COMBO + 1}},
    // A combo port that links on fiber: a forced speed is its fiber side's too.
    {"speed on fiber",
     [](u32 lport, Whose whose) {
         const kel_port_speedDuplex_t mode{whose == TRUNKS ? KEL_PORT_SPEED_100M : KEL_PORT_SPEED_1000M,
                                           KEL_PORT_DUPLEX_FULL};
         return first_failure({port_command(TOV_PORT_COMBOMEDIAPREFER_SET, lport, KEL_PORT_PREFER_FIBER),
                               command(TOV_PORT_FORCEMODEABILITY_SET, tov_port_ioctl_t{.forced = {lport, 0, mode, 0}}),
                               port_command(TOV_PORT_AUTONEGOENABLE_SET, lport, whose == MEMBERS)});
     },
     [](u32 lport) {
         const u32 port = chip_port(lport);
         return text(sim_port.fiberMedia.at(port), sim_port.autoNego.at(port), sim_port.forced.at(port).speed);
     },
     SYS_ERR_TRUNK_MEMBER_SKIP,
     {COMBO, COMBO + 1, COMBO + 1}},
    {"EEE",
     [](u32 lport, Whose whose) {
         return command(TOV_EEE_PORTENABLE_SET, tov_eee_ioctl_t{.port = {lport, whose == TRUNKS}});
     },
     [](u32 lport) { return text(sim_eee.enable.at(chip_port(lport))); },
     SYS_ERR_OK, {5, 6, 7}, LOWEST_MEMBER},
    {"storm control",
     [](u32 lport, Whose whose) {
         constexpr u32 rates[] = {3200, 1600, 4800};
         const u32 type = KEL_RATE_STORM_BCAST;
         return first_failure(
             {command(TOV_RATE_STORMCONTROLRATE_SET,
                      tov_rate_ioctl_t{.storm = {.lport = lport, .type = type, .rate = rates[whose]}}),
              command(TOV_RATE_STORMCONTROLENABLE_SET,
                      tov_rate_ioctl_t{.storm = {.lport = lport, .type = type, .enable = whose != OWN}}),
              command(TOV_RATE_PORTSTORMCTRLTYPESEL_SET,
                      tov_rate_ioctl_t{
                          .storm = {lport, type, whose == TRUNKS ? QON_STORM_SEL_UNKNOWN : QON_STORM_SEL_ALL}})});
     },
     [](u32 lport) {
         const u32 port = chip_port(lport), type = KEL_RATE_STORM_BCAST;
         return text(sim_storm.rate.at(port, type), sim_storm.enable.at(port, type), sim_storm.selection.at(port, type));
     },
     SYS_ERR_OK, {5, 6, 7}, ALSO_ITSELF},
    {"rate limits",
     [](u32 lport, Whose whose) {
         constexpr u32 rates[] = {3200, 1600, 4800};
         sys_err_t first = SYS_ERR_OK;
         for (tov_cmd_t cmd : {TOV_RATE_IGRBANDWIDTHCTRLRATE_SET, TOV_RATE_EGRBANDWIDTHCTRLRATE_SET,
                               TOV_RATE_EGRQUEUECTRLRATE_SET})
             sys_firstErr_keep(first, command(cmd, tov_rate_ioctl_t{.limit = {lport, 7, rates[whose]}}));
         for (tov_cmd_t cmd : {TOV_RATE_IGRBANDWIDTHCTRLENABLE_SET, TOV_RATE_EGRBANDWIDTHCTRLENABLE_SET,
                               TOV_RATE_EGRQUEUECTRLENABLE_SET})
             sys_firstErr_keep(first, command(cmd, tov_rate_ioctl_t{.limit = {lport, 7, whose != TRUNKS}}));
         return first;
     },
     [](u32 lport) {
         const u32 port = chip_port(lport);
         return text(sim_rate.igrRate.at(port), sim_rate.igrEnable.at(port), sim_rate.egrRate.at(port),
                     sim_rate.egrEnable.at(port), sim_rate.queueRate.at(port, 7), sim_rate.queueEnable.at(port, 7));
     },
     SYS_ERR_OK, {5, 6, 7}, ALSO_ITSELF},
    {"queue weights",
     [](u32 lport, Whose whose) {
         constexpr kel_qos_weights_t weights[] = {
             {{3, 0, 2, 2, 2, 2, 2, 4}}, {{0, 3, 0, 5, 6, 7, 8, 9}}, {{1, 1, 1, 1, 1, 1, 1, 1}}};
         return command(TOV_QOS_PORTQUEUEWEIGHT_SET,
                        tov_qos_ioctl_t{.weights = {lport, UserCopy(weights[whose]).address()}});
     },
     [](u32 lport) {
         std::string held;
         for (u32 queue = 0; queue < KEL_QOS_QUEUES; queue++)
             held += text(sim_qos.weights.at(chip_port(lport)).weights[queue]);
         return held;
     }},
    {"PVID",
     [](u32 lport, Whose whose) {
         return command(TOV_VLAN_PORTADMINPVID_SET, tov_vlan_ioctl_t{.port = {lport, 20 + 10 * whose}});
     },
     [](u32 lport) { return text(chip_pvid(lport)); },
     SYS_ERR_OK},
    {"memberships",
     [](u32 lport, Whose whose) {
         command(TOV_VLAN_PORTADMINVLANMASK_DEL,
                 tov_vlan_ioctl_t{.mask = {lport, SYS_VLAN_TAGGED, vlans({20, 30, 40})}});
         return command(TOV_VLAN_PORTADMINVLANMASK_ADD,
                        tov_vlan_ioctl_t{.mask = {lport, SYS_VLAN_TAGGED, vlans({20 + 10 * whose})}});
     },
     [](u32 lport) {
         const u32 port = chip_port(lport);
         return text(sim_vlan_table[20].member.test(port), sim_vlan_table[30].member.test(port),
                     sim_vlan_table[40].member.test(port));
     },
     SYS_ERR_OK},
    {"TPID",
     [](u32 lport, Whose whose) {
         constexpr u16 tpids[] = {0x8100, 0x9100, 0x8100};
         return command(TOV_VLAN_PORTDOT1QTUNNELTPID_SET, tov_vlan_ioctl_t{.portTpid = {lport, tpids[whose]}});
     },
     [](u32 lport) {
         const u32 port = chip_port(lport);
         return text(sim_vlan.igrTpidMask.at(port, QON_VLAN_TAG_OUTER), sim_vlan.egrTpidIndex.at(port, QON_VLAN_TAG_OUTER));
     },
     SYS_ERR_OK},
    {"protected port",
     [](u32 lport, Whose whose) { return port_command(TOV_PORT_PROTECTED_SET, lport, whose == TRUNKS); },
     [](u32 lport) { return text(sim_port.isolation.at(chip_port(lport)).test(chip_port(PEER))); },
     SYS_ERR_OK},
    {"spanning-tree states",
     [](u32 lport, Whose whose) {
         constexpr u32 states[] = {KEL_PORT_STATE_FORWARDING, KEL_PORT_STATE_BLOCKING, KEL_PORT_STATE_LEARNING};
         return kel_port_state_set(KEL_PORT_PROTO_STP, lport, states[whose], INSTANCES[1]);
     },
     [](u32 lport) { return text(port_stp_state(lport, INSTANCES[1])); },
     SYS_ERR_OK},
    {"learning limit",
     [](u32 lport, Whose whose) {
         constexpr u32 limits[] = {2, 4, 6};
         return first_failure({kel_l2_limit_portCtrl_set(KEL_L2_LIMIT_PSECURE, lport, SYS_ENABLED),
                               kel_l2_limit_portLimitNum_set(KEL_L2_LIMIT_PSECURE, lport, limits[whose]),
                               kel_l2_limit_portExceedAction_set(KEL_L2_LIMIT_PSECURE, lport,
                                                                 whose == TRUNKS ? QON_L2_ACTION_DROP
                                                                                 : QON_L2_ACTION_FORWARD),
                               kel_l2_limit_portEnable_set(KEL_L2_LIMIT_PSECURE, lport, SYS_ENABLED)});
     },
     [](u32 lport) {
         const u32 port = chip_port(lport);
         return text(sim_l2.limit.at(port), sim_l2.exceedAction.at(port));
     },
     SYS_ERR_OK},
    {"DoS checks",
     [](u32 lport, Whose whose) {
         return command(TOV_DOS_PORTENABLE_SET, tov_dos_ioctl_t{.port = {lport, whose == TRUNKS, KEL_DOS_PORT_ALL}});
     },
     [](u32 lport) { return text(sim_sec.portEnable.at(chip_port(lport))); }},
    {"mirror source",
     [](u32 lport, Whose whose) {
         tov_mirror_ioctl_t session = ask(TOV_MIRROR_GROUP_GET, tov_mirror_ioctl_t{.session = SESSION});
         session.group.type = KEL_MIRROR_TYPE_LOCAL;
         session.group.dstLport = MIRROR_DST;
         session.group.igrSrcPortmask.set(lport, whose == TRUNKS);
         return command(TOV_MIRROR_GROUP_SET, session);
     },
     [](u32 lport) { return text(sim_mirror.entry.at(SESSION).igrPorts.test(chip_port(lport))); },
     SYS_ERR_OK},
    // A member goes by its own enable while its trunk has never been given one, as the trunks of this row have not.
    {"port enable",
     [](u32 lport, Whose whose) { return port_command(TOV_PORT_ADMINENABLE_SET, lport, whose != TRUNKS); },
     [](u32 lport) { return text(port_enabled(lport)); },
     SYS_ERR_OK, {5, 6, 7}, ALSO_ITSELF},
    // The row above has given every trunk an enable, so a member goes by its trunk's.
    {"time range",
     [](u32 lport, Whose whose) {
         const kel_port_sched_t ranges[] = {{"always"}, {"later"}, {}};
         return first_failure({port_command(TOV_PORT_ADMINENABLE_SET, lport, SYS_ENABLED),
                               command(TOV_PORT_SCHED_SET, tov_port_ioctl_t{.sched = {lport, ranges[whose]}})});
     },
     [](u32 lport) { return text(port_enabled(lport)); },
     SYS_ERR_OK},
    {"learning on and off",
     [](u32 lport, Whose whose) {
         return first_failure({kel_l2_limit_portCtrl_set(KEL_L2_LIMIT_PSECURE, lport, SYS_ENABLED),
                               kel_l2_limit_portLimitNum_set(KEL_L2_LIMIT_PSECURE, lport, 0),
                               kel_l2_limit_portEnable_set(KEL_L2_LIMIT_PSECURE, lport, whose == TRUNKS)});
     },
     [](u32 lport) { return text(sim_l2.limit.at(chip_port(lport))); },
     SYS_ERR_OK},
    // Port security is for front ports: a member takes it for when it has left, and has its trunk's learning meanwhile.
    {"port security",
     [](u32 lport, Whose whose) {
         const kel_psecure_portCfg_t cfgs[] = {
             {},
             {SYS_ENABLED, KEL_PSECURE_MODE_DYNAMIC, 3, KEL_PSECURE_ACTION_DISCARD},
             {SYS_ENABLED, KEL_PSECURE_MODE_CLASSIC, 5, KEL_PSECURE_ACTION_FORWARD},
         };
         return command(TOV_PSECURE_PORT_SET, tov_psecure_ioctl_t{.port = {lport, cfgs[whose]}});
     },
     [](u32 lport) {
         const u32 port = chip_port(lport);
         return text(sim_l2.limit.at(port), sim_l2.exceedAction.at(port), sim_l2.moveAction.at(port));
     },
     SYS_ERR_OK, {5, 6, 7}, BY_TRUNK, SYS_ERR_PORT_ID},
    {"802.1X by port",
     [](u32 lport, Whose whose) { return authenticate(lport, kel_auth_portBasedState_set, whose != OWN); },
     closed,
     SYS_ERR_AUTH_TRUNK_MEMBER},
    {"802.1X by address",
     [](u32 lport, Whose whose) { return authenticate(lport, kel_auth_macBasedState_set, whose != OWN); },
     closed,
     SYS_ERR_AUTH_TRUNK_MEMBER},
    {"EAPoL trapping",
     [](u32 lport, Whose whose) { return kel_auth_portEapolEnable_set(lport, whose == TRUNKS); },
     [](u32 lport) { return text(eapol_action(lport)); },
     SYS_ERR_OK},
    // A trunk is never a destination here, so that each member holds the same; a member that is one gets nothing.
    {"mirror destination",
     [](u32 lport, Whose whose) {
         if (whose == TRUNKS)
             return command(TOV_MIRROR_GROUP_DEL, tov_mirror_ioctl_t{.session = own_session(lport)});
         return command(TOV_MIRROR_GROUP_SET,
                        tov_mirror_ioctl_t{.session = own_session(lport),
                                           .group = {.type = KEL_MIRROR_TYPE_LOCAL,
                                                     .dstLport = lport,
                                                     .igrSrcPortmask = ports({MIRRORED[whose]})}});
     },
     [](u32 lport) {
         std::string held;
         for (u32 session = 0; session < KEL_MIRROR_SESSIONS; session++) {
             const qon_mirror_entry_t &entry = sim_mirror.entry.at(session);
             if (entry.dstPort == chip_port(lport) && entry.igrPorts.any())
                 held += text(entry.igrPorts.test(chip_port(PEER)), entry.igrPorts.test(chip_port(PEER + 1)));
         }
         return held;
     },
     SYS_ERR_OK},
    {"voice VLAN entries",
     [](u32 lport, Whose whose) {
         return name_only(voice_named, lport, whose, [](u32 kind) {
             const kel_vlan_voice_entry_t entry{.vid = VOICE_VIDS[kind],
                                                .oui = {0x02, 0x12, 0x30},
                                                .ouiMask = {0xFF, 0xFF, 0xF0},
                                                .mbrPortmask = voice_named[kind]};
             return kel_vlan_voice_chip_mbrEntry_set(kind, &entry);
         });
     },
     [](u32 lport) {
         std::string held;
         for (u32 vid : VOICE_VIDS)
             held += text(acl_lookup({.port = chip_port(lport), .smac = PHONE, .vid = u16(vid), .tagged = 1},
                                     KEL_ACL_PROTO_VOICE_VLAN)
                              .has_value());
         return held;
     },
     SYS_ERR_OK},
    {"QoS trust",
     [](u32 lport, Whose whose) {
         constexpr u32 types[] = {KEL_QOS_TRUST_COS, KEL_QOS_TRUST_DSCP, KEL_QOS_TRUST_NONE};
         return command(TOV_QOS_PORTTRUSTTYPE_SET, tov_qos_ioctl_t{.port = {lport, types[whose]}});
     },
     [](u32 lport) {
         const u32 port = chip_port(lport);
         return text(sim_qos.selGroup.at(port), sim_qos.outerDefaultSource.at(port));
     },
     SYS_ERR_OK},
    {"default priority",
     [](u32 lport, Whose whose) {
         constexpr u32 priorities[] = {2, 5, 6};
         // A port takes the queue of its priority while it trusts CoS.
         command(TOV_QOS_PORTTRUSTTYPE_SET, tov_qos_ioctl_t{.port = {lport, KEL_QOS_TRUST_COS}});
         return command(TOV_QOS_PORTCOS_SET, tov_qos_ioctl_t{.port = {lport, priorities[whose]}});
     },
     [](u32 lport) { return text(sim_qos.portPriority.at(chip_port(lport))); },
     SYS_ERR_OK},
    // The chip tells an access port from the others by the frames that it accepts. Each kind of setting is a mode
    // that the port is given, since a change of mode turns on the ingress filter that ports start without.
    {"VLAN mode",
     [](u32 lport, Whose whose) {
         constexpr kel_vlan_mode_t modes[] = {KEL_VLAN_MODE_TRUNK, KEL_VLAN_MODE_ACCESS, KEL_VLAN_MODE_GENERAL};
         return command(TOV_VLAN_PORTADMINMODE_SET, tov_vlan_ioctl_t{.port = {lport, modes[whose]}});
     },
     [](u32 lport) {
         const u32 port = chip_port(lport);
         return text(sim_vlan.acceptFrameType.at(port, QON_VLAN_TAG_INNER),
                     sim_vlan.acceptFrameType.at(port, QON_VLAN_TAG_OUTER), sim_vlan.pvidMode.at(port, QON_VLAN_TAG_INNER),
                     sim_vlan.egrTagSts.at(port, QON_VLAN_TAG_INNER), sim_vlan.igrFilter.at(port));
     },
     SYS_ERR_OK},
    {"ACL bindings",
     [](u32 lport, Whose whose) {
         unbind_acl(KEL_ACL_USR_IPV4, ports({lport}));
         return bind_acl(ACL_NAMES[whose], KEL_ACL_USR_IPV4, ports({lport}));
     },
     [](u32 lport) {
         const auto hit = acl_hit(host_frame(KEL_ACL_USR_IPV4, 1, lport));
         return text(hit && hit->proto == KEL_ACL_USR_IPV4 ? hit->key.words[0] : 0);
     },
     SYS_ERR_OK},
    {"multicast group ports",
     [](u32 lport, Whose whose) {
         return name_only(group_named, lport, whose, [](u32 kind) {
             kel_l2Mcast_entry_t entry{GROUPS[kind], {}, 0, 1, group_named[kind]};
             return group_write(entry, kel_l2McastEntry_set, kel_l2McastEntry_add);
         });
     },
     [](u32 lport) {
         std::string held;
         for (const sys_mac_t &mac : GROUPS) {
             const auto *row = sim_mcast.l2.find({.vid = 1, .mac = mac});
             held += text(row && row->ports.test(chip_port(lport)));
         }
         return held;
     },
     SYS_ERR_OK},
    {"IP multicast group ports",
     [](u32 lport, Whose whose) {
         return name_only(ip_group_named, lport, whose, [](u32 kind) {
             ip_groups[kind].dip = 0xEF010200u + kind;
             ip6_groups[kind].dip = {0xFF, 0x3E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, u8(kind)};
             ip_groups[kind].vid = ip6_groups[kind].vid = 1;
             ip_groups[kind].portmask = ip6_groups[kind].portmask = ip_group_named[kind];
             return first_failure({group_write(ip_groups[kind], kel_ipMcastEntry_set, kel_ipMcastEntry_add),
                                   group_write(ip6_groups[kind], kel_ip6McastEntry_set, kel_ip6McastEntry_add)});
         });
     },
     [](u32 lport) {
         std::string held;
         for (u32 kind : {OWN, TRUNKS, MEMBERS})
             held += text(ip_group_holds(ip_groups[kind], lport)) + text(ip_group_holds(ip6_groups[kind], lport));
         return held;
     },
     SYS_ERR_OK},
    // PoE powers the cable of a front port, whatever trunk the port is in: it is kept out of the trunk rule.
    {"PoE",
     [](u32 lport, Whose whose) {
         constexpr u32 priorities[] = {POE_PRIORITY_LOW, POE_PRIORITY_CRITICAL, POE_PRIORITY_HIGH};
         return poe_set(TOV_POE_PORTPRIORITY_SET, {{lport, priorities[whose]}});
     },
     [](u32 lport) { return text(sim_poe.settings.ports[lport].priority); },
     SYS_ERR_OK, {5, 6, 7}, FRONT_PORT},
};
// clang-format on

// Each setting of each feature for a port, given to it before it joins a trunk, to it while it is a member and to its
// trunk, and the port then leaving by each way: while it is a member its chip port holds what the trunk has, once it
// has left what it has for itself. A port that joins again takes what its trunk was given before, and one that a second
// trunk has taken holds that one's when the first lets it go.
TEST_P(TrunkRule, EveryPortSettingFollowsAMemberThatLeavesByAnyWay)
{
    vlan_create({20, 30, 40});
    ask(TOV_QOS_MODE_SET, tov_qos_ioctl_t{.port = {KEL_QOS_MODE_BASIC}});
    for (u32 cos : {2, 5, 6})
        ask(TOV_QOS_COSQUEUE_SET, tov_qos_ioctl_t{.map = {cos, cos + 1}});
    port_set(TOV_PORT_PROTECTED_SET, PEER, SYS_ENABLED);
    ask(TOV_VLAN_DOT1QTUNNELTPID_SET, tov_vlan_ioctl_t{.tpidEntry = {1, 0x9100}});
    ask(TOV_SCHED_ENTRY_CREATE, tov_sched_ioctl_t{.name = {"always"}});
    ask(TOV_SCHED_ENTRY_CREATE, tov_sched_ioctl_t{.name = {"later"}});
    ask(TOV_SCHED_ENTRY_SET, tov_sched_ioctl_t{.entry = {.name = {"always"}}});
    ask(TOV_SCHED_ENTRY_SET,
        tov_sched_ioctl_t{.entry = {.name = {"later"}, .start = u32(os_time_of_day(nullptr)) + 1000000}});
    advance(2s);
    EXPECT_EQ(kel_auth_init(), SYS_ERR_OK);
    EXPECT_EQ(kel_auth_eapolEnable_set(SYS_ENABLED), SYS_ERR_OK);
    ask(TOV_PSECURE_ENABLE_SET, tov_psecure_ioctl_t{.enable = SYS_ENABLED});
    for (u32 kind : {OWN, TRUNKS, MEMBERS})
        make_acl(ACL_NAMES[kind], KEL_ACL_USR_IPV4,
                 {host_ace(KEL_ACL_USR_IPV4, 1, KEL_ACL_USR_PERMIT, ACL_SEQS[kind])});
    voice_named = group_named = ip_group_named = {};
    ip_groups = {};
    ip6_groups = {};

    for (const auto &[name, give, held, toMember, lports, reach, toTrunk] : PORT_SETTINGS) {
        SCOPED_TRACE(name);
        const auto [mover, stayer, alone] = lports;
        // The row leaves the ports that join and leave as they are for themselves too, so that the next starts clean.
        const sys_scope_exit ownAgain([&] {
            for (u32 lport : {mover, stayer})
                EXPECT_EQ(give(lport, OWN), SYS_ERR_OK) << "left as its own";
        });
        std::array<std::string, 3> shown;
        for (Whose whose : {OWN, TRUNKS, MEMBERS}) {
            EXPECT_EQ(give(alone, whose), SYS_ERR_OK) << whose;
            shown[whose] = held(alone);
        }
        EXPECT_NE(shown[OWN], shown[TRUNKS]) << testing::PrintToString(shown);
        if (toMember == SYS_ERR_OK) {
            EXPECT_NE(shown[MEMBERS], shown[TRUNKS]) << testing::PrintToString(shown);
        }
        // The next feature's settings meet each port with this one's as the port has them for itself.
        EXPECT_EQ(give(alone, OWN), SYS_ERR_OK);
        const bool trunkReaches = toTrunk == SYS_ERR_OK && reach != FRONT_PORT;
        // A setting of two values is the same for a port by itself and as a member. The ways are walked again with
        // the trunk's as the port's own before it joins, so that what the member is given differs from what it holds.
        std::vector<std::pair<Whose, const TrunkLeave *>> walks;
        for (Whose before : {OWN, TRUNKS})
            if (before == OWN || (reach != LOWEST_MEMBER && shown[OWN] == shown[MEMBERS]))
                for (const TrunkLeave &way : TRUNK_LEAVES)
                    walks.emplace_back(before, &way);

        u32 id = 0;
        for (const auto &[before, walk] : walks) {
            const auto &[way, form, leave] = *walk;
            SCOPED_TRACE(way);
            SCOPED_TRACE(before == OWN ? "its own before it joins" : "the trunk's before it joins");
            // What a port that has left holds: its own, also what it was given while a member.
            const std::string left = shown[reach == LOWEST_MEMBER ? TRUNKS : toMember == SYS_ERR_OK ? MEMBERS : before];
            const bool removal = leave != TRUNK_LEAVES[1].leave && leave != TRUNK_LEAVES[3].leave;
            EXPECT_EQ(give(mover, before), SYS_ERR_OK);
            EXPECT_EQ(give(stayer, before), SYS_ERR_OK);
            form(id, {mover, stayer});
            const std::string joined = held(mover), stayed = held(stayer);
            EXPECT_EQ(give(mover, MEMBERS), toMember);
            EXPECT_EQ(held(mover), reach == BY_TRUNK ? joined : shown[MEMBERS]) << "given to the member";
            const std::string member = held(mover);
            EXPECT_EQ(give(trunk(id), TRUNKS), toTrunk);
            if (trunkReaches) {
                EXPECT_EQ(held(mover), shown[TRUNKS]) << "given to the trunk";
                EXPECT_EQ(held(stayer), shown[reach == LOWEST_MEMBER ? OWN : TRUNKS]) << "given to the trunk";
            } else {
                EXPECT_EQ(held(mover), member) << "not for the trunk";
                EXPECT_EQ(held(stayer), stayed) << "not for the trunk";
            }
            leave(id, {mover, stayer});
            EXPECT_EQ(held(mover), left) << "left";
            if (removal && reach != LOWEST_MEMBER) {
                // It joins again the trunk that has been given its settings, and leaves again with the trunk.
                if (form == static_trunk) {
                    static_trunk(id, {mover, stayer});
                } else {
                    lacp_trunk(id, {mover, stayer});
                    lacp_join(id, mover);
                }
                EXPECT_EQ(held(mover), trunkReaches          ? shown[TRUNKS]
                                       : reach == FRONT_PORT ? left
                                                             : joined)
                    << "joined again";
            }
            // The trunk goes, so that both are by themselves again for the next way.
            TRUNK_LEAVES[form == static_trunk ? 1 : 3].leave(id, {mover, stayer});
            EXPECT_EQ(held(mover), left) << "left with the trunk";
            EXPECT_EQ(held(stayer), shown[before]) << "left with the trunk";
            id++;
        }

        if (!trunkReaches || reach == LOWEST_MEMBER)
            continue;
        // A second trunk takes the port, and then the first lets it go or is deleted.
        for (bool removal : {true, false}) {
            SCOPED_TRACE(removal ? "the first trunk lets it go" : "the first trunk is deleted");
            EXPECT_EQ(give(mover, OWN), SYS_ERR_OK);
            EXPECT_EQ(give(stayer, OWN), SYS_ERR_OK);
            static_trunk(STATIC, {mover, stayer});
            EXPECT_EQ(give(trunk(STATIC), TRUNKS), SYS_ERR_OK);
            lacp_trunk(LACP, {mover});
            EXPECT_EQ(give(trunk(LACP), MEMBERS), SYS_ERR_OK);
            if (removal)
                static_trunk(STATIC, {stayer});
            else
                TRUNK_LEAVES[1].leave(STATIC, {mover, stayer});
            lacp_join(LACP, mover);
            EXPECT_EQ(held(mover), shown[MEMBERS]) << "joined to the second trunk";
            TRUNK_LEAVES[3].leave(LACP, {mover});
            EXPECT_EQ(held(mover), shown[OWN]) << "left the second trunk";
            if (removal)
                TRUNK_LEAVES[1].leave(STATIC, {stayer});
            EXPECT_EQ(held(stayer), shown[OWN]);
        }
    }
}

} // namespace
