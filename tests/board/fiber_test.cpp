#include <tov/optical.h>

#include "plat/linux/board/fiber/board_fiber.h"
#include "sim/chip/port.h"
#include "tests/support/board.h"
#include "tests/support/port.h"
#include "tests/support/trunk.h"

namespace {

class Fiber : public Switch {
protected:
    static u32 status(tov_cmd_t cmd, u32 lport)
    {
        return ask(cmd, tov_board_ioctl_t{.fiber = {lport, ~0u}}).fiber.active;
    }
    static u32 present(u32 lport) { return status(TOV_BOARD_FIBER_DETECTSTATUS_GET, lport); }
    static u32 media(u32 lport) { return sim_port.media10g.at(chip_port(lport)); }
    static bool receives(u32 lport) { return sim_port.fiberRxEnable.at(chip_port(lport)); }
    static void signal(u32 lport, bool on) { sim_line_set(SIM_LINE_SFP_SIGNAL + lport - COMBO1, on); }

    static void plug(u32 lport, const sim_sfp_eeprom_t &eeprom)
    {
        sim_sfp_insert_eeprom(lport, &eeprom);
        advance(2s);
    }

    static void pull(u32 lport)
    {
        sim_sfp_remove(lport);
        advance(2s);
    }

    static void request(u32 lport, u32 mode, u32 media)
    {
        ask(TOV_PORT_10GMEDIA_SET, tov_port_ioctl_t{.media10g = {lport, {mode, media}}});
    }
};

TEST_F(Fiber, ModuleSetsItsMediaOnTheSecondTickAndTakesItAlongWhenItGoes)
{
    const std::pair<sim_sfp_kind_t, u32> modules[] = {
        {SIM_SFP_1G_SX, 2}, {SIM_SFP_10G_SR, 1}, {SIM_SFP_COPPER_3M, 6}, {SIM_SFP_COPPER_7M, 7}};

    for (auto [kind, expected] : modules) {
        sim_sfp_insert(TE1, kind);
        advance(1s);
        EXPECT_TRUE(status(TOV_BOARD_FIBER_OESTATUS_GET, TE1));
        EXPECT_FALSE(present(TE1));

        advance(1s);
        EXPECT_TRUE(present(TE1));
        EXPECT_FALSE(present(TE2));
        EXPECT_EQ(media(TE1), expected);

        pull(TE1);
        EXPECT_FALSE(present(TE1));
        EXPECT_FALSE(receives(TE1));
        EXPECT_EQ(media(TE1), BOARD_FIBER_MEDIA_10G);
    }
}

TEST_F(Fiber, PigtailIsACableUnlessItClaimsOnlyAnOpticalStandard)
{
    for (auto [compliance, metres, expected] : {std::array<u8, 3>{0x10, 3, 2}, {0x11, 4, 6}, {0x01, 5, 7}}) {
        sim_sfp_eeprom_t eeprom = {.a0 = {3, 0, 0x21, compliance}};

        eeprom.a0[12] = 99;
        eeprom.a0[18] = metres;
        plug(TE1, eeprom);
        EXPECT_EQ(media(TE1), expected);
        pull(TE1);
    }
}

TEST_F(Fiber, ContactThatBouncesChangesNothing)
{
    sim_sfp_insert(TE1, SIM_SFP_1G_SX);
    advance(1s);
    sim_sfp_remove(TE1);
    advance(3s);

    EXPECT_THAT(debug_log(), Not(HasSubstr("insert a module")));
    EXPECT_TRUE(receives(TE1));
}

TEST_F(Fiber, ForcedMediaOutlastsModulesUntilDetectionIsAskedFor)
{
    request(TE1, BOARD_FIBER_MODE_FORCE, BOARD_FIBER_MEDIA_DAC_50CM);
    plug(TE1, {});
    EXPECT_EQ(media(TE1), BOARD_FIBER_MEDIA_DAC_50CM);
    pull(TE1);
    EXPECT_EQ(media(TE1), BOARD_FIBER_MEDIA_DAC_50CM);

    plug(TE1, {});
    request(TE1, BOARD_FIBER_MODE_DETECT, 0);
    advance(1s);
    EXPECT_EQ(media(TE1), BOARD_FIBER_MEDIA_1G);
}

TEST_F(Fiber, ReceiverFollowsTheSignalAtOnce)
{
    for (bool on : {true, false, true}) {
        signal(TE2, on);
        advance(1s);
        EXPECT_EQ(receives(TE2), on);
        EXPECT_EQ(status(TOV_BOARD_FIBER_LOSSTATUS_GET, TE2), on);
    }
    EXPECT_EQ(status(TOV_BOARD_FIBER_LOSSTATUS_GET, 0), 0u);
}

TEST_F(Fiber, ComboPortFollowsItsLineOnlyWhileThePreferenceIsAutomatic)
{
    u32 &inChip = sim_port.comboMedia.at(chip_port(COMBO2));

    signal(COMBO2, true);
    advance(2s);
    EXPECT_EQ(inChip, QON_PORT_MEDIA_FIBER);

    port_set(TOV_PORT_COMBOMEDIAPREFER_SET, COMBO2, KEL_PORT_PREFER_FIBER);
    u32 preferred = inChip;
    signal(COMBO2, false);
    advance(3s);
    EXPECT_EQ(inChip, preferred);

    port_set(TOV_PORT_COMBOMEDIAPREFER_SET, COMBO2, KEL_PORT_PREFER_AUTO);
    inChip = QON_PORT_MEDIA_FIBER_AUTO;
    advance(2s);
    EXPECT_EQ(inChip, QON_PORT_MEDIA_COPPER);
}

TEST_F(Fiber, TransmitterFollowsThePortEnableOnALineAndInTheChip)
{
    for (u32 lport : {COMBO1, TE1}) {
        EXPECT_TRUE(sim_sfp_transmits_ret(lport));
        port_set(TOV_PORT_ENABLE_SET, lport, SYS_DISABLED);
        EXPECT_FALSE(sim_sfp_transmits_ret(lport));
        EXPECT_TRUE(sim_sfp_transmits_ret(lport + 1));
    }
    EXPECT_EQ(board_fiber_txDis_enable_set(0, SYS_ENABLED), SYS_ERR_PORT_ID);
}

TEST_F(Fiber, TransmitterOfAMemberFollowsItsTrunk)
{
    for (u32 lport : {COMBO1, TE1}) {
        static_trunk(0, {lport});
        for (u32 enable : {SYS_DISABLED, SYS_ENABLED}) {
            port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), enable);
            EXPECT_EQ(sim_sfp_transmits_ret(lport), enable) << "port " << lport;
        }
        static_trunk(0, {});
    }
}

