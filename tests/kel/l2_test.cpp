/*
 * Drives the switch's unicast MAC table and checks that its two holders agree: the chip's own
 * table, read with chip_mac(), and the driver's database, read with l2db_entries(). Addresses come
 * in by mac_add(), which writes both, or by learn(), after which the chip alone may know them
 * until a search or l2db_generate() records them. Many tests arm a fault with fail() or fill the
 * database with groups_take(), and then check that a refused change left both sides as they were.
 * The modes in l2db() decide whether clears and counts go by the database, so tests set them
 * before the call that they check.
 */
#include "tests/support/l2.h"

#include "plat/common/sys_notifier.h"
#include "plat/kel/l2/kel_l2.h"
#include "plat/kel/vlan/kel_vlan.h"
#include "sim/chip/vlan.h"
#include "tests/support/log.h"
#include "tests/support/port.h"
#include "tests/support/trunk.h"
#include "tests/support/vlan.h"

namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;
using testing::StartsWith;

constexpr sys_mac_t A = host_mac(1), B = host_mac(2), C = host_mac(3);

class MacTable : public SwitchOn {
protected:
    // Which of the hosts 1 to 9 the chip knows in a VLAN, as a string of digits.
    static std::string chip_hosts(u32 vid = 1)
    {
        // With hosts 1 and 2 in the chip the result is "12", and "" when it has none of the nine.
        // Hosts outside 1 to 9, and the switch's own address, do not show.
        std::string hosts;
        for (u16 host = 1; host <= 9; host++)
            if (chip_mac(host_mac(host), vid))
                hosts += std::to_string(host);
        return hosts;
    }

    static sys_err_t clear(u32 mode, u32 value = 0)
    {
        // The result is returned, not checked here, because some callers expect the clear to be
        // refused.
        return command(TOV_L2_MAC_CLEAR, tov_l2_ioctl_t{.clear = {mode, value}});
    }

    // Multicast groups take that many entries of the chip's table, and so of the database's room.
    static void groups_take(u32 entries)
    {
        // The number replaces the one before and is not added to it, so groups_take(0) gives all
        // the room back.
        sys_notifier_event_dispatcher(SYS_NT_L2, SYS_NT_L2_MCAST_NUM_CHG, &entries);
    }

    // A static address of a trunk: jut chips name the trunk, the others one of its members.
    static void expect_on(const sys_mac_t &mac, u32 trunkId, u32 member)
    {
        // The chip must already hold the address, as the optional is read without a check.
        const qon_l2_ucastAddr_t entry = *chip_mac(mac);

        // The flags are compared as a whole, so an extra flag fails as well as a missing one.
        EXPECT_EQ(entry.flags, QON_L2_FLAG_STATIC | (sim_board.is_jut() ? u32{QON_L2_FLAG_TRUNK} : 0));
        EXPECT_EQ(sim_board.is_jut() ? entry.trunkId : entry.port, sim_board.is_jut() ? trunkId : chip_port(member));
    }
};
RUN_ON(MacTable, EACH_FAMILY);

TEST_P(MacTable, TheTypeChoosesTheChipsFlags)
{
    // The index is the entry type, so a new type needs its place in this table.
    constexpr u32 flags_of_type[] = {0, 0, 0x8, 0x8, 0x8, 0x8, 0xE, 0x8, 0, 0x8, 0x8, 0};

    for (u32 type = 0; type < std::size(flags_of_type); type++) {
        SCOPED_TRACE(type);
        kel_l2_macEntry_t entry = mac_entry(host_mac(type), 25, type, 7);

        // The age of 99 that goes in does not come back: a search reports 300 for a timed entry
        // and 0 for the other types.
        ASSERT_EQ(mac_add({7, entry.mac, {0xAA, 0xBB}, 25, type, 99}), SYS_ERR_OK);
        EXPECT_EQ(chip_mac(entry.mac, 7)->flags, flags_of_type[type]);
        // The switch's own address goes to the CPU port, whatever port the caller names; here that
        // was 25.
        EXPECT_EQ(chip_mac(entry.mac, 7)->port, type == KEL_L2_TYPE_SYSTEM ? cpu_port() : chip_port(25));
        entry.age = type == KEL_L2_TYPE_STATIC_TIMEOUT ? 300 : 0;
        EXPECT_EQ(mac_search(entry.mac, 7), entry);
    }
    // l2db_entries() leaves out the switch's own address, so the twelve types added give eleven
    // entries.
    EXPECT_EQ(l2db_entries().size(), std::size(flags_of_type) - 1);

    for (u32 type = 0; type < std::size(flags_of_type); type++)
        EXPECT_EQ(mac_del(host_mac(type), 7), SYS_ERR_OK);
    EXPECT_EQ(chip_hosts(7), "");
    EXPECT_THAT(l2db_entries(), IsEmpty());
}

