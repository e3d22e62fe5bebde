/*
 * Puts known values into the simulated chip's counters and checks what the driver's counter
 * commands make of them, for single ports, trunks and the whole switch. Some families have packet
 * counters that go round at 2^32; for these the driver keeps the number of wraps, updated by a
 * thread every 30 seconds and by the getters themselves. Tests therefore alternate between setting
 * a count and advancing the time, since a wrap shows only as a fall between two reads. Other tests
 * make chip calls fail, clear counters, or start the driver without its thread or on an unknown
 * chip.
 */
#include "tests/support/mib.h"

#include "plat/kel/mib/kel_mib_private.h"
#include "siblings/qoncore/ioal.h"
#include "tests/support/trunk.h"

namespace {

// The shift has to be done in 64 bits, as a plain 1 moved by 32 places would not fit an int.
constexpr u64 WRAP = u64{1} << 32;
constexpr tov_cmd_t IN_UCAST = TOV_MIB_IFHCINUCASTPKTS_GET;

class Mib : public SwitchOn {
protected:
    // Different for each port and type, and large enough that sums carry into the high word.
    static u64 sample(u32 chipPort, u32 type) { return 0xC0000000 + chipPort * 0x100000 + type * type * 7 + type; }

    // Fills every type, not just those under test, so a command that reads the wrong counter
    // returns a wrong sum instead of 0.
    static void fill(u32 chipPort)
    {
        for (u32 type = 0; type < QON_STAT_PORT_TYPE_END; type++)
            set_count(chipPort, type, sample(chipPort, type));
    }

    // Two samples already add up to more than 0x180000000, so the total needs its 64 bits.
    static u64 sum(u32 chipPort, const std::vector<u32> &types)
    {
        u64 total = 0;
        for (u32 type : types)
            total += sample(chipPort, type);
        return total;
    }

