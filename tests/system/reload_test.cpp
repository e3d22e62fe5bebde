// The driver unloaded and loaded again while the chip and its SDK stay, as after an update of the driver.
#include <map>

#include <tov/acl.h>
#include <tov/l2.h>
#include <tov/mirror.h>
#include <tov/trunk.h>
#include <tov/vlan.h>

#include "siblings/qon/l2.h"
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

// Something of every feature that keeps its configuration in the chip. Every command must succeed.
void configure()
{
    const sys_vlanmask_t vlan = sys_vlanmask_t::of(VID);
    tov_vlan_ioctl_t member{.mask = {3, SYS_VLAN_UNTAGGED}};
    member.mask.vlans = vlan;
    tov_vlan_ioctl_t created{.name = {VID}};
    std::strcpy(created.name.text, "ten");

    ask(TOV_VLAN_ADMINENTRY_CREATE, created);
    ask(TOV_VLAN_PORTADMINVLANMASK_ADD, member);
    ask(TOV_VLAN_PORTADMINPVID_SET, tov_vlan_ioctl_t{.port = {3, VID}});
    ask(TOV_VLAN_PORTADMINACCEPTFRAMETYPE_SET, tov_vlan_ioctl_t{.port = {6, KEL_VLAN_ACCEPT_TAGGED}});
    ask(TOV_VLAN_PORTADMINIGRFILTERENABLE_SET, tov_vlan_ioctl_t{.port = {6, SYS_ENABLED}});
    ask(TOV_VLAN_MGMTVID_SET, tov_vlan_ioctl_t{.value = VID});

    static_trunk(0, {4, 5});
    ask(TOV_TRUNK_HASHALGO_SET, tov_trunk_ioctl_t{.algorithm = KEL_TRUNK_HASH_ALL});

    const kel_mirror_group_t group{
        .type = KEL_MIRROR_TYPE_LOCAL, .dstLport = 7, .igrSrcPortmask = sys_logic_portmask_t::of(1)};
    ask(TOV_MIRROR_GROUP_SET, tov_mirror_ioctl_t{.session = 1, .group = group});

    for (u32 type : {KEL_L2_TYPE_STATIC, KEL_L2_TYPE_BLACKLIST}) {
        const sys_mac_t mac{{0x00, 0x11, 0x22, 0x33, 0x44, u8(type)}};
        ask(TOV_L2_MAC_ADD, tov_l2_ioctl_t{.entry = {.vid = 1, .mac = mac, .lport = 2, .type = type}});
    }

    tov_acl_ioctl_t acl{.name = "deny",
                        .binding = {.aclName = {"", "deny"}, .aclType = KEL_ACL_USR_MAC},
                        .type = KEL_ACL_USR_MAC,
                        .ace = {.action = KEL_ACL_USR_DENY},
                        .ports = sys_logic_portmask_t::of(2)};
    for (tov_cmd_t cmd : {TOV_ACL_ENTRY_CREATE, TOV_ACL_ACE_ENTRY_CREATE, TOV_ACL_ENTRY_BIND})
        ask(cmd, acl);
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
    // The QoS start takes the queue weights that the chip holds, whatever they are, and reports them as they are.
    auto started = [] {
        auto tables = chip_tables();
        tables.erase("qos weights");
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

    system_ready();
    configure();
    EXPECT_THAT(changes(configured, chip_tables()), testing::IsEmpty());
}

} // namespace