TEST_P(MacTable, ARefusedChangeLeavesChipAndDatabaseAlone)
{
    // Port security holds both addresses on port 1, so an add for another port, or as the switch's
    // own address, must not take them over.
    const MacEntries held = {mac_entry(A, 1, KEL_L2_TYPE_SECURE_STICKY), mac_entry(B, 1, KEL_L2_TYPE_SECURE_STATIC)};

    for (const kel_l2_macEntry_t &entry : held) {
        ASSERT_EQ(mac_add(entry), SYS_ERR_OK);
        EXPECT_EQ(mac_add(mac_entry(entry.mac, 2)), SYS_ERR_L2_EXISTS);
        EXPECT_EQ(mac_add(mac_entry(entry.mac, 0, KEL_L2_TYPE_SYSTEM)), SYS_ERR_L2_EXISTS);
        EXPECT_EQ(chip_mac(entry.mac)->port, chip_port(1));
        EXPECT_EQ(chip_mac(entry.mac)->flags, QON_L2_FLAG_STATIC);
    }
    EXPECT_EQ(mac_add(mac_entry(C, LOGIC_PORTS)), SYS_ERR_PORT_ID);
    EXPECT_EQ(mac_del(C), SYS_ERR_L2_NOT_FOUND);
    // A fault without .times hits one call and is then used up, so each fail() here belongs to the
    // add or delete on the next line.
    fail("qon_l2_addr_add", {.code = QON_ERR_L2_FULL});
    EXPECT_EQ(mac_add(mac_entry(C, 1)), SYS_ERR_L2_FULL);
    // A timed entry needs the chip's ageing time, so it cannot be added when that cannot be read.
    fail("qon_l2_agingTime_get");
    EXPECT_EQ(mac_add(mac_entry(C, 1, KEL_L2_TYPE_STATIC_TIMEOUT)), SYS_ERR_FAILED);
    fail("qon_l2_addr_del", {.code = QON_ERR_INPUT});
    EXPECT_EQ(mac_del(A), SYS_ERR_INPUT);

    // "12" shows both that none of the refused adds brought C in and that A outlived its failed
    // delete.
    EXPECT_EQ(chip_hosts(), "12");
    EXPECT_EQ(l2db_entries(), held);
    EXPECT_TRUE(chip_mac(sim_board.mac));
}

// An address that the database has no room for stays out of the chip, which keeps what it held for the address: a
// host that it has learned, on a port or on a trunk.
TEST_P(MacTable, AnAddThatTheDatabaseHasNoRoomForLeavesTheChipAsItWas)
{
    const auto expect_held = [](const sys_mac_t &mac, const qon_l2_ucastAddr_t &held) {
        // This ends the lambda and not the test, so the checks after a failed call still run.
        const std::optional<qon_l2_ucastAddr_t> entry = chip_mac(mac);
        ASSERT_TRUE(entry);
        EXPECT_EQ(std::tuple(entry->port, entry->trunkId, entry->flags),
                  std::tuple(held.port, held.trunkId, held.flags));
    };
    static_trunk(2, {5, 6});
    learn(2, A);
    // Port 6 is a member of trunk 2, so the chip holds B for the trunk, which an undo has to
    // restore differently from A's plain port.
    learn(6, B);
    // These are copies taken before the adds; reading the chip later would compare it with itself.
    const qon_l2_ucastAddr_t learnedA = *chip_mac(A), learnedB = *chip_mac(B);

    // Multicast groups take every entry but the switch's own address's.
    groups_take(l2db().num.capacity - 1);
    for (const sys_mac_t &mac : {A, B, C})
        EXPECT_EQ(mac_add(mac_entry(mac, 1, KEL_L2_TYPE_STATIC)), SYS_ERR_L2_FULL);
    expect_held(A, learnedA);
    expect_held(B, learnedB);
    EXPECT_FALSE(chip_mac(C));
    EXPECT_THAT(l2db_entries(), IsEmpty());
    EXPECT_EQ(frame_from(2, A), QON_L2_ACTION_FORWARD);

    // With room, an add needs nothing from the chip but the write: one that cannot read its entries still takes one.
    groups_take(0);
    // This fault lasts until sim_faults_clear(), so both adds below run without a single
    // successful read. A is already in the chip and C is not.
    fail("qon_l2_addr_get", {.code = QON_ERR_TIMEOUT, .times = SIM_FOREVER});
    EXPECT_EQ(mac_add(mac_entry(A, 1, KEL_L2_TYPE_STATIC)), SYS_ERR_OK);
    EXPECT_EQ(mac_add(mac_entry(C, 1, KEL_L2_TYPE_STATIC)), SYS_ERR_OK);
    sim_faults_clear();
    expect_held(A, {.port = chip_port(1), .flags = QON_L2_FLAG_STATIC});
    expect_held(C, {.port = chip_port(1), .flags = QON_L2_FLAG_STATIC});
    EXPECT_THAT(l2db_entries(), testing::UnorderedElementsAre(mac_entry(A, 1, KEL_L2_TYPE_STATIC),
                                                              mac_entry(C, 1, KEL_L2_TYPE_STATIC)));
}