TEST_F(Fiber, ItemsAreTheEepromsBytes)
{
    static constexpr u32 KEPT = 0xEEEEEEEE;
    sim_sfp_eeprom_t eeprom;

    // A byte of page A0h is its offset, one of A2h its offset plus 0x80. That also turns diagnostics on.
    for (u32 offset = 0; offset < 256; offset++) {
        eeprom.a0[offset] = u8(offset);
        eeprom.a2[offset] = u8(offset + 0x80);
    }
    auto read = [](u32 item) {
        tov_optical_ioctl_t argument = {COMBO1, item};
        std::ranges::fill(argument.data, KEPT);
        argument = ask(TOV_OPTICAL_DATA_GET, argument);
        return std::vector<u32>(argument.data, std::ranges::find(argument.data, KEPT));
    };

    EXPECT_THAT(read(1), testing::IsEmpty());
    plug(COMBO1, eeprom);

    const std::pair<u32, std::vector<u32>> items[] = {
        {1, {0x0C}},
        {2, {0x14151617, 0x18191A1B, 0x1C1D1E1F, 0x20212223}},
        {7, {0x03040506, 0x0708090A}},
        {11, {0x25262728}},
        {14, {0x3C3D}},
        {15, {0x5455, 0x5657, 0x5859}},
        {16, {0x5C}},
        {17, {0x5D}},
        {18, {0xE0E1}},
        {23, {0xD8D9DADB}},
        {29, {0x9495, 0x9697}},
        {35, {0xC8C9CACB, 0xC4C5C6C7, 0xC0C1C2C3, 0xBCBDBEBF, 0xB8B9BABB}},
        {38, {0xEE}},
        {40, {0xF4F5}},
    };
    for (auto &[item, words] : items)
        EXPECT_EQ(read(item), words) << "item " << item;

    EXPECT_EQ(command(TOV_OPTICAL_DATA_GET, tov_optical_ioctl_t{COMBO1, 0}), SYS_ERR_INPUT);
    EXPECT_EQ(command(TOV_OPTICAL_DATA_GET, tov_optical_ioctl_t{COMBO1, 41}), SYS_ERR_INPUT);
    EXPECT_EQ(command(TOV_OPTICAL_DATA_GET, tov_optical_ioctl_t{LOGIC_PORTS, 1}), SYS_ERR_PORT_ID);
}