    bool is(const char *family) const { return std::string(board().chip).starts_with(family); }
};

RUN_ON(Mib, EACH_FAMILY);

TEST_P(Mib, EachCommandAddsItsChipCountersForAPortAndOverATrunk)
{
    // Used as a number: on X3 it is 1 and moves the packet counters to the next type, so command
    // 108 reads type 3 there and type 2 elsewhere.
    const u32 native = is("X3");
    // Each row pairs a command index with the chip types that it adds; 83, for example, is 0xC
    // plus 0xE. An empty list means that the command succeeds and returns 0.
    const std::pair<u32, std::vector<u32>> cases[] = {
        {65, {0x1A}},
        {66, {0}},
        {67, {0x30, 0x33, 0x36, 0x39, 0x3C, 0x3F, 0x26, 0x23, 0x2B, 0x28}},
        {68, {6}},
        {69, {4}},
        {70, {0x1F}},
        {71, {0x22}},
        {72, {0x25}},
        {73, {0x28}},
        {74, {0x2B}},
        {75, {0x2E}},
        {76, {0x30}},
        {77, {0x33}},
        {78, {0x36}},
        {79, {0x39}},
        {80, {0x3C}},
        {81, {0x3F}},
        {82, {0xA}},
        {83, {0xC, 0xE}},
        {84, {8}},
        {85, {0x1A}},
        {86, {0x7D}},
        {87, {}},
        {88, {}},
        {90, {0x1F}},
        {91, {0x11}},
        {92, {0x12}},
        {93, {0x13}},
        {94, {0x14}},
        {95, {0x15}},
        {96, {0x16}},
        {97, {}},
        {99, {0}},
        {100, {2}},
        {101, {4, 6}},
        {102, {6}},
        {103, {4}},
        {104, {}},
        {105, {0xC}},
        {106, {0xE}},
        {107, {1}},
        {111, {9}},
        {115, {0x17}},
        {116, {0x19}},
        {117, {0x18}},
        {118, {0x10}},
        {108, {2 + native}},
        {109, {4 + native}},
        {110, {6 + native}},
        {112, {0xA + native}},
        {113, {0xC + native}},
        {114, {0xE + native}},
    };
    lacp_trunk(7, {3, 27});
    // Port 4 is filled but belongs to no trunk, so counting it by mistake would spoil the sum.
    for (u32 lport : {3, 4, 27})
        fill(chip_port(lport));

    for (auto &[index, types] : cases) {
        SCOPED_TRACE(index);
        tov_cmd_t cmd = tov_cmd(TOV_GROUP_MIB, index);
        EXPECT_EQ(counter(cmd, 3), sum(chip_port(3), types));
        EXPECT_EQ(counter(cmd, trunk(7)), sum(chip_port(3), types) + sum(chip_port(27), types));
        // A trunk without members is valid and counts 0, while the first number past the logical
        // ports is an error.
        EXPECT_EQ(counter(cmd, trunk(0)), 0);
        EXPECT_EQ(command(cmd, tov_mib_ioctl_t{LOGIC_PORTS}), SYS_ERR_PORT_ID);
    }
}

TEST_P(Mib, SwitchCountersIgnoreThePort)
{
    // Above 32 bits, to show that the value comes through whole.
    const u64 discards = WRAP + 5;
    sim_stat_global_set(0, &discards);
    fill(cpu_port());

    // LOGIC_PORTS is the number that the port commands refuse. It is accepted here because the
    // port is not looked at.
    EXPECT_EQ(counter(TOV_MIB_DOT1DTPLEARNEDENTRYDISCARDS_GET, LOGIC_PORTS), discards);
    EXPECT_EQ(counter(TOV_MIB_CPUSTATSPKTS_GET, LOGIC_PORTS),
              sum(cpu_port(), {0x31, 0x34, 0x37, 0x3A, 0x3D, 0x40, 0x27, 0x24, 0x2B, 0x28}));
}

TEST_P(Mib, FrameTooLongsStopsAtZero)
{
    set_count(chip_port(1), 0x26, 10);
    set_count(chip_port(1), 0x2B, 5);
    // The counter at 0x42 is taken off the sum of the other two: 10 + 5 - 4 is 11, 15 leaves 0,
    // and 2^32 must also give 0 instead of running below zero.
    for (auto [allowed, expected] : {std::pair<u64, u64>{4, 11}, {15, 0}, {WRAP, 0}}) {
        set_count(chip_port(1), 0x42, allowed);
        EXPECT_EQ(counter(TOV_MIB_DOT3STATSFRAMETOOLONGS_GET, 1), expected);
    }
}

TEST_P(Mib, ChipFailureEndsAReadButAMissingPortCountsNothing)
{
    static_trunk(0, {1, 2});
    set_count(chip_port(1), QON_STAT_IN_OCTETS, 100);
    settle();

    // The second read is the one for the second member. An ordinary error discards the 100 already
    // read from the first, whereas SYS_ERR_INPUT gives way to a plain 100 when the chip merely
    // does not know the port.
    fail("qon_stat_port_get", {.on_call = 2, .code = QON_ERR_INPUT});
    EXPECT_EQ(command(TOV_MIB_IFINOCTETS_GET, tov_mib_ioctl_t{trunk(0)}), SYS_ERR_INPUT);
    fail("qon_stat_port_get", {.on_call = 2, .code = QON_ERR_PORT_ID});
    EXPECT_EQ(counter(TOV_MIB_IFINOCTETS_GET, trunk(0)), 100);
}

TEST_P(Mib, DebugCountersReadTheFamilysRegisters)
{
    // Each register holds its own address in the low half, so the answer tells which one was read.
    // The 0xABCD in the upper half must not appear, as the command returns 16 bits.
    for (u32 address = 0x3E00; address <= 0x6A98; address += 4)
        ioal_mem32_write(0, address, 0xABCD0000 | address);
    const struct {
        u32 index, vardo, selko;
    } cases[] = {{0, 0x6A00, 0x3E00}, {8, 0x6A84, 0x3E80}, {9, 0x6A04, 0},
                 {38, 0x6A98, 0},     {39, 0, 0x3E04},     {74, 0, 0x3EB0}};

    // The value goes in as 2^32, so even an answer of 0 has to be written in full. Zero is
    // expected where a family has no register for the index, which on X3 is the case for all of
    // these.
    for (auto [index, vardo, selko] : cases)
        EXPECT_EQ(ask(TOV_MIB_DEBUG_GLOBALCNTR_GET, tov_mib_ioctl_t{.debugIndex = index, .value = WRAP}).value,
                  is("X1")   ? vardo
                  : is("X2") ? selko
                             : 0)
            << index;
    EXPECT_EQ(command(TOV_MIB_DEBUG_GLOBALCNTR_GET, tov_mib_ioctl_t{.debugIndex = 75}), SYS_ERR_OUT_OF_RANGE);
}

class MibWrap : public SwitchOn {
protected:
    // Takes the received unicast count once round, with nobody but the thread looking.
    static void wrap_to(u32 lport, u64 count)
    {
        // The thread has to see the high value first: from 2^32 - 1 to 2^32 + count the low 32
        // bits fall, and that fall is the wrap.
        for (u64 step : {WRAP - 1, WRAP + count}) {
            set_count(chip_port(lport), QON_STAT_IN_UCAST, step);
            advance(30s);
        }
    }
};

RUN_ON(MibWrap, std::vector<Board>{{"X1A", SIM_BOARD_REFERENCE}, {"X2A"}});

TEST_P(MibWrap, EachPacketCounterKeepsItsOwnWrapsWithOrWithoutAPass)
{
    static_trunk(0, {26, 27});
    for (auto [index, type] : {std::pair{108, 2}, {109, 4}, {110, 6}, {112, 0xA}, {113, 0xC}, {114, 0xE}}) {
        SCOPED_TRACE(index);
        tov_cmd_t cmd = tov_cmd(TOV_GROUP_MIB, index);
        // One wrap at WRAP + 9, none when the same count is seen again, and then up to just before
        // the second.
        for (u64 count : {WRAP - 1, WRAP + 9, WRAP + 9, 2 * WRAP - 1}) {
            set_count(chip_port(27), type, count);
            advance(30s);
        }
        // This wrap is read before a pass has seen it, so the getter must notice it. The pass that
        // follows must not count it a second time.
        set_count(chip_port(27), type, 2 * WRAP + 3);
        EXPECT_EQ(counter(cmd, trunk(0)), 2 * WRAP + 3);
        advance(30s);
        EXPECT_EQ(counter(cmd, 27), 2 * WRAP + 3);
    }
}

TEST_P(MibWrap, TrunkFollowsItsMembersThroughLeavingAndClearing)
{
    static_trunk(0, {1, 2, 3});
    for (u32 lport : {1, 2, 3})
        wrap_to(lport, lport);
    // Three members with one wrap each and counts of 1, 2 and 3 give 3 * 2^32 + 6.
    EXPECT_EQ(counter(IN_UCAST, trunk(0)), 3 * WRAP + 6);

    static_trunk(0, {1, 2});
    ask(TOV_MIB_CNTR_CLR, tov_mib_ioctl_t{1});
    // A pass after the clear finds a lower count than before and must not take it for a wrap.
    advance(30s);
    EXPECT_EQ(counter(IN_UCAST, trunk(0)), WRAP + 2);

    // Clearing a trunk clears its present members. Port 3 left earlier and keeps its wrap and its
    // count of 3.
    ask(TOV_MIB_CNTR_CLR, tov_mib_ioctl_t{trunk(0)});
    advance(30s);
    EXPECT_EQ(counter(IN_UCAST, 2), 0);
    EXPECT_EQ(counter(IN_UCAST, 3), WRAP + 3);
}

TEST_P(MibWrap, FailedClearKeepsTheWraps)
{
    wrap_to(1, 5);

    // The wraps may be forgotten only once the chip has reset its counters; otherwise 2^32 + 5
    // would turn into 5.
    fail("qon_stat_port_reset", {.code = QON_ERR_INPUT});
    EXPECT_EQ(command(TOV_MIB_CNTR_CLR, tov_mib_ioctl_t{1}), SYS_ERR_INPUT);
    EXPECT_EQ(command(TOV_MIB_CNTR_CLR, tov_mib_ioctl_t{LOGIC_PORTS}), SYS_ERR_PORT_ID);
    EXPECT_EQ(counter(IN_UCAST, 1), WRAP + 5);
}

TEST_P(MibWrap, PassReadsSixCountersAPortEvery30SecondsAndOutlivesAFailure)
{
    static_trunk(0, {1, 2});
    settle();
    const u32 before = calls("qon_stat_port_get");

    fail("qon_stat_port_get");
    // One pass falls into these 59 seconds and gives up at its first read. The next, two seconds
    // later, must run in full, with six reads for each front port whether or not it is in a trunk.
    advance(59s);
    EXPECT_EQ(calls("qon_stat_port_get") - before, 1);
    advance(2s);
    EXPECT_EQ(calls("qon_stat_port_get") - before, 1 + 6 * SIM_FRONT_PORTS);
}

class MibVardo : public Switch {
protected:
    static constexpr u32 CONTROL = 0x3108;