TEST_P(MacTable, DeletingWhatOnlyTheChipHasSaysSo)
{
    const sys_mac_t same_bucket = host_mac(0x101);

    learn(1, A);
    EXPECT_EQ(mac_del(A), SYS_ERR_L2_NOT_FOUND);

    learn(1, A);
    ASSERT_EQ(mac_add(mac_entry(same_bucket, 1)), SYS_ERR_OK);
    // The database lacks A in both deletes, but now it holds another address in the same bucket,
    // and the result is FAILED and not NOT_FOUND. The chip's entry goes all the same.
    EXPECT_EQ(mac_del(A), SYS_ERR_FAILED);
    EXPECT_FALSE(chip_mac(A));
    EXPECT_THAT(l2db_entries(), ElementsAre(mac_entry(same_bucket, 1)));
}

TEST_P(MacTable, ASearchFollowsALearnedAddress)
{
    static_trunk(2, {5, 6});

    // The host moves from port to port, onto a trunk, between two members of that trunk and back
    // to a port. Arrivals on 5 and 6 must both be reported as trunk(2), never as the member.
    for (auto [arrival, lport] : {std::pair(1u, 1u), {26, 26}, {6, trunk(2)}, {5, trunk(2)}, {1, 1}}) {
        learn(arrival, A);
        // The first search after a move has to correct the record of the previous place; the
        // second finds it already corrected. Both must give the same answer, and one record must
        // remain, not one for each place.
        for (int search = 0; search < 2; search++)
            EXPECT_EQ(mac_search(A), mac_entry(A, lport)) << "from port " << arrival;
        EXPECT_THAT(l2db_entries(), ElementsAre(mac_entry(A, lport)));
    }
    EXPECT_FALSE(mac_search(A, 2));

    age_out(A);
    // The last search recorded A on port 1. Once the chip has aged it out, a search must not
    // answer from that record, and the record goes too.
    EXPECT_EQ(command(TOV_L2_MAC_SEARCH, tov_l2_ioctl_t{mac_entry(A, 0)}), SYS_ERR_L2_NOT_FOUND);
    EXPECT_THAT(l2db_entries(), IsEmpty());
}

// A mode that flushes nothing in the chip takes nothing from the database either, which would then lack addresses
// that the chip forwards by.
TEST_P(MacTable, ClearingTakesLearnedAddressesFromTheChipAndFromADatabaseThatFollowsIt)
{
    // Five addresses are present before each clear: A on port 1 in VLANs 1 and 2, B on port 2, C
    // on trunk 2 and the static host 9 on port 1. Clearing port 1 takes A from both VLANs but
    // leaves host 9, so VLAN 1 shows "239", VLAN 2 shows "" and 3 records remain.
    const struct {
        kel_l2_clearCfg_t cfg;
        sys_err_t result;
        const char *inVlan1, *inVlan2;
        size_t recorded;
    } cases[] = {
        {{KEL_L2_CLEAR_PORT, 1}, SYS_ERR_OK, "239", "", 3},
        {{KEL_L2_CLEAR_PORT, trunk(2)}, SYS_ERR_OK, "129", "1", 4},
        {{KEL_L2_CLEAR_PORT, trunk(3)}, SYS_ERR_OK, "1239", "1", 5},
        {{KEL_L2_CLEAR_PORT, LOGIC_PORTS}, SYS_ERR_PORT_ID, "1239", "1", 5},
        {{KEL_L2_CLEAR_VLAN, 1}, SYS_ERR_OK, "9", "1", 2},
        {{KEL_L2_CLEAR_VLAN, 5000}, SYS_ERR_VLAN_VID, "1239", "1", 5},
        {{KEL_L2_CLEAR_ALL}, SYS_ERR_OK, "9", "", 1},
        {{3}, SYS_ERR_OK, "1239", "1", 5},
        {{~0u, 1}, SYS_ERR_OK, "1239", "1", 5},
    };
    static_trunk(2, {5, 6});
    // Added once, before the loops, because none of the cases clears a static address of a port;
    // each expected string for VLAN 1 has the 9 in it.
    ASSERT_EQ(mac_add(mac_entry(host_mac(9), 1, KEL_L2_TYPE_STATIC)), SYS_ERR_OK);

    for (u32 mode : {0u, SYS_L2_MODE_ON}) {
        for (const auto &[cfg, result, inVlan1, inVlan2, recorded] : cases) {
            SCOPED_TRACE(testing::Message() << "database mode " << mode << ", clear " << cfg.mode << " " << cfg.value);
            // The previous case may have flushed any of these, so they are learned anew for each
            // one.
            learn(1, A), learn(2, B), learn(6, C), learn(1, A, 2);
            // The database is filled from the chip in mode 0, and the mode under test is set after
            // that, so both modes start from the same five records.
            l2db().dbMode = 0;
            ASSERT_EQ(l2db_generate(), SYS_ERR_OK);
            l2db().dbMode = mode;

            EXPECT_EQ(clear(cfg.mode, cfg.value), result);
            EXPECT_EQ(chip_hosts(1), inVlan1);
            EXPECT_EQ(chip_hosts(2), inVlan2);
            // In mode 0 the database does not follow a clear of learned addresses and keeps all
            // five, even where the chip lost some.
            EXPECT_EQ(l2db_entries().size(), mode ? recorded : 5);
        }
    }

    // Clearing everything left the switch's own address in place; naming the CPU port is what
    // removes it.
    EXPECT_TRUE(chip_mac(sim_board.mac));
    EXPECT_EQ(clear(KEL_L2_CLEAR_PORT, KEL_L2_CLEAR_CPU_PORT), SYS_ERR_OK);
    EXPECT_FALSE(chip_mac(sim_board.mac));
}