TEST_F(Fiber, ProcFileDumpsThePagesThatAModuleHas)
{
    sim_sfp_insert(TE1, SIM_SFP_1G_SX);
    sim_sfp_insert(TE2, SIM_SFP_10G_SR);
    advance(2s);
    std::string text = proc("optical");

    EXPECT_THAT(text, testing::StartsWith("Port gi25: SFP is not present\nPort gi26: SFP is not present\n\nPort te1:\n"
                                          "00 : 0300070000000100  000000000d000000           ................\n"
                                          "10 : 0000000053494d55  4c41544544204f50           ....SIMULATED OP\n"));
    EXPECT_THAT(text, HasSubstr("Port te2 is with DDM:\n00 : "));
    EXPECT_EQ(occurrences(text, "\n70 : "), 3u);
}

// Every model has combo ports.
class FiberCombo : public SwitchOn {};

RUN_ON(FiberCombo, EVERY_BOARD);

// The monitor has read the automatic preference for the line that settles on copper, and is held before it writes the
// chip, when user space prefers fiber.
TEST_P(FiberCombo, PreferenceGivenWhileTheLineSettlesIsWhatTheChipShows)
{
    const u32 &inChip = sim_port.comboMedia.at(chip_port(COMBO1));
    auto signal = [](bool on) { sim_line_set(SIM_LINE_SFP_SIGNAL, on); };

    signal(true);
    advance(2s);
    ASSERT_EQ(inChip, QON_PORT_MEDIA_FIBER);

    signal(false);
    advance(1s);
    const u32 reads = calls("qon_port_phyComboPortMedia_get");
    fail("qon_port_phyComboPortMedia_get", {.code = QON_ERR_OK, .hold_ms = 1000});
    advance(1s);
    ASSERT_EQ(calls("qon_port_phyComboPortMedia_get"), reads + 1);
    ASSERT_EQ(inChip, QON_PORT_MEDIA_FIBER);

    port_set(TOV_PORT_COMBOMEDIAPREFER_SET, COMBO1, KEL_PORT_PREFER_FIBER);
    advance(2s);
    EXPECT_EQ(inChip, QON_PORT_MEDIA_FIBER);
    EXPECT_EQ(port_get(TOV_PORT_COMBOMEDIAPREFER_GET, COMBO1), KEL_PORT_PREFER_FIBER);
}

// The monitor looks at the preference once a second. Whatever came between its looks, a preference given as automatic
// puts the chip on the line's media; a change of the line that was settling meanwhile still counts.
TEST_P(FiberCombo, BackToAutomaticTheChipFollowsTheLine)
{
    static auto inChip = [] { return sim_port.comboMedia.at(chip_port(COMBO1)); };
    static auto prefer = [](u32 prefer) { port_set(TOV_PORT_COMBOMEDIAPREFER_SET, COMBO1, prefer); };
    static auto line = [](bool onFiber) { sim_line_set(SIM_LINE_SFP_SIGNAL, onFiber); };
    const struct {
        const char *how;
        void (*steps)();
        u32 expected;
    } cases[] = {
        {"fiber, and automatic within the second",
         [] {
             prefer(KEL_PORT_PREFER_FIBER);
             prefer(KEL_PORT_PREFER_AUTO);
         },
         QON_PORT_MEDIA_COPPER},
        {"automatic while the line settles on fiber",
         [] {
             prefer(KEL_PORT_PREFER_COPPER);
             advance(2s);
             line(true);
             advance(1s);
             prefer(KEL_PORT_PREFER_AUTO);
         },
         QON_PORT_MEDIA_FIBER},
        {"automatic, and the line moves to fiber before the monitor has applied it",
         [] {
             prefer(KEL_PORT_PREFER_COPPER);
             advance(2s);
             prefer(KEL_PORT_PREFER_AUTO);
             advance(1s);
             line(true);
         },
         QON_PORT_MEDIA_FIBER},
        {"automatic asked again after the monitor's chip write was refused",
         [] {
             prefer(KEL_PORT_PREFER_FIBER);
             advance(2s);
             fail("qon_port_phyComboPortMedia_set", {.code = QON_ERR_TIMEOUT});
             prefer(KEL_PORT_PREFER_AUTO);
             advance(3s);
             EXPECT_EQ(inChip(), QON_PORT_MEDIA_FIBER);
             prefer(KEL_PORT_PREFER_AUTO);
         },
         QON_PORT_MEDIA_COPPER},
    };

    for (const auto &[how, steps, expected] : cases) {
        SCOPED_TRACE(how);
        // Automatic on a copper line, and the monitor has seen it.
        prefer(KEL_PORT_PREFER_COPPER);
        line(false);
        advance(2s);
        prefer(KEL_PORT_PREFER_AUTO);
        advance(3s);
        ASSERT_EQ(inChip(), QON_PORT_MEDIA_COPPER);

        steps();
        advance(3s);
        EXPECT_EQ(inChip(), expected);
        EXPECT_EQ(port_get(TOV_PORT_COMBOMEDIAPREFER_GET, COMBO1), KEL_PORT_PREFER_AUTO);
    }
}

