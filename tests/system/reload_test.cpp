// The driver unloaded and loaded again while the chip and its SDK stay, as after an update of the driver.
#include <map>

#include <tov/acl.h>
#include <tov/dos.h>
#include <tov/ipmcast.h>
#include <tov/l2.h>
#include <tov/mirror.h>
#include <tov/psecure.h>
#include <tov/qos.h>
#include <tov/rate.h>
#include <tov/switch.h>
#include <tov/trunk.h>
#include <tov/vlan.h>

#include "plat/kel/mcast/kel_mcast.h"
#include "plat/kel/port/kel_port.h"
#include "plat/kel/stp/kel_stp.h"
#include "siblings/qon/l2.h"
#include "siblings/qon/vlan.h"
#include "tests/system/guest.h"

namespace {

constexpr u32 VID = 10;

// Each table of the chip by a digest of it, and each unicast address by its key.
std::map<std::string, std::string> chip_tables()
{
    std::map<std::string, std::string> tables;
    sim_table_digest_t table;

    for (u32 index = 0; SIM_CALL(sim_table_digest_get, index, &table); index++)
        tables[table.name] = std::to_string(table.digest);

    qon_l2_ucastAddr_t entry;
    for (i32 index = -1; SIM_CALL(qon_l2_nextValidAddr_get, 0, &index, true, &entry) == QON_ERR_OK;) {
        char key[64];

        std::snprintf(key, sizeof(key), "address %u %02x:%02x:%02x:%02x:%02x:%02x", entry.vid, entry.mac.octet[0],
                      entry.mac.octet[1], entry.mac.octet[2], entry.mac.octet[3], entry.mac.octet[4],
                      entry.mac.octet[5]);
        tables[key] = "port " + std::to_string(entry.port) + " flags " + std::to_string(entry.flags);
    }
    return tables;
}

// Something of every feature that keeps its configuration in the chip, each feature a row. Every command must
// succeed. A feature whose start takes its settings from the chip as they are has its getters report what it was
// given, also after a reload.
struct feature_t {
    const char *name;
    void (*configure)();
    void (*reported)() = nullptr;
};

// The tables of those settings: the queue weights, the bandwidth limits and the storm controls.
constexpr const char *KEPT_TABLES[] = {"qos weights", "rate", "storm"};

void vlans()
{
    tov_vlan_ioctl_t member{.mask = {3, SYS_VLAN_UNTAGGED}};
    member.mask.vlans = sys_vlanmask_t::of(VID);
    tov_vlan_ioctl_t created{.name = {VID}};
    std::strcpy(created.name.text, "ten");

    ask(TOV_VLAN_ADMINENTRY_CREATE, created);
    ask(TOV_VLAN_PORTADMINVLANMASK_ADD, member);
    ask(TOV_VLAN_PORTADMINPVID_SET, tov_vlan_ioctl_t{.port = {3, VID}});
    ask(TOV_VLAN_PORTADMINACCEPTFRAMETYPE_SET, tov_vlan_ioctl_t{.port = {6, KEL_VLAN_ACCEPT_TAGGED}});
    ask(TOV_VLAN_PORTADMINIGRFILTERENABLE_SET, tov_vlan_ioctl_t{.port = {6, SYS_ENABLED}});
    ask(TOV_VLAN_MGMTVID_SET, tov_vlan_ioctl_t{.value = VID});
}

void trunks()
{
    static_trunk(0, {4, 5});
    ask(TOV_TRUNK_HASHALGO_SET, tov_trunk_ioctl_t{.algorithm = KEL_TRUNK_HASH_ALL});
}

void mirroring()
{
    const kel_mirror_group_t group{
        .type = KEL_MIRROR_TYPE_LOCAL, .dstLport = 7, .igrSrcPortmask = sys_logic_portmask_t::of(1)};
    ask(TOV_MIRROR_GROUP_SET, tov_mirror_ioctl_t{.session = 1, .group = group});
}

void addresses()
{
    for (u32 type : {KEL_L2_TYPE_STATIC, KEL_L2_TYPE_BLACKLIST}) {
        const sys_mac_t mac{{0x00, 0x11, 0x22, 0x33, 0x44, u8(type)}};
        ask(TOV_L2_MAC_ADD, tov_l2_ioctl_t{.entry = {.vid = 1, .mac = mac, .lport = 2, .type = type}});
    }
}

void user_acl()
{
    tov_acl_ioctl_t acl{.name = "deny",
                        .binding = {.aclName = {"", "deny"}, .aclType = KEL_ACL_USR_MAC},
                        .type = KEL_ACL_USR_MAC,
                        .ace = {.action = KEL_ACL_USR_DENY},
                        .ports = sys_logic_portmask_t::of(2)};
    for (tov_cmd_t cmd : {TOV_ACL_ENTRY_CREATE, TOV_ACL_ACE_ENTRY_CREATE, TOV_ACL_ENTRY_BIND})
        ask(cmd, acl);
}

void multicast()
{
    const sys_logic_portmask_t ports = sys_logic_portmask_t::of(1) | sys_logic_portmask_t::of(2);
    kel_l2Mcast_entry_t l2{.mac = {{0x01, 0x00, 0x5E, 0x01, 0x02, 0x03}}, .vid = 1, .portmask = ports};
    kel_ipMcast_entry_t ip{.dip = 0xEF010204, .vid = 1, .portmask = ports};
    kel_ip6Mcast_entry_t ip6{
        .vid = 1, .dip = {{0xFF, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}}, .portmask = ports};

    EXPECT_EQ(SIM_CALL(kel_igmp_lookupMode_set, KEL_MCAST_LOOKUP_GROUP), SYS_ERR_OK);
    EXPECT_EQ(SIM_CALL(kel_mld_lookupMode_set, KEL_MCAST_LOOKUP_GROUP), SYS_ERR_OK);
    EXPECT_EQ(SIM_CALL(kel_l2McastEntry_add, &l2), SYS_ERR_OK);
    EXPECT_EQ(SIM_CALL(kel_ipMcastEntry_add, &ip), SYS_ERR_OK);
    EXPECT_EQ(SIM_CALL(kel_ip6McastEntry_add, &ip6), SYS_ERR_OK);
}

void spanning_tree()
{
    constexpr u32 MSTI = 3;

    EXPECT_EQ(SIM_CALL(kel_stp_mstpInstance_create, MSTI), SYS_ERR_OK);
    for (u32 msti : {0u, MSTI})
        EXPECT_EQ(SIM_CALL(kel_port_state_set, KEL_PORT_PROTO_STP, 8, KEL_PORT_STATE_BLOCKING, msti), SYS_ERR_OK);
}

// No command gives a VLAN its group on bruna, which the driver's own setter does: this stands for it.
void vlan_group()
{
    constexpr u32 GROUP = 5;
    SIM_CALL(qon_vlan_groupMask_set, 0, KEL_VLAN_DEFAULT_VID, GROUP); // refused on the other chips
}

void frame_size()
{
    ask(TOV_SWITCH_MAXFRAMESIZE_SET, tov_switch_ioctl_t{9000});
}

void dos()
{
    ask(TOV_DOS_TYPEENABLE_SET, tov_dos_ioctl_t{.check = {KEL_DOS_LAND, SYS_ENABLED}});
    for (auto [cmd, length] : {std::pair{TOV_DOS_MAXPINGLEN_SET, 1000u},
                               {TOV_DOS_MINIPV6FRAGLEN_SET, 1000u},
                               {TOV_DOS_SMURFNETMASKLEN_SET, 24u},
                               {TOV_DOS_MINTCPHDRLEN_SET, 10u}})
        ask(cmd, tov_dos_ioctl_t{.value = length});
    for (u32 type : {KEL_DOS_PORT_ALL, KEL_DOS_PORT_GRATUITOUS_ARP})
        ask(TOV_DOS_PORTENABLE_SET, tov_dos_ioctl_t{.port = {11, SYS_ENABLED, type}});
}

void qos()
{
    ask(TOV_QOS_MODE_SET, tov_qos_ioctl_t{.value = KEL_QOS_MODE_BASIC});
    for (auto [cmd, value] : {std::pair{TOV_QOS_PORTTRUSTTYPE_SET, u32(KEL_QOS_TRUST_COS_DSCP)},
                              {TOV_QOS_PORTCOS_SET, 5u},
                              {TOV_QOS_PORTREMARKCOS_SET, u32(SYS_ENABLED)},
                              {TOV_QOS_PORTREMARKDSCP_SET, u32(SYS_ENABLED)}})
        ask(cmd, tov_qos_ioctl_t{.port = {12, value}});
}

// Each setter of a port's limits, its getter and the value, in kbps a multiple of the chip's unit.
constexpr struct {
    tov_cmd_t set, get;
    u32 value;
} RATE_LIMITS[] = {
    {TOV_RATE_IGRBANDWIDTHCTRLENABLE_SET, TOV_RATE_IGRBANDWIDTHCTRLENABLE_GET, SYS_ENABLED},
    {TOV_RATE_IGRBANDWIDTHCTRLRATE_SET, TOV_RATE_IGRBANDWIDTHCTRLRATE_GET, 4096},
    {TOV_RATE_EGRBANDWIDTHCTRLENABLE_SET, TOV_RATE_EGRBANDWIDTHCTRLENABLE_GET, SYS_ENABLED},
    {TOV_RATE_EGRBANDWIDTHCTRLRATE_SET, TOV_RATE_EGRBANDWIDTHCTRLRATE_GET, 8192},
};
constexpr u32 RATE_PORT = 13, STORM_RATE = 1000;

void rates()
{
    ask(TOV_RATE_STORMCONTROLENABLE_SET,
        tov_rate_ioctl_t{.storm = {RATE_PORT, KEL_RATE_STORM_BCAST, 0, SYS_ENABLED, 0}});
    ask(TOV_RATE_STORMCONTROLRATE_SET, tov_rate_ioctl_t{.storm = {RATE_PORT, KEL_RATE_STORM_BCAST, 0, 0, STORM_RATE}});
    for (auto [set, get, value] : RATE_LIMITS)
        ask(set, tov_rate_ioctl_t{.limit = {RATE_PORT, 0, value}});
}

void rates_reported()
{
    const tov_rate_ioctl_t storm{.storm = {RATE_PORT, KEL_RATE_STORM_BCAST}};

    EXPECT_EQ(ask(TOV_RATE_STORMCONTROLENABLE_GET, storm).storm.enable, u32(SYS_ENABLED));
    EXPECT_EQ(ask(TOV_RATE_STORMCONTROLRATE_GET, storm).storm.rate, STORM_RATE);
    for (auto [set, get, value] : RATE_LIMITS)
        EXPECT_EQ(ask(get, tov_rate_ioctl_t{.limit = {RATE_PORT}}).limit.value, value)
            << "command 0x" << std::hex << get;
}

void port_security()
{
    const kel_psecure_portCfg_t one_host{SYS_ENABLED, KEL_PSECURE_MODE_CLASSIC, 1, KEL_PSECURE_ACTION_SHUTDOWN};
    const sys_mac_t mac{{0x00, 0x11, 0x22, 0x33, 0x55, 0x01}};

    ask(TOV_PSECURE_ENABLE_SET, tov_psecure_ioctl_t{.enable = SYS_ENABLED});
    ask(TOV_PSECURE_PORT_SET, tov_psecure_ioctl_t{.port = {14, one_host}});
    ask(TOV_PSECURE_MAC_ADD,
        tov_psecure_ioctl_t{.entry = {.vid = 1, .mac = mac, .lport = 14, .type = KEL_L2_TYPE_SECURE_STICKY}});
}

// clang-format off
constexpr feature_t FEATURES[] = {
    {"VLANs", vlans},
    {"trunks", trunks},
    {"mirroring", mirroring},
    {"addresses", addresses},
    {"user ACL", user_acl},
    {"multicast", multicast},
    {"spanning tree", spanning_tree},
    {"VLAN group", vlan_group},
    {"frame size", frame_size},
    {"DoS", dos},
    {"QoS", qos},
    {"rates", rates, rates_reported},
    {"port security", port_security},
};
// clang-format on

void configure()
{
    for (const feature_t &feature : FEATURES) {
        SCOPED_TRACE(feature.name);
        feature.configure();
    }
}

// The tables that differ, as they were and as they are.
std::vector<std::string> changes(const std::map<std::string, std::string> &before,
                                 const std::map<std::string, std::string> &after)
{
    std::vector<std::string> changed;
    std::set<std::string> names;

    for (const auto *tables : {&before, &after})
        for (const auto &[name, value] : *tables)
            names.insert(name);
    for (const std::string &name : names) {
        auto was = before.find(name), is = after.find(name);
        std::string a = was == before.end() ? "none" : was->second, b = is == after.end() ? "none" : is->second;
        if (a != b)
            changed.push_back(name + ": " + a + " -> " + b);
    }
    return changed;
}

class Reload : public GuestOn {};

RUN_ON(Reload, EVERY_MODEL);

// A start finds the chip as a first one does, and the same configuration is taken again and gives the same chip.
TEST_P(Reload, StartsOnTheChipAsAFirstLoadDoes)
{
    auto started = [] {
        auto tables = chip_tables();
        for (const char *kept : KEPT_TABLES)
            tables.erase(kept);
        return tables;
    };
    const auto fresh = started();

    system_ready();
    configure();
    const auto configured = chip_tables();
    ASSERT_NE(configured, fresh);

    ASSERT_NO_FATAL_FAILURE(unload());
    ASSERT_NO_FATAL_FAILURE(load());
    EXPECT_THAT(changes(fresh, started()), testing::IsEmpty());
    for (const feature_t &feature : FEATURES)
        if (feature.reported) {
            SCOPED_TRACE(feature.name);
            feature.reported();
        }

    system_ready();
    configure();
    EXPECT_THAT(changes(configured, chip_tables()), testing::IsEmpty());
}

class ReloadOnBruna : public GuestOn {};

constexpr const char *BRUNA_MODELS[] = {"X3A", "X3B"};

RUN_ON(ReloadOnBruna, BRUNA_MODELS);

// The chip refuses the unload the delete of the management VLAN's interface. The next start takes it back, and has the
// interface of a first start.
TEST_P(ReloadOnBruna, StartTakesBackTheInterfaceThatAnUnloadLeft)
{
    const sim_fault_t refused{.code = QON_ERR_ENTRY_IN_USE, .times = SIM_FOREVER};
    const std::string fresh = chip_tables().at("l3 interfaces");

    system_ready();
    SIM_CALL(sim_fault_set, "qon_l3_intf_destroy", &refused);
    ASSERT_EQ(module_unload("tov"), 0);
    SIM_CALL(sim_faults_clear);

    ASSERT_NO_FATAL_FAILURE(load());
    EXPECT_EQ(chip_tables().at("l3 interfaces"), fresh);
}

} // namespace