TEST_P(MacTable, ChangesToAPortFlushOnlyThatPort)
{
    vlan_create({10});
    link_up({4, 5});
    // The trunk is set up before the hosts are learned, so the flush seen for port 6 at the end
    // comes from its joining. Port 7 does not join and keeps its host.
    lacp_trunk(1, {6, 7});
    // Host n sits on port n, so the digits that vanish from chip_hosts() name the ports that were
    // flushed. Port 8 takes no part in any change, and its host must last to the end.
    for (u32 lport = 1; lport <= 8; lport++)
        learn(lport, host_mac(lport));

    vlan_pvid(1, 10);
    EXPECT_EQ(chip_hosts(), "2345678");
    static_trunk(0, {2, 3});
    EXPECT_EQ(chip_hosts(), "45678");
    link_down(4);
    EXPECT_EQ(chip_hosts(), "5678");
    lacp_join(1, 6);
    EXPECT_EQ(chip_hosts(), "578");
}

TEST_P(MacTable, TheSwitchsOwnAddressMovesWithTheManagementVlan)
{
    vlan_create({10, 20});
    EXPECT_EQ(chip_mac(sim_board.mac, 1)->port, cpu_port());

    EXPECT_EQ(kel_vlan_mgmtVid_set(10), SYS_ERR_OK);
    EXPECT_EQ(chip_mac(sim_board.mac, 10)->port, cpu_port());
    EXPECT_FALSE(chip_mac(sim_board.mac, 1));
    EXPECT_FALSE(mac_search(sim_board.mac, 1));

    // Also when somebody has deleted it, and put another in its place.
    EXPECT_EQ(mac_del(sim_board.mac, 10), SYS_ERR_OK);
    EXPECT_EQ(mac_add(mac_entry(A, 0, KEL_L2_TYPE_SYSTEM)), SYS_ERR_OK);
    EXPECT_EQ(kel_vlan_mgmtVid_set(20), SYS_ERR_OK);
    // The move writes the board's address in the new VLAN and does not carry along A, which had
    // taken its place.
    EXPECT_EQ(mac_search(sim_board.mac, 20), mac_entry(sim_board.mac, 0, KEL_L2_TYPE_SYSTEM, 20));
    EXPECT_FALSE(chip_mac(A));
}

// A move of the management VLAN that the chip or the database refuses leaves the switch's address, and the PVIDs of
// the CPU port, in the VLAN that is still the management VLAN, for as long as the refusal lasts.
TEST_P(MacTable, ARefusedMoveOfTheManagementVlanLeavesTheSwitchsAddressWhereItWas)
{
    const kel_l2_macEntry_t own = mac_entry(sim_board.mac, 0, KEL_L2_TYPE_SYSTEM);
    const struct {
        const char *refusal;
        u32 groups;          // the entries that multicast groups take
        const char *refused; // the chip call that fails, if any
        // Counted from fail(): the first PVID write is the inner one and the second the outer, so
        // with 2 the inner PVID has already been changed when the move fails.
        u32 onCall;
        sys_err_t result;
    } cases[] = {
        {"a write of the address that the chip refuses", 0, "qon_l2_addr_add", 1, SYS_ERR_TIMEOUT},
        {"no room in the database", l2db().num.capacity, nullptr, 0, SYS_ERR_L2_FULL},
        {"the CPU port's inner PVID", 0, "qon_vlan_portPvid_set", 1, SYS_ERR_TIMEOUT},
        {"the CPU port's outer PVID", 0, "qon_vlan_portPvid_set", 2, SYS_ERR_TIMEOUT},
    };
    // Read from the simulated chip and not through the driver, so a PVID that was changed and not
    // put back shows up.
    const auto cpu_pvids = [] {
        return std::pair(sim_vlan.pvid.at(cpu_port(), QON_VLAN_TAG_INNER),
                         sim_vlan.pvid.at(cpu_port(), QON_VLAN_TAG_OUTER));
    };
    vlan_create({10});

    for (const auto &[refusal, groups, refused, onCall, result] : cases) {
        SCOPED_TRACE(refusal);
        groups_take(groups);
        // The case without room in the database has no chip call to fail.
        if (refused)
            fail(refused, {.on_call = onCall, .code = QON_ERR_TIMEOUT});
        EXPECT_EQ(kel_vlan_mgmtVid_set(10), result);
        groups_take(0);

        u32 vid = 0;
        EXPECT_EQ(kel_vlan_mgmtVid_get(&vid), SYS_ERR_OK);
        EXPECT_EQ(vid, 1u);
        const std::optional<qon_l2_ucastAddr_t> held = chip_mac(own.mac, 1);
        ASSERT_TRUE(held);
        EXPECT_EQ(std::tuple(held->port, held->flags), std::tuple(cpu_port(), u32{QON_L2_FLAG_STATIC}));
        EXPECT_EQ(mac_search(own.mac, 1), own);
        EXPECT_FALSE(chip_mac(own.mac, 10));
        // In the last case the inner PVID was already written as 10, so 1 here means that it was
        // written back.
        EXPECT_EQ(cpu_pvids(), std::pair(1u, 1u));
    }

    // The faults are used up and the room is back, so the same move now succeeds; the refusals
    // left nothing behind that blocks it.
    EXPECT_EQ(kel_vlan_mgmtVid_set(10), SYS_ERR_OK);
    EXPECT_FALSE(chip_mac(own.mac, 1) || mac_search(own.mac, 1));
    EXPECT_EQ(mac_search(own.mac, 10), mac_entry(own.mac, 0, KEL_L2_TYPE_SYSTEM, 10));
    EXPECT_EQ(cpu_pvids(), std::pair(10u, 10u));
}