// A trunk member's combo media goes by its trunk: automatic given to it is refused, as copper and fiber are, and kept
// nowhere, so that its chip port neither follows its line while it is a member nor once it has left by any way.
TEST_P(FiberCombo, AutomaticGivenToATrunkMemberIsRefusedAndKeptNowhere)
{
    const u32 &inChip = sim_port.comboMedia.at(chip_port(COMBO1));
    sim_line_set(SIM_LINE_SFP_SIGNAL, true);

    for (const auto &[way, form, leave] : TRUNK_LEAVES) {
        SCOPED_TRACE(way);
        for (u32 lport : {COMBO1, COMBO2})
            port_set(TOV_PORT_COMBOMEDIAPREFER_SET, lport, KEL_PORT_PREFER_COPPER);
        form(0, {COMBO1, COMBO2});
        port_set(TOV_PORT_COMBOMEDIAPREFER_SET, trunk(0), KEL_PORT_PREFER_COPPER);

        EXPECT_EQ(command(TOV_PORT_COMBOMEDIAPREFER_SET, tov_port_ioctl_t{.port = {COMBO1, KEL_PORT_PREFER_AUTO}}),
                  SYS_ERR_TRUNK_MEMBER_SKIP);
        advance(3s);
        EXPECT_EQ(inChip, QON_PORT_MEDIA_COPPER) << "while a member";

        leave(0, {COMBO1, COMBO2});
        advance(3s);
        EXPECT_EQ(inChip, QON_PORT_MEDIA_COPPER) << "once it has left";
        EXPECT_EQ(port_get(TOV_PORT_COMBOMEDIAPREFER_GET, COMBO1), KEL_PORT_PREFER_COPPER);
        TRUNK_LEAVES[form == static_trunk ? 1 : 3].leave(0, {COMBO1, COMBO2});
    }
}

// A member's combo media goes by its trunk's preference once the trunk has been given one, automatic as much as copper
// or fiber, and by its own again once it has left by any way: a port by itself on automatic follows its line, one in
// a trunk on copper does not, and the other way round.
TEST_P(FiberCombo, MemberFollowsItsLineAsItsTrunkPrefersAndAsItselfOnceItHasLeft)
{
    const u32 &inChip = sim_port.comboMedia.at(chip_port(COMBO1));
    const struct {
        u32 own, trunk;
        u32 member, left; // on a fiber line
    } cases[] = {
        {KEL_PORT_PREFER_AUTO, KEL_PORT_PREFER_COPPER, QON_PORT_MEDIA_COPPER, QON_PORT_MEDIA_FIBER},
        {KEL_PORT_PREFER_COPPER, KEL_PORT_PREFER_AUTO, QON_PORT_MEDIA_FIBER, QON_PORT_MEDIA_COPPER},
    };

    for (const auto &[own, given, member, left] : cases) {
        const u32 id = &own - &cases[0].own;
        for (const auto &[way, form, leave] : TRUNK_LEAVES) {
            SCOPED_TRACE(testing::Message() << "own " << own << ", " << way);
            sim_line_set(SIM_LINE_SFP_SIGNAL, false);
            for (u32 lport : {COMBO1, COMBO2})
                port_set(TOV_PORT_COMBOMEDIAPREFER_SET, lport, own);
            advance(3s);
            ASSERT_EQ(inChip, QON_PORT_MEDIA_COPPER);

            // The second way on forms the trunk that has been given its preference.
            form(id, {COMBO1, COMBO2});
            port_set(TOV_PORT_COMBOMEDIAPREFER_SET, trunk(id), given);
            sim_line_set(SIM_LINE_SFP_SIGNAL, true);
            advance(3s);
            EXPECT_EQ(inChip, member) << "while a member";

            leave(id, {COMBO1, COMBO2});
            advance(3s);
            EXPECT_EQ(inChip, left) << "once it has left";
            EXPECT_EQ(port_get(TOV_PORT_COMBOMEDIAPREFER_GET, COMBO1), own);
            TRUNK_LEAVES[form == static_trunk ? 1 : 3].leave(id, {COMBO1, COMBO2});
        }
    }
}