    Board board() const override { return {"X1A", SIM_BOARD_REFERENCE}; }
    // Runs before the driver starts, so that the test can see which bits the start adds to those
    // already there.
    void prepare() override { ioal_mem32_write(0, CONTROL, 0x80000010); }

    static u32 control()
    {
        u32 value = 0;
        ioal_mem32_read(0, CONTROL, &value);
        return value;
    }
};

TEST_F(MibVardo, StartAndDebugClearSetOnlyTheirBits)
{
    // The start sets bits 0 and 1 and keeps the rest: 0x80000010 becomes 0x80000013. The debug
    // clear below sets bit 1 alone, turning 0x10 into 0x12.
    EXPECT_EQ(control(), 0x80000013);

    ioal_mem32_write(0, CONTROL, 0x10);
    EXPECT_EQ(kel_vardo_mib_cntrDebug_clr(), SYS_ERR_OK);
    EXPECT_EQ(control(), 0x12);
}

class MibStart : public Switch {
protected:
    void SetUp() override { power_on(); }
};

TEST_F(MibStart, WithoutItsThreadItLogsAndTheGettersStillCountWraps)
{
    // The start stops at an earlier feature's thread, before it reaches the counters.
    fail("osapi_thread_create_track");
    ASSERT_GE(load(), 0);
    // Throws away the messages of the failed start, so the text found later comes from
    // kel_mib_init.
    debug_log();

    fail("osapi_thread_create_track");
    EXPECT_EQ(kel_mib_init(), SYS_ERR_OK);
    EXPECT_THAT(debug_log(), HasSubstr("SYS_ERR_NORET"));
    // No thread runs here, so two reads in a row have to find the wrap between them.
    for (u64 count : {WRAP - 1, WRAP + 5}) {
        u64 value = 0;
        set_count(chip_port(1), QON_STAT_IN_UCAST, count);
        EXPECT_EQ(kel_mib_ifHCInUcastPkts_get(1, &value), SYS_ERR_OK);
        EXPECT_EQ(value, count);
    }
}

TEST_F(MibStart, UnknownChipIsNotSupported)
{
    u64 value;
    sim_board.chip.chipId = 0;
    load();

    EXPECT_EQ(kel_mib_init(), SYS_ERR_CHIP_NOT_SUPPORTED);
    // With the start refused, the getters answer with the same error and do not report a value.
    EXPECT_EQ(kel_mib_debug_globalCntr_get(0, &value), SYS_ERR_CHIP_NOT_SUPPORTED);
    EXPECT_EQ(kel_mib_ifHCInUcastPkts_get(0, &value), SYS_ERR_CHIP_NOT_SUPPORTED);
}

} // namespace