TEST_P(MacTable, TheSwitchHasOneOwnAddressInTheChipAndTheDatabase)
{
    ASSERT_TRUE(mac_search(sim_board.mac));

    EXPECT_EQ(mac_add(mac_entry(A, 0, KEL_L2_TYPE_SYSTEM)), SYS_ERR_OK);
    EXPECT_FALSE(chip_mac(sim_board.mac));
    EXPECT_FALSE(mac_search(sim_board.mac));
    EXPECT_EQ(chip_mac(A)->port, cpu_port());

    // Here the address to replace is the one being added. Taking the old one away without
    // comparing the two would remove the entry just written.
    EXPECT_EQ(mac_add(mac_entry(A, 0, KEL_L2_TYPE_SYSTEM)), SYS_ERR_OK);
    EXPECT_EQ(mac_search(A), mac_entry(A, 0, KEL_L2_TYPE_SYSTEM));
}

// The switch's own address leaves the CPU port only for one that the chip and the database take: an add refused for its
// VLAN, its address, the database's room or the chip's write leaves the one that was there.
TEST_P(MacTable, ARefusedOwnAddressLeavesTheOneThatWasThere)
{
    // A copy from before the loop, which every case must find unchanged. It also gives the VLAN in
    // which to look for the address.
    const kel_l2_macEntry_t own = *mac_search(sim_board.mac);
    const u32 capacity = l2db().num.capacity;
    const struct {
        const char *refusal;
        kel_l2_macEntry_t entry;
        u32 groups; // the entries that multicast groups take
        bool writeRefused;
        sys_err_t result;
    } cases[] = {
        {"VLAN 4096", mac_entry(A, 0, KEL_L2_TYPE_SYSTEM, 4096), 0, false, SYS_ERR_VLAN_VID},
        {"VLAN 70000", mac_entry(A, 0, KEL_L2_TYPE_SYSTEM, 70000), 0, false, SYS_ERR_VLAN_VID},
        {"the broadcast address", mac_entry(BROADCAST_MAC, 0, KEL_L2_TYPE_SYSTEM), 0, false, SYS_ERR_MAC},
        {"a write that the chip refuses", mac_entry(A, 0, KEL_L2_TYPE_SYSTEM), 0, true, SYS_ERR_TIMEOUT},
        {"no room in the database", mac_entry(A, 0, KEL_L2_TYPE_SYSTEM), capacity, false, SYS_ERR_L2_FULL},
    };
    ASSERT_EQ(own.type, u32{KEL_L2_TYPE_SYSTEM});

    for (const auto &[refusal, entry, groups, writeRefused, result] : cases) {
        SCOPED_TRACE(refusal);
        groups_take(groups);
        if (writeRefused)
            fail("qon_l2_addr_add", {.code = QON_ERR_TIMEOUT});
        EXPECT_EQ(mac_add(entry), result);
        groups_take(0);

        const std::optional<qon_l2_ucastAddr_t> held = chip_mac(own.mac, own.vid);
        ASSERT_TRUE(held);
        EXPECT_EQ(std::tuple(held->port, held->flags), std::tuple(cpu_port(), u32{QON_L2_FLAG_STATIC}));
        EXPECT_EQ(mac_search(own.mac, own.vid), own);
        // A refused add must not leave the new address behind either, or the chip would send two
        // addresses to the CPU port.
        EXPECT_FALSE(chip_mac(A));
    }

    // The room that the old address leaves is enough for the new one.
    groups_take(capacity - 1);
    EXPECT_EQ(mac_add(mac_entry(A, 0, KEL_L2_TYPE_SYSTEM)), SYS_ERR_OK);
    EXPECT_FALSE(chip_mac(own.mac, own.vid));
    EXPECT_FALSE(mac_search(own.mac, own.vid));
    EXPECT_EQ(chip_mac(A)->port, cpu_port());
    EXPECT_EQ(mac_search(A), mac_entry(A, 0, KEL_L2_TYPE_SYSTEM));
}