// A port by itself on automatic follows its line once it has left, also where the chip refused it its own media at the
// leave: neither a setting given to it nor a later trunk change gives it the media that it had before it joined, and it
// leaves again with its line's.
TEST_P(FiberCombo, PortOnAutomaticFollowsItsLinePastAMediaRefusedAtItsLeave)
{
    const u32 &inChip = sim_port.comboMedia.at(chip_port(COMBO1));
    sim_line_set(SIM_LINE_SFP_SIGNAL, false);
    for (u32 lport : {COMBO1, COMBO2})
        port_set(TOV_PORT_COMBOMEDIAPREFER_SET, lport, KEL_PORT_PREFER_AUTO);
    advance(3s);
    ASSERT_EQ(inChip, QON_PORT_MEDIA_COPPER);

    static_trunk(0, {COMBO1, COMBO2});
    port_set(TOV_PORT_COMBOMEDIAPREFER_SET, trunk(0), KEL_PORT_PREFER_COPPER);
    sim_line_set(SIM_LINE_SFP_SIGNAL, true);
    advance(3s);
    const u32 before = calls("qon_port_phyComboPortMedia_set");
    fail("qon_port_phyComboPortMedia_set", {.code = QON_ERR_TIMEOUT});
    static_trunk(0, {COMBO2});
    ASSERT_GT(calls("qon_port_phyComboPortMedia_set"), before) << "refused at the leave";
    advance(3s);
    EXPECT_EQ(inChip, QON_PORT_MEDIA_FIBER) << "once it has left";

    ask(TOV_PORT_FORCEMODEABILITY_SET,
        tov_port_ioctl_t{.forced = {COMBO1, 0, {KEL_PORT_SPEED_100M, KEL_PORT_DUPLEX_FULL}, SYS_DISABLED}});
    EXPECT_EQ(inChip, QON_PORT_MEDIA_FIBER) << "after a speed given to it";
    static_trunk(1, {1});
    advance(3s);
    EXPECT_EQ(inChip, QON_PORT_MEDIA_FIBER) << "after another trunk's change";

    static_trunk(0, {COMBO1, COMBO2});
    EXPECT_EQ(inChip, QON_PORT_MEDIA_COPPER) << "a member again";
    static_trunk(0, {COMBO2});
    advance(3s);
    EXPECT_EQ(inChip, QON_PORT_MEDIA_FIBER) << "left again";
    static_trunk(1, {});
    static_trunk(0, {});
}

// A refused chip call stops the chip side's start before the port driver starts. The board goes on, and so does the
// combo port's media, for which the port driver's preference reads automatic.
class FiberComboWithoutPorts : public SwitchOn {
    void prepare() override { fail("qon_vlan_port_set", {.code = QON_ERR_TIMEOUT, .times = SIM_FOREVER}); }
};

RUN_ON(FiberComboWithoutPorts, EVERY_BOARD);

TEST_P(FiberComboWithoutPorts, ComboPortFollowsItsLine)
{
    const u32 &inChip = sim_port.comboMedia.at(chip_port(COMBO1));
    ASSERT_NE(command(TOV_PORT_LINKSTATUS_GET, tov_port_ioctl_t{}), SYS_ERR_OK);

    for (bool onFiber : {true, false}) {
        sim_line_set(SIM_LINE_SFP_SIGNAL, onFiber);
        advance(3s);
        EXPECT_EQ(inChip, onFiber ? QON_PORT_MEDIA_FIBER : QON_PORT_MEDIA_COPPER);
    }
}

class SparseFiber : public Fiber {
    void prepare() override
    {
        sim_conf.detect[0].mediaSource = 0;
        sim_conf.detect[2].hasLos = false;
        sim_conf.detect[2].los = nullptr;
        sim_conf.detect[3].presenceSource = 3;
        sim_conf.optical[2].a2 = nullptr;
    }
};

TEST_F(SparseFiber, OnlyTheLinesAndPagesThatARowHasAreUsed)
{
    signal(COMBO1, true);
    sim_sfp_insert(TE2, SIM_SFP_1G_SX);
    plug(TE1, {});

    EXPECT_EQ(media(TE1), BOARD_FIBER_MEDIA_1G);
    EXPECT_FALSE(present(TE2));
    EXPECT_NE(sim_port.comboMedia.at(chip_port(COMBO1)), QON_PORT_MEDIA_FIBER);
    EXPECT_EQ(command(TOV_OPTICAL_DATA_GET, tov_optical_ioctl_t{TE1, KEL_OPTICAL_TEMPERATURE}), SYS_ERR_FAILED);
}

} // namespace
