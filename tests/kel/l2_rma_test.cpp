/*
 * Sets the action for reserved multicast addresses through the ioctl and checks what then becomes
 * of a frame sent to one. set() writes the action, fate() asks the simulated chip about a frame
 * from port 5, and the tests also compare the ACL entries and the acl_block text. An address keeps
 * its action until the next set(), so the order of steps matters.
 */
#include <tov/l2.h>

#include "sim/chip/trap.h"
#include "tests/support/reserved.h"
#include "tests/support/switch.h"

namespace {

using enum Fate;

class ReservedMulticast : public SwitchOn {
protected:
    // Only the address's last byte counts.
    static void set(u8 last, u32 action)
    {
        ask(TOV_L2_RMA_SET, tov_l2_ioctl_t{.rma = {.mac = {0x00, 0x11, 0x22, 0x33, 0x44, last}, .action = action}});
    }

    static Fate fate(u8 last, u8 first = 0x01)
    {
        return fate_of({.port = chip_port(5), .dmac = {first, 0x80, 0xC2, 0, 0, last}, .ethertype = 0x9000});
    }
};

RUN_ON(ReservedMulticast, EVERY_BOARD);

TEST_P(ReservedMulticast, EveryAddressButPauseHasAnEntryThatStartsDisabled)
{
    std::vector<kel_acl_entry_t> entries = acl_entries(KEL_ACL_PROTO_L2RMA);

    // Last bytes 0x00 to 0x2F are 48 addresses; without 0x01, the pause address, 47 remain.
    EXPECT_EQ(entries.size(), 47u);
    EXPECT_TRUE(std::ranges::is_sorted(entries, {}, [](const auto &entry) { return entry.key.template as<u16>(); }));
    EXPECT_TRUE(acl_chip_equals_shadow());

    for (u8 last = 0; last <= 0x30; last++) {
        EXPECT_EQ(fate(last), OFF) << +last;
        set(last, KEL_L2_RMA_DROP);
        EXPECT_EQ(fate(last), last == 0x01 || last == 0x30 ? OFF : DROP) << +last;
    }
    // 0x0E was set to drop in the loop, so OFF here shows that the first byte is matched too.
    EXPECT_EQ(fate(0x0E, 0x03), OFF);

    bool bruna = sim_board.family() == SIM_FAMILY_BRUNA;
    for (auto *flood : {&sim_trap.rmaFlood, &sim_trap.bpduFlood, &sim_trap.eapolFlood, &sim_trap.lldpFlood})
        EXPECT_EQ(flood->at(), bruna ? sim_board.frontPorts : chip_ports({}));
}

TEST_P(ReservedMulticast, ActionReachesTheChipAndTheBlockView)
{
    const struct {
        u32 action;
        Fate fate;
        std::string text;
    } steps[] = {
        {KEL_L2_RMA_BRIDGE, FLOOD, "Bridge(Flood in VLAN)"},
        {2, FLOOD, "Bridge(Flood in VLAN)"},
        {KEL_L2_RMA_DROP, DROP, "Drop"},
        {KEL_L2_RMA_FORWARD, OFF, "Forward"},
    };

    for (const auto &step : steps) {
        set(0x0E, step.action);
        EXPECT_EQ(fate(0x0E), step.fate) << step.action;
        EXPECT_THAT(proc("acl_block"), HasSubstr("use for RMA MAC 01:80:C2:00:00:0e Action " + step.text));
    }
}

} // namespace