// Where the chip refuses the old address back as well, the database does not keep it: it would name an address of the
// switch that the chip does not have and that no delete could take away. Asked again, the add is made.
TEST_P(MacTable, AnOwnAddressThatTheChipDoesNotTakeBackLeavesTheDatabaseToo)
{
    const kel_l2_macEntry_t own = *mac_search(sim_board.mac);

    // The first failure hits the write of A and the second the attempt to put the old address
    // back. With a single failure, as in the test before, the old address returns.
    fail("qon_l2_addr_add", {.code = QON_ERR_TIMEOUT, .times = 2});
    EXPECT_EQ(mac_add(mac_entry(A, 0, KEL_L2_TYPE_SYSTEM)), SYS_ERR_TIMEOUT);
    EXPECT_FALSE(chip_mac(own.mac, own.vid));
    EXPECT_FALSE(mac_search(own.mac, own.vid));

    EXPECT_EQ(mac_add(mac_entry(A, 0, KEL_L2_TYPE_SYSTEM)), SYS_ERR_OK);
    EXPECT_EQ(chip_mac(A)->port, cpu_port());
    EXPECT_EQ(mac_search(A), mac_entry(A, 0, KEL_L2_TYPE_SYSTEM));
}

// The chip flushes the CPU port's static entries too, which are the switch's own: the database records those in
// every mode.
TEST_P(MacTable, ClearingTheCpuPortForgetsTheSwitchsOwnAddress)
{
    const kel_l2_macEntry_t own = mac_entry(A, 0, KEL_L2_TYPE_SYSTEM);

    for (u32 mode : {0u, SYS_L2_MODE_ON}) {
        SCOPED_TRACE(mode);
        l2db().dbMode = mode;
        // Added in each round, because the clear at the end of the round before took it away.
        ASSERT_EQ(mac_add(own), SYS_ERR_OK);

        fail("qon_l2_ucastAddr_flush", {.code = QON_ERR_TIMEOUT});
        EXPECT_EQ(clear(KEL_L2_CLEAR_PORT, KEL_L2_CLEAR_CPU_PORT), SYS_ERR_TIMEOUT);
        // The database forgets the address only after the chip has flushed it; when the flush
        // fails, both keep it.
        EXPECT_EQ(mac_search(A), own);

        EXPECT_EQ(clear(KEL_L2_CLEAR_PORT, KEL_L2_CLEAR_CPU_PORT), SYS_ERR_OK);
        EXPECT_FALSE(chip_mac(A));
        EXPECT_FALSE(mac_search(A));
    }
}

TEST_P(MacTable, AStaticAddressOfATrunkStaysOnAMember)
{
    link_up({5, 6});
    lacp_trunk(3, {5, 6});
    // Port 6 alone has joined, although 5 is configured as a member too, so the address has to go
    // to 6.
    lacp_join(3, 6);
    ASSERT_EQ(mac_add(mac_entry(A, trunk(3), KEL_L2_TYPE_STATIC)), SYS_ERR_OK);
    // An address on a port outside the trunk, which none of the joins and leaves may move.
    ASSERT_EQ(mac_add(mac_entry(B, 9, KEL_L2_TYPE_STATIC)), SYS_ERR_OK);
    expect_on(A, 3, 6);

    lacp_join(3, 5);
    // With 5 and 6 both joined the address moves to 5; when 5 leaves it goes back to 6.
    expect_on(A, 3, 5);
    lacp_leave(3, 5);
    expect_on(A, 3, 6);
    lacp_leave(3, 6);
    // No joined member is left to move to, so the entry stays on the last one and is not deleted.
    expect_on(A, 3, 6);

    EXPECT_EQ(mac_search(A), mac_entry(A, trunk(3), KEL_L2_TYPE_STATIC));
    EXPECT_EQ(chip_mac(B)->port, chip_port(9));
}

