// A management program that applies its saved configuration again, or that starts over after a restart of its own,
// gives the switch the commands with the values already in force: the switch must go on as it was.
#include <map>
#include <set>

#include <tov/dos.h>
#include <tov/eee.h>
#include <tov/l2.h>
#include <tov/mirror.h>
#include <tov/port.h>
#include <tov/psecure.h>
#include <tov/qos.h>
#include <tov/qos_adv.h>
#include <tov/rate.h>
#include <tov/switch.h>
#include <tov/system.h>
#include <tov/vlan.h>

#include "os/host/host.h"
#include "plat/kel/auth/kel_auth.h"
#include "plat/kel/mcast/kel_mcast.h"
#include "plat/kel/stp/kel_stp.h"
#include "plat/kel/vlan/kel_vlan.h"
#include "siblings/qon/l2.h"
#include "tests/support/acl.h"
#include "tests/support/l2.h"
#include "tests/support/poe.h"
#include "tests/support/port.h"
#include "tests/support/psecure.h"
#include "tests/support/qos_adv.h"
#include "tests/support/trunk.h"
#include "tests/support/user_acl.h"
#include "tests/support/vlan.h"

namespace {

using Snapshot = std::map<std::string, std::string>;

// The steps share this VLAN: the first one creates it, and the learned host, the multicast group,
// the management VLAN and the spanning-tree instance rely on it later.
constexpr u32 VID = 10;
constexpr sys_mac_t ADMITTED = host_mac(0x21), STICKY = host_mac(0x18);

// The files that tell what has happened rather than what is.
const std::set<std::string> LOGS = {"sysdbg"};

// What the chip holds, table by table and address by address, and what user space reads in /proc.
Snapshot snapshot()
{
    // The prefixes "chip ", "powered " and "/proc/" keep the sources apart in one map, so a
    // difference names the place it comes from. A /proc file that yields no text gets no key, and
    // would show up as gone or new if that changed between two snapshots.
    Snapshot taken;
    sim_table_digest_t table;

    // The digest stands for the whole content of a table, so a difference here tells which table
    // changed but not which entry.
    for (u32 index = 0; sim_table_digest_get(index, &table); index++)
        taken[std::string("chip ") + table.name] = std::to_string(table.digest);

    chip_macs_put(taken);
    for (u32 lport = 0; lport < 24; lport++)
        taken["powered " + std::to_string(lport)] = std::to_string(sim_poe_powered_ret(lport));
    for (const std::string &name : os_host::proc_names())
        if (std::optional<std::string> text = os_host::proc_read(name); text && !LOGS.contains(name))
            taken["/proc/" + name] = *text;
    return taken;
}

// Returns an empty string when both snapshots agree, which is what the tests compare with. The
// first pass finds keys that vanished or changed, the second those that appeared. With {a: 1, b:
// 2} before and {b: 3, c: 4} after, it reports a as gone, b as was 2 now 3, and c as new.
std::string changes(const Snapshot &before, const Snapshot &after)
{
    std::string text;
    for (const auto &[key, value] : before)
        if (auto found = after.find(key); found == after.end())
            text += key + ": gone\n";
        else if (found->second != value)
            text += key + ": was\n" + value + "\nnow\n" + found->second + "\n";
    for (const auto &[key, value] : after)
        if (!before.contains(key))
            text += key + ": new\n" + value + "\n";
    return text;
}

// A part of the configuration: what makes its entries, once, and the commands that give them their settings.
struct Step {
    const char *name;
    // Run once, in SetUp, and null where the commands in apply are enough. What it makes is not
    // made again, so if a repeated command removed it, the loss would stay visible.
    void (*make)();
    // Run in SetUp and again by the tests, so it must give the same values each time. Null where a
    // step has only entries to make.
    void (*apply)();
};

template <typename Argument> void give(tov_cmd_t cmd, Argument argument)
{
    EXPECT_EQ(command(cmd, argument), SYS_ERR_OK) << "command 0x" << std::hex << cmd;
}

// The order matters, since later steps build on earlier ones. Two steps must not give one setting
// different values: the later would win in SetUp, and applying the earlier again would then be a
// real change. Where steps overlap, as "psecure" and "sticky address" do on port 18, they give
// equal values.
const Step STEPS[] = {
    {"vlan",
     [] {
         tov_vlan_ioctl_t created{.name = {VID}};
         std::strcpy(created.name.text, "ten");
         give(TOV_VLAN_ADMINENTRY_CREATE, created);
     },
     [] {
         tov_vlan_ioctl_t member{.mask = {3, SYS_VLAN_UNTAGGED}};
         member.mask.vlans = vlans({VID});
         give(TOV_VLAN_PORTADMINVLANMASK_ADD, member);
         give(TOV_VLAN_PORTADMINPVID_SET, tov_vlan_ioctl_t{.port = {3, VID}});
         give(TOV_VLAN_PORTADMINACCEPTFRAMETYPE_SET, tov_vlan_ioctl_t{.port = {6, KEL_VLAN_ACCEPT_TAGGED}});
         give(TOV_VLAN_PORTADMINIGRFILTERENABLE_SET, tov_vlan_ioctl_t{.port = {6, SYS_ENABLED}});
     }},
    {"trunks", nullptr,
     [] {
         static_trunk(0, {4, 5});
         // Ports 8 and 9 belong to the LACP trunk but only 8 joins, so a trunk with one joined
         // member is covered as well as the static one.
         lacp_trunk(1, {8, 9});
         lacp_join(1, 8);
         give(TOV_TRUNK_HASHALGO_SET, tov_trunk_ioctl_t{.algorithm = KEL_TRUNK_HASH_ALL});
     }},
    {"mirror", nullptr,
     [] {
         const kel_mirror_group_t group{
             .type = KEL_MIRROR_TYPE_LOCAL, .dstLport = 7, .igrSrcPortmask = ports({1}), .egrSrcPortmask = ports({2})};
         give(TOV_MIRROR_GROUP_SET, tov_mirror_ioctl_t{.session = 1, .group = group});
     }},
    {"mac", nullptr,
     [] {
         // The type is part of the address, which gives the two entries different addresses on the
         // same port.
         for (u32 type : {KEL_L2_TYPE_STATIC, KEL_L2_TYPE_BLACKLIST})
             give(TOV_L2_MAC_ADD, tov_l2_ioctl_t{.entry = mac_entry(host_mac(0x40 + type), 2, type)});
         give(TOV_L2_AGING_SET, tov_l2_ioctl_t{.seconds = 600});
     }},
    {"acl",
     [] {
         make_host_acl("hosts", KEL_ACL_USR_MAC, 2);
         EXPECT_EQ(bind_acl("hosts", KEL_ACL_USR_MAC, ports({2})), SYS_ERR_OK);
     },
     nullptr},
    {"storm", nullptr,
     [] {
         // Rate and enable travel in separate commands, each leaving the other's field at 0.
         give(TOV_RATE_STORMCONTROLRATE_SET, tov_rate_ioctl_t{.storm = {11, KEL_RATE_STORM_BCAST, 0, 0, 1000}});
         give(TOV_RATE_STORMCONTROLENABLE_SET,
              tov_rate_ioctl_t{.storm = {11, KEL_RATE_STORM_BCAST, 0, SYS_ENABLED, 0}});
     }},
    {"bandwidth", nullptr,
     [] {
         give(TOV_RATE_IGRBANDWIDTHCTRLRATE_SET, tov_rate_ioctl_t{.limit = {12, 0, 5000}});
         give(TOV_RATE_IGRBANDWIDTHCTRLENABLE_SET, tov_rate_ioctl_t{.limit = {12, 0, SYS_ENABLED}});
         give(TOV_RATE_EGRBANDWIDTHCTRLRATE_SET, tov_rate_ioctl_t{.limit = {12, 0, 6000}});
         give(TOV_RATE_EGRBANDWIDTHCTRLENABLE_SET, tov_rate_ioctl_t{.limit = {12, 0, SYS_ENABLED}});
     }},
    {"dos", nullptr,
     [] {
         give(TOV_DOS_TYPEENABLE_SET, tov_dos_ioctl_t{.check = {KEL_DOS_SYN_FIN, SYS_ENABLED}});
         give(TOV_DOS_PORTENABLE_SET, tov_dos_ioctl_t{.port = {13, SYS_ENABLED, 0}});
     }},
    {"eee", nullptr,
     [] {
         give(TOV_EEE_PORTENABLE_SET, tov_eee_ioctl_t{.port = {14, SYS_ENABLED}});
     }},
    {"qos", nullptr,
     [] {
         give(TOV_QOS_MODE_SET, tov_qos_ioctl_t{.value = KEL_QOS_MODE_BASIC});
         give(TOV_QOS_PORTTRUSTTYPE_SET, tov_qos_ioctl_t{.port = {15, KEL_QOS_TRUST_DSCP}});
         give(TOV_QOS_PORTCOS_SET, tov_qos_ioctl_t{.port = {15, 5}});
         give(TOV_QOS_COSQUEUE_SET, tov_qos_ioctl_t{.map = {3, 6}});
     }},
    {"port", nullptr,
     [] {
         give(TOV_PORT_PROTECTED_SET, tov_port_ioctl_t{.port = {16, SYS_ENABLED}});
         give(TOV_PORT_FLOWCTRL_SET, tov_port_ioctl_t{.pause = {16, SYS_ENABLED, SYS_ENABLED}});
         give(TOV_PORT_ADMINENABLE_SET, tov_port_ioctl_t{.port = {17, SYS_DISABLED}});
     }},
    {"psecure", nullptr,
     [] {
         give(TOV_PSECURE_ENABLE_SET, tov_psecure_ioctl_t{.enable = SYS_ENABLED});
         give(TOV_PSECURE_PORT_SET,
              tov_psecure_ioctl_t{
                  .port = {18, {SYS_ENABLED, KEL_PSECURE_MODE_CLASSIC, 4, KEL_PSECURE_ACTION_DISCARD_LOG, 0}}});
     }},
    {"max frame", nullptr, [] { give(TOV_SWITCH_MAXFRAMESIZE_SET, tov_switch_ioctl_t{9000}); }},
    {"spanning tree", nullptr,
     [] {
         EXPECT_EQ(kel_stp_enable_set(SYS_ENABLED, SYS_ENABLED), SYS_ERR_OK);
         EXPECT_EQ(kel_stp_mstpState_set(0, 19, KEL_PORT_STATE_BLOCKING), SYS_ERR_OK);
     }},
    {"authentication", nullptr,
     [] {
         EXPECT_EQ(kel_auth_portBasedState_set(20, SYS_ENABLED), SYS_ERR_OK);
         EXPECT_EQ(kel_auth_macBasedState_set(21, SYS_ENABLED), SYS_ERR_OK);
     }},
    {"learned",
     [] {
         // The host on port 3 is learned in VLAN 10, the port's PVID since the first step, and the
         // others in VLAN 1. Ports 4 and 8 are trunk members. Nothing teaches these addresses
         // again, so a repeated command that flushed them would be caught.
         for (u32 lport : {1, 3, 4, 8, 11, 12, 13, 14, 15, 16})
             learn(lport, host_mac(lport), lport == 3 ? VID : 1);
     },
     nullptr},
    {"admitted host", [] { EXPECT_EQ(kel_auth_macBasedAuthMac_add(1, 21, &ADMITTED), SYS_ERR_OK); },
     [] { EXPECT_EQ(kel_auth_macBasedState_set(21, SYS_ENABLED), SYS_ERR_OK); }},
    {"sticky address",
     [] { give(TOV_PSECURE_MAC_ADD, tov_psecure_ioctl_t{.entry = mac_entry(STICKY, 18, KEL_L2_TYPE_SECURE_STICKY)}); },
     [] {
         give(TOV_PSECURE_ENABLE_SET, tov_psecure_ioctl_t{.enable = SYS_ENABLED});
         give(TOV_PSECURE_PORT_SET,
              tov_psecure_ioctl_t{
                  .port = {18, {SYS_ENABLED, KEL_PSECURE_MODE_CLASSIC, 4, KEL_PSECURE_ACTION_DISCARD_LOG, 0}}});
         give(TOV_PSECURE_RATELIMIT_SET, tov_psecure_ioctl_t{.rateLimit = 50});
     }},
    {"multicast group",
     [] {
         // 0xEF010203 is the group address 239.1.2.3. Its one member, port 3, was put into the
         // VLAN by the first step.
         kel_ipMcast_entry_t group{0, 0xEF010203u, 0, VID, ports({3})};
         EXPECT_EQ(kel_ipMcastEntry_add(&group), SYS_ERR_OK);
     },
     [] {
         EXPECT_EQ(kel_igmp_enable_set(SYS_ENABLED, SYS_ENABLED), SYS_ERR_OK);
         EXPECT_EQ(kel_igmp_lookupMode_set(KEL_MCAST_LOOKUP_GROUP), SYS_ERR_OK);
         EXPECT_EQ(kel_igmp_unKnown_routerPortFlood_set(SYS_ENABLED), SYS_ERR_OK);
     }},
    {"vlan modes", nullptr,
     [] {
         // Port 23 becomes a trunk port before it gets its list of allowed VLANs.
         give(TOV_VLAN_PORTADMINMODE_SET, tov_vlan_ioctl_t{.port = {23, KEL_VLAN_MODE_TRUNK}});
         tov_vlan_ioctl_t allowed{.allowed = {23, vlans({1, VID})}};
         give(TOV_VLAN_PORTTRUNKALLOWEDVLAN_SET, allowed);
         give(TOV_VLAN_PORTADMINMODE_SET, tov_vlan_ioctl_t{.port = {7, KEL_VLAN_MODE_ACCESS}});
         give(TOV_VLAN_MGMTVID_SET, tov_vlan_ioctl_t{.value = VID});
     }},
    {"spanning-tree instance", [] { EXPECT_EQ(kel_stp_mstpInstance_create(5), SYS_ERR_OK); },
     [] {
         // Moves the VLAN into instance 5, which make has created, and then sets the state of port
         // 3 there. Port 3 carries the learned host and the multicast group of this VLAN.
         EXPECT_EQ(kel_vlan_stg_set(VID, 5), SYS_ERR_OK);
         EXPECT_EQ(kel_stp_mstpState_set(5, 3, KEL_PORT_STATE_FORWARDING), SYS_ERR_OK);
     }},
    {"poe", [] { poe_plug(0, POE_CLASS_1, 1000); },
     [] {
         EXPECT_EQ(poe_set(TOV_POE_ENABLE_SET, SYS_ENABLED), SYS_ERR_OK);
         EXPECT_EQ(poe_set(TOV_POE_PORTADMINENABLE_SET, {{0, SYS_ENABLED}, {1, SYS_DISABLED}}), SYS_ERR_OK);
         EXPECT_EQ(poe_set(TOV_POE_PORTPRIORITY_SET, {{0, POE_PRIORITY_HIGH}}), SYS_ERR_OK);
     }},
};

// Brings up a switch with every step in force and at rest, so that whatever a test sees afterwards
// comes from the repeated commands. Make runs before apply within a step, because the settings may
// refer to the entries, as with the spanning-tree instance.
class ConfigAgain : public SwitchOn {
protected:
    void SetUp() override
    {
        SwitchOn::SetUp();
        system_ready();
        link_up({1, 2, 3, 4, 5, 8, 9, 11, 12, 18, 21});
        for (const Step &step : STEPS) {
            if (step.make)
                step.make();
            if (step.apply)
                step.apply();
        }
        // Lets delayed work finish before the first snapshot; otherwise its late effects would be
        // blamed on the first step applied again.
        advance(5s);
        // The result is dropped on purpose: messages caused by the set-up must not count in the
        // test that expects none.
        messages();
    }
};

RUN_ON(ConfigAgain, EACH_FAMILY);

TEST_P(ConfigAgain, EachPartAppliedAgainChangesNothing)
{
    Snapshot before = snapshot();

    for (const Step &step : STEPS) {
        if (!step.apply)
            continue;
        // The wait gives delayed effects of this step time to appear before the snapshot, so they
        // are reported under its name.
        step.apply();
        advance(5s);
        const Snapshot after = snapshot();
        EXPECT_EQ(changes(before, after), "") << step.name;
        // The next step is compared with the state this one left, so a single change is reported
        // once and not again under each later step.
        before = after;
        EXPECT_THAT(messages(), testing::IsEmpty()) << step.name;
    }
}

TEST_P(ConfigAgain, RestartOfTheManagementChangesNothing)
{
    const Snapshot before = snapshot();

    // The snapshot dates from before INIT, and the comparison comes only after all settings are
    // given again, so passing differences are allowed. Entries from make are not given again: they
    // have to outlive INIT and READY by themselves, or the final comparison lists them.
    ask(TOV_SYS_STATUS_SET, tov_sys_ioctl_t{.value = KEL_SYS_STATUS_INIT});
    ask(TOV_SYS_STATUS_SET, tov_sys_ioctl_t{.value = KEL_SYS_STATUS_READY});
    for (const Step &step : STEPS)
        if (step.apply)
            step.apply();
    advance(5s);
    EXPECT_EQ(changes(before, snapshot()), "");
}

} // namespace