// A static trunk's members change in one command, which may replace them all. An address that the chip refuses to
// move keeps no other from following. Every static owner's addresses follow: a user's, an admitted one, port
// security's.
TEST_P(MacTable, StaticAddressesOfAStaticTrunkFollowItsMembers)
{
    // The trunk starts with ports 5 and 6. In the second step the read of A fails, so A stays on
    // 7, a port that has left, while the others go on to 8. The third step finds A still on 7 and
    // brings it to 8 as well.
    const struct {
        std::initializer_list<u32> members;
        bool refused; // the chip's first read of an address
        u32 onA, onOthers;
    } steps[] = {
        {{7, 8}, false, 7, 7},
        {{8}, true, 7, 8},
        {{8, 9}, false, 8, 8},
    };
    const std::pair<sys_mac_t, u32> others[] = {{B, KEL_L2_TYPE_STATIC},
                                                {C, KEL_L2_TYPE_AUTHENTICATED},
                                                {host_mac(4), KEL_L2_TYPE_SECURE_STICKY},
                                                {host_mac(5), KEL_L2_TYPE_SECURE_STATIC}};
    static_trunk(3, {5, 6});
    // A goes in before the others so that it is the first address read when the members change,
    // which is the read that the second step makes fail.
    ASSERT_EQ(mac_add(mac_entry(A, trunk(3), KEL_L2_TYPE_STATIC)), SYS_ERR_OK);
    for (const auto &[mac, type] : others)
        ASSERT_EQ(mac_add(mac_entry(mac, trunk(3), type)), SYS_ERR_OK);

    for (const auto &[members, refused, onA, onOthers] : steps) {
        SCOPED_TRACE(members.size());
        if (refused)
            fail("qon_l2_addr_get", {.code = QON_ERR_TIMEOUT});
        static_trunk(3, members);
        expect_on(A, 3, onA);
        for (const auto &[mac, type] : others) {
            SCOPED_TRACE(type);
            expect_on(mac, 3, onOthers);
        }
    }
    EXPECT_EQ(mac_search(A), mac_entry(A, trunk(3), KEL_L2_TYPE_STATIC));
}

TEST_P(MacTable, ATimedEntryLivesForTheAgeingTime)
{
    system_ready();
    // 9 seconds is refused and 10 is taken, so 10 is the shortest ageing time; the test uses it to
    // keep the wait short.
    EXPECT_EQ(command(TOV_L2_AGING_SET, tov_l2_ioctl_t{.seconds = 9}), SYS_ERR_OUT_OF_RANGE);
    ask(TOV_L2_AGING_SET, tov_l2_ioctl_t{.seconds = 10});
    EXPECT_EQ(ask(TOV_L2_AGING_GET, tov_l2_ioctl_t{}).seconds, 10u);

    // The first becomes a timed entry, and the second stops being one.
    for (auto [mac, type] : {std::pair(A, KEL_L2_TYPE_BLACKLIST),
                             {A, KEL_L2_TYPE_STATIC_TIMEOUT},
                             {B, KEL_L2_TYPE_STATIC_TIMEOUT},
                             {B, KEL_L2_TYPE_STATIC}})
        ASSERT_EQ(mac_add(mac_entry(mac, 1, type)), SYS_ERR_OK);

    // At exactly 10 seconds both entries are still there; the timed one is gone a second later.
    // B's last add made it plainly static, so it stays.
    advance(10s);
    EXPECT_EQ(chip_hosts(), "12");
    advance(1s);
    EXPECT_EQ(chip_hosts(), "2");
    EXPECT_THAT(l2db_entries(), ElementsAre(mac_entry(B, 1, KEL_L2_TYPE_STATIC)));
    advance(5s);
    // One line, for A: B was a timed entry for a moment, but its timeout must not be reported.
    EXPECT_THAT(system_log("%L2"),
                ElementsAre("%L2-6-STATIC_TIMEOUT: Static entry (02:00:00:bb:00:01) timeout delete"));
}

TEST_P(MacTable, CountsComeFromTheChipOrFromTheDatabaseByTheModes)
{
    // The pair is the total of learned addresses, then those on port 25.
    auto counts = [] {
        u32 total = 0;
        EXPECT_EQ(kel_l2_dynamicMacNum_get(&total), SYS_ERR_OK);
        return std::pair(total, kel_l2_portDynamicMacNum_ret(25));
    };
    learn(25, A);
    ASSERT_EQ(l2db_generate(), SYS_ERR_OK);
    // Learned after the database was filled, so the two sources differ: the chip has 3 addresses
    // with 2 on port 25, the database 1 in all, on port 25.
    learn(25, B), learn(2, C);

    EXPECT_EQ(counts(), std::pair(3u, 2u));
    // The one failure falls on port 25, the first in the loop, which then counts 0. A trunk and a
    // port number out of range count 0 without it.
    fail("qon_l2_macLearningCnt_get", {.code = QON_ERR_INPUT});
    for (u32 lport : {25u, trunk(0), LOGIC_PORTS})
        EXPECT_EQ(kel_l2_portDynamicMacNum_ret(lport), 0u);

    l2db().dbMode = SYS_L2_MODE_ON;
    // The database mode alone moves the total to the database; the count of a port stays with the
    // chip until the notify mode is on as well.
    EXPECT_EQ(counts(), std::pair(1u, 2u));
    l2db().notifyMode = SYS_L2_MODE_ON;
    EXPECT_EQ(counts(), std::pair(1u, 1u));
    l2db().num.mcast = 5;
    // A number past the last chip port gives 0 even while the count of multicast entries is not 0.
    EXPECT_EQ(kel_l2_portDynamicMacNum_ret(SYS_MAX_CHIP_PORTS), 0u);
}

TEST_P(MacTable, InfoShowsWhereUnknownAddressesAreFlooded)
{
    EXPECT_THAT(proc("l2/info"),
                StartsWith(std::string("Unknown Unicast Flood to CPU: ") + (sim_board.is_jut() ? "No" : "Yes")));
    EXPECT_EQ(sim_l2.missFlood.at(QON_L2_MISS_BCAST), sim_l2.missFlood.at(QON_L2_MISS_UCAST));

    // The flood set and the action are separate settings and fill separate columns: port 1 shows
    // "-" for the cleared bit and "drop" for its action.
    sim_l2.missFlood.at(QON_L2_MISS_UCAST).reset(chip_port(1));
    sim_l2.missAction.at(chip_port(1), QON_L2_MISS_UCAST) = QON_L2_ACTION_DROP;
    sim_l2.missAction.at(chip_port(27), QON_L2_MISS_UCAST) = QON_L2_ACTION_FLOOD_IN_VLAN;
    EXPECT_THAT(proc("l2/info"), HasSubstr("\n\n*: Flood in port, -: Not flood in port\n"
                                           "LP  Ucast \n"
                                           "--- --------\n"
                                           "0   * fwd   \n"
                                           "1   - drop  \n"));
    // An action that the view has no word for is printed as its number.
    EXPECT_THAT(proc("l2/info"), EndsWith("27  * act(6)\n\n"));
}

// A fixture of its own, since the layout of the listing depends on the chip and these tests need a
// fixed list of boards.
class MacTableText : public SwitchOn {};
RUN_ON(MacTableText, std::vector<Board>{{"X2A"}, {"X3A", SIM_BOARD_REFERENCE}, {"X3B"}});

TEST_P(MacTableText, ListsTheChipsEntries)
{
    // For each chip: the header, then the row of A and the row of B. The rows are matched from
    // behind the index, so the place of an entry in the table does not matter.
    const std::map<std::string, std::vector<std::string>> lines_of_chip = {
        {"X2A",
         {" Index | VID | MAC Address       | SPA  | SaBlock  | DaBlock  | Static  | Nexthop  | Suspend | Agg VID |",
          "|  20 | 02:00:00:BB:00:01 |    9 |        1 |        1 |       1 |        0 |       0 |      0  |   0 |",
          "|   1 | 02:00:00:BB:00:02 |   14 |        0 |        0 |       0 |        0 |       0 |      0  |   7 |"}},
        {"X3A",
         {" Index | VID | MAC Address       | TRK | DevID| SPA |SBlk|DBlk|Sttc| NH |Sus|    AVID    |  MAC Index | "
          "Age\n",
          "|  20 | 02:00:00:BB:00:01 |   0 |    0 |   1 |   1|   1|   1|  0 |  0|          0 | Not Support|   0\n",
          "|   1 | 02:00:00:BB:00:02 |   1 |   -  |   2 |   0|   0|   0|  0 |  0|          0 | Not Support|   7\n"}},
        {"X3B",
         {" Index | VID | MAC Address       |TRK|DevID|SPA|SBlk|DBlk|Sttc|NH|Sus|Tag|APri|AVID|Tnl|ECID/Idx| Age\n",
          "|  20 | 02:00:00:BB:00:01 | 0 |    0|  9|   1|   1|   1| 0|  0|  0|   0|   0| 0 |0x",
          "|   1 | 02:00:00:BB:00:02 | 1 |   - |  0|   0|   0|   0| 0|  0|  0|   0|   0| 0 |0x"}},
    };
    // Without the switch's own address the table is empty, which gives the text for no entries
    // here and a total of 2 later.
    ASSERT_EQ(mac_del(sim_board.mac), SYS_ERR_OK);
    EXPECT_THAT(proc("l2/mac-ucast"), EndsWith("--\nEntry is not exist\n\nTotal Number Of Entries : 0\n"));

    static_trunk(2, {5, 6});
    // A blacklisted address shows 1 in both block columns and in the static one; B, learned on a
    // trunk, shows 0 in all three.
    ASSERT_EQ(mac_add(mac_entry(A, 1, KEL_L2_TYPE_BLACKLIST, 20)), SYS_ERR_OK);
    learn(6, B);
    for (const std::string &line : lines_of_chip.at(GetParam().chip))
        EXPECT_THAT(proc("l2/mac-ucast"), HasSubstr(line));
    EXPECT_THAT(proc("l2/mac-ucast"), EndsWith("\n\nTotal Number Of Entries : 2\n"));

    // The first read gives an entry and the ones after it fail. A listing cut short must not end
    // in a total, which would make it look complete.
    fail("qon_l2_nextValidAddr_get", {.on_call = 2, .times = SIM_FOREVER});
    EXPECT_THAT(proc("l2/mac-ucast"), Not(HasSubstr("Total")));
}

} // namespace
