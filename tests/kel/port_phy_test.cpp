// PHY settings, and what network management is told of them.
#include <atomic>
#include <thread>

#include "plat/kel/port/kel_port.h"
#include "sim/board/sfp.h"
#include "sim/chip/port.h"
#include "tests/support/port.h"
#include "tests/support/trunk.h"

namespace {

constexpr u32 COMBO = 24, FIBER = 26;
constexpr kel_port_speedDuplex_t HALF_10{KEL_PORT_SPEED_10M, KEL_PORT_DUPLEX_HALF};
constexpr kel_port_speedDuplex_t HALF_100{KEL_PORT_SPEED_100M, KEL_PORT_DUPLEX_HALF};
constexpr kel_port_speedDuplex_t FULL_100{KEL_PORT_SPEED_100M, KEL_PORT_DUPLEX_FULL};
constexpr kel_port_speedDuplex_t FULL_1000{KEL_PORT_SPEED_1000M, KEL_PORT_DUPLEX_FULL};

class PortPhy : public Switch {
protected:
    static void force(u32 lport, kel_port_speedDuplex_t mode, u32 flowCtrl = SYS_DISABLED)
    {
        ask(TOV_PORT_FORCEMODEABILITY_SET, tov_port_ioctl_t{.forced = {lport, 0, mode, flowCtrl}});
    }

    static kel_port_speedDuplex_t speed(u32 lport)
    {
        return ask(TOV_PORT_SPEEDDUPLEX_GET, tov_port_ioctl_t{.speed = {lport}}).speed.mode;
    }

    static u32 ability(u32 lport) { return sim_port.ability.at(chip_port(lport)); }
    static sim_forced_mode_t forced(u32 lport) { return sim_port.forced.at(chip_port(lport)); }

    using Mau = std::tuple<int, int, int>; // status, advertised, type

    static Mau mau(u32 lport)
    {
        u8 status = 0xFF;
        u16 advertised = 0xFFFF, type = 0xFFFF;

        EXPECT_EQ(kel_port_macPhyInfo_get(lport, &status, &advertised, &type), SYS_ERR_OK);
        return {status, advertised, type};
    }
};

TEST_F(PortPhy, SwitchesReachEveryMemberThroughTheTrunkOnly)
{
    const struct {
        sys_err_t (*set)(u32, u32);
        sim_port_t::setting<u32> *chip;
        bool memberItself; // the board's receiver control belongs to the cage of one chip port
    } switches[] = {
        {kel_port_rxEnable_set, &sim_port.rxEnable, false},
        {kel_port_txEnable_set, &sim_port.txEnable, false},
        {kel_port_fiberRxEnable_set, &sim_port.fiberRxEnable, true},
        {kel_port_backpressureEnable_set, &sim_port.backpressure, false},
        {kel_port_autoNegoEnable_set, &sim_port.autoNego, false},
    };

    static_trunk(0, {1, 3});
    for (auto [set, chip, memberItself] : switches) {
        u32 before = chip->at(chip_port(1));

        EXPECT_EQ(set(1, !before), memberItself ? SYS_ERR_OK : SYS_ERR_TRUNK_MEMBER_SKIP);
        EXPECT_EQ(chip->at(chip_port(1)) != before, memberItself);
        EXPECT_EQ(chip->at(chip_port(3)), before);
        EXPECT_EQ(set(trunk(0), !before), SYS_ERR_OK);
        for (u32 lport : {1, 2, 3})
            EXPECT_EQ(chip->at(chip_port(lport)) != before, lport != 2) << lport;
    }
    EXPECT_EQ(port_get(TOV_PORT_BACKPRESSUREENABLE_GET, trunk(0)), SYS_ENABLED);
    EXPECT_EQ(command(TOV_PORT_AUTONEGOENABLE_GET, tov_port_ioctl_t{.port = {trunk(1)}}), SYS_ERR_TRUNK_EMPTY);
}

class PortPhyMember : public PortPhy, public testing::WithParamInterface<Board> {
protected:
    Board board() const override { return GetParam(); }

    // Negotiation, abilities, backpressure, forced mode, receive and transmit, the fiber side of a combo port.
    using Phy = std::tuple<u32, u32, u32, sim_forced_mode_t, u32, u32, u32>;

    static Phy phy(u32 lport)
    {
        const u32 port = chip_port(lport);
        return {sim_port.autoNego.at(port),  sim_port.ability.at(port),  sim_port.backpressure.at(port),
                sim_port.forced.at(port),    sim_port.rxEnable.at(port), sim_port.txEnable.at(port),
                sim_port.fiberMedia.at(port)};
    }
};

RUN_ON(PortPhyMember, std::vector<Board>{{"X1B", SIM_BOARD_REFERENCE}, {"X2A"}, {"X3B"}});

// A member is set through its trunk alone. What is given to it is refused, as its media is, and kept nowhere: its chip
// port holds what the port was given before it joined while it is a member, once it has left by any way, and after a
// media change there, which gives the port back the flow control that it had; nor does it leave with automatic flow
// control that it was refused.
TEST_P(PortPhyMember, SettingsGivenToAMemberAreRefusedAndItLeavesWithItsOwn)
{
    constexpr u32 TE1 = FIBER, TE2 = FIBER + 1;
    const struct {
        const char *setting;
        tov_cmd_t cmd;
        tov_port_ioctl_t argument;
    } requests[] = {
        {"negotiation", TOV_PORT_AUTONEGOENABLE_SET, {.port = {TE1, SYS_ENABLED}}},
        {"speed and duplex", TOV_PORT_FORCEMODEABILITY_SET, {.forced = {TE1, 0, HALF_100, SYS_DISABLED}}},
        {"backpressure", TOV_PORT_BACKPRESSUREENABLE_SET, {.port = {TE1, SYS_DISABLED}}},
        {"flow control", TOV_PORT_FLOWCTRL_SET, {.port = {TE1, SYS_DISABLED}}},
        {"no automatic flow control", TOV_PORT_FLOWCTRLAUTO_SET, {.port = {TE1, SYS_DISABLED}}},
        {"automatic flow control", TOV_PORT_FLOWCTRLAUTO_SET, {.port = {TE1, SYS_ENABLED}}},
    };

    for (const auto &[way, form, leave] : TRUNK_LEAVES) {
        SCOPED_TRACE(way);
        port_set(TOV_PORT_AUTONEGOENABLE_SET, TE1, SYS_DISABLED);
        force(TE1, FULL_1000);
        port_set(TOV_PORT_BACKPRESSUREENABLE_SET, TE1, SYS_ENABLED);
        port_set(TOV_PORT_FLOWCTRL_SET, TE1, SYS_ENABLED);
        const Phy own = phy(TE1);

        form(0, {TE1, TE2});
        for (auto [setting, cmd, argument] : requests)
            EXPECT_EQ(command(cmd, argument), SYS_ERR_TRUNK_MEMBER_SKIP) << setting;
        EXPECT_EQ(phy(TE1), own);
        EXPECT_EQ(port_get(TOV_PORT_FLOWCTRLAUTO_GET, TE1), SYS_DISABLED);

        leave(0, {TE1, TE2});
        EXPECT_EQ(phy(TE1), own);
        EXPECT_EQ(port_get(TOV_PORT_FLOWCTRLAUTO_GET, TE1), SYS_DISABLED);
        for (u32 media : {BOARD_FIBER_MEDIA_1G, BOARD_FIBER_MEDIA_10G}) {
            ask(TOV_PORT_10GMEDIA_SET, tov_port_ioctl_t{.media10g = {TE1, {BOARD_FIBER_MODE_FORCE, media}}});
            EXPECT_EQ(phy(TE1), own) << "media " << media;
        }
    }
}

// A leave whose write of the port's own settings the chip refuses, at any of its calls, keeps them for the next trunk
// change, which gives them. A combo port links on fiber.
TEST_P(PortPhyMember, OwnSettingsThatTheChipRefusedAtALeaveComeWithTheNextTrunkChange)
{
    constexpr u32 OTHER = 2;
    const struct {
        const char *refused;
        u32 lport;
    } cases[] = {
        {"qon_port_backpressureEnable_set", FIBER},
        {"qon_port_rxEnable_set", FIBER},
        {"qon_port_txEnable_set", FIBER},
        {"qon_port_phyComboPortFiberMedia_set", COMBO},
    };

    for (auto [refused, mover] : cases) {
        SCOPED_TRACE(refused);
        const u32 stayer = mover + 1;
        port_set(TOV_PORT_COMBOMEDIAPREFER_SET, mover, KEL_PORT_PREFER_FIBER);
        for (const auto &[way, form, leave] : TRUNK_LEAVES) {
            SCOPED_TRACE(way);
            port_set(TOV_PORT_AUTONEGOENABLE_SET, mover, SYS_DISABLED);
            force(mover, FULL_1000);
            port_set(TOV_PORT_BACKPRESSUREENABLE_SET, mover, SYS_ENABLED);
            const Phy own = phy(mover);

            form(0, {mover, stayer});
            port_set(TOV_PORT_BACKPRESSUREENABLE_SET, trunk(0), SYS_DISABLED);
            force(trunk(0), HALF_100);
            port_set(TOV_PORT_RXENABLE_SET, trunk(0), SYS_DISABLED);
            EXPECT_EQ(kel_port_txEnable_set(trunk(0), SYS_DISABLED), SYS_ERR_OK);
            fail(refused, {.code = QON_ERR_TIMEOUT});
            leave(0, {mover, stayer});
            EXPECT_NE(phy(mover), own);

            static_trunk(1, {OTHER});
            EXPECT_EQ(phy(mover), own);
            static_trunk(1, {});
            TRUNK_LEAVES[form == static_trunk ? 1 : 3].leave(0, {mover, stayer});
        }
    }
}

// A setting given to a port whose own the chip refused at its leave outlasts the trunk changes after it: the port first
// gets what the leave owed it, and then the setting. Where the chip refuses that again, so is the setting, and the same
// setting asked again gives both. A combo port's own media comes first for its PHY settings too, since it decides
// how they are written; with an automatic preference the port follows its line.
TEST_P(PortPhyMember, SettingGivenAfterARefusedLeaveOutlastsLaterTrunkChanges)
{
    constexpr u32 COPPER = 1, OTHER = 5;
    const struct {
        const char *setting;
        u32 mover;
        const char *refused; // at the leave
        tov_cmd_t cmd;
        tov_port_ioctl_t argument;
    } cases[] = {
        {"speed and duplex",
         COPPER,
         "qon_port_backpressureEnable_set",
         TOV_PORT_FORCEMODEABILITY_SET,
         {.forced = {COPPER, 0, {KEL_PORT_SPEED_10M, KEL_PORT_DUPLEX_FULL}, SYS_DISABLED}}},
        {"flow control", COPPER, "qon_port_txEnable_set", TOV_PORT_FLOWCTRL_SET, {.port = {COPPER, SYS_ENABLED}}},
        {"negotiation", COPPER, "qon_port_rxEnable_set", TOV_PORT_AUTONEGOENABLE_SET, {.port = {COPPER, SYS_ENABLED}}},
        {"gigabit on a combo port",
         COMBO,
         "qon_port_phyComboPortMedia_set",
         TOV_PORT_FORCEMODEABILITY_SET,
         {.forced = {COMBO, 0, FULL_1000, SYS_DISABLED}}},
        {"media", COMBO, "qon_port_phyComboPortMedia_set", TOV_PORT_MEDIA_SET, {.port = {COMBO, SYS_PORT_MEDIA_FIBER}}},
        {"fiber preferred",
         COMBO,
         "qon_port_phyComboPortMedia_set",
         TOV_PORT_COMBOMEDIAPREFER_SET,
         {.port = {COMBO, KEL_PORT_PREFER_FIBER}}},
        {"automatic media",
         COMBO,
         "qon_port_phyComboPortMedia_set",
         TOV_PORT_COMBOMEDIAPREFER_SET,
         {.port = {COMBO, KEL_PORT_PREFER_AUTO}}},
    };
    auto held = [](u32 lport) { return std::pair(phy(lport), sim_port.comboMedia.at(chip_port(lport))); };
    auto giveOwn = [](u32 lport) {
        port_set(TOV_PORT_COMBOMEDIAPREFER_SET, lport, KEL_PORT_PREFER_COPPER);
        port_set(TOV_PORT_AUTONEGOENABLE_SET, lport, SYS_DISABLED);
        force(lport, FULL_100);
        port_set(TOV_PORT_BACKPRESSUREENABLE_SET, lport, SYS_ENABLED);
    };
    // The combo port's line is on fiber, so that automatic media differs from its own.
    sim_line_set(SIM_LINE_SFP_SIGNAL, true);

    for (auto [setting, mover, refused, cmd, argument] : cases) {
        SCOPED_TRACE(setting);
        const u32 stayer = mover + 1;
        // What the port holds with the setting given to its own, and its own without it.
        giveOwn(mover);
        EXPECT_EQ(command(cmd, argument), SYS_ERR_OK);
        advance(3s);
        const auto wanted = held(mover);
        giveOwn(mover);
        giveOwn(stayer);
        const auto own = held(mover);
        ASSERT_NE(wanted, own);

        static_trunk(0, {mover, stayer});
        port_set(TOV_PORT_COMBOMEDIAPREFER_SET, trunk(0), KEL_PORT_PREFER_FIBER);
        port_set(TOV_PORT_BACKPRESSUREENABLE_SET, trunk(0), SYS_DISABLED);
        force(trunk(0), HALF_100);
        port_set(TOV_PORT_RXENABLE_SET, trunk(0), SYS_DISABLED);
        EXPECT_EQ(kel_port_txEnable_set(trunk(0), SYS_DISABLED), SYS_ERR_OK);
        fail(refused, {.code = QON_ERR_TIMEOUT});
        static_trunk(0, {stayer});
        EXPECT_NE(held(mover), own) << "refused at the leave";

        fail(refused, {.code = QON_ERR_TIMEOUT});
        EXPECT_NE(command(cmd, argument), SYS_ERR_OK);
        EXPECT_EQ(command(cmd, argument), SYS_ERR_OK);
        advance(3s);
        EXPECT_EQ(held(mover), wanted);
        static_trunk(1, {OTHER});
        EXPECT_EQ(held(mover), wanted) << "after a trunk change";
        static_trunk(1, {});
        static_trunk(0, {});
        EXPECT_EQ(held(mover), wanted) << "after the trunk's own leave";
    }
}

// A port that joins a trunk takes of its PHY settings what the trunk was given, as the members hold it, and keeps its
// own for the rest; it has its own back when it leaves. The first member, whose chip port the trunk's are read from,
// differs from the joiner in each of its own settings; combo ports link on fiber.
TEST_P(PortPhyMember, PortThatJoinsTakesOnlyWhatTheTrunkWasGiven)
{
    constexpr u32 COPPER = 4;
    const struct {
        const char *given;
        u32 first; // the member that stays; the port after it leaves and joins again
        void (*give)(u32 trunkPort);
    } cases[] = {
        {"negotiation", COPPER, [](u32 t) { port_set(TOV_PORT_AUTONEGOENABLE_SET, t, SYS_ENABLED); }},
        {"speed and duplex", COPPER, [](u32 t) { force(t, HALF_100); }},
        {"gigabit, which negotiates", COPPER, [](u32 t) { force(t, FULL_1000); }},
        {"flow control", COPPER, [](u32 t) { port_set(TOV_PORT_FLOWCTRL_SET, t, SYS_ENABLED); }},
        {"backpressure", COPPER, [](u32 t) { port_set(TOV_PORT_BACKPRESSUREENABLE_SET, t, SYS_ENABLED); }},
        {"receive and transmit", COPPER,
         [](u32 t) {
             port_set(TOV_PORT_RXENABLE_SET, t, SYS_DISABLED);
             EXPECT_EQ(kel_port_txEnable_set(t, SYS_DISABLED), SYS_ERR_OK);
         }},
        {"speed on fiber", COMBO, [](u32 t) { force(t, HALF_100); }},
        {"backpressure on combo ports", COMBO,
         [](u32 t) { port_set(TOV_PORT_BACKPRESSUREENABLE_SET, t, SYS_ENABLED); }},
    };
    // The first member's, and the joiner's, which differ in every setting, the fiber side of a combo port too.
    auto giveOwn = [](u32 lport, bool joiner) {
        port_set(TOV_PORT_AUTONEGOABILITY_SET, lport, joiner ? KEL_PORT_ABILITY_100_FULL : KEL_PORT_ABILITY_1000_FULL);
        force(lport, joiner ? FULL_100 : lport >= COMBO ? FULL_1000 : HALF_10);
        port_set(TOV_PORT_AUTONEGOENABLE_SET, lport, joiner);
        port_set(TOV_PORT_BACKPRESSUREENABLE_SET, lport, joiner);
        port_set(TOV_PORT_RXENABLE_SET, lport, !joiner);
        EXPECT_EQ(kel_port_txEnable_set(lport, !joiner), SYS_ERR_OK);
    };
    for (u32 lport : {COMBO, COMBO + 1})
        port_set(TOV_PORT_COMBOMEDIAPREFER_SET, lport, KEL_PORT_PREFER_FIBER);

    u32 id = 0;
    for (auto [given, first, give] : cases) {
        SCOPED_TRACE(given);
        const u32 joiner = first + 1;
        giveOwn(first, false);
        giveOwn(joiner, true);
        const Phy firstOwn = phy(first), own = phy(joiner);
        ASSERT_NE(firstOwn, own);

        static_trunk(id, {first, joiner});
        give(trunk(id));
        const Phy stays = phy(first), member = phy(joiner);
        EXPECT_NE(std::pair(stays, member), std::pair(firstOwn, own)) << "given to the trunk";
        static_trunk(id, {first});
        EXPECT_EQ(phy(joiner), own) << "left";
        static_trunk(id, {first, joiner});
        EXPECT_EQ(phy(joiner), member) << "joined again";
        EXPECT_EQ(phy(first), stays) << "joined again";
        static_trunk(id++, {});
        EXPECT_EQ(phy(joiner), own) << "left again";
    }
}

// Gigabit on copper is negotiated: a port that joins a trunk given it negotiates, also where the first member
// negotiated before.
TEST_P(PortPhyMember, PortThatJoinsATrunkGivenGigabitNegotiates)
{
    constexpr u32 FIRST = 4, JOINER = 5;
    port_set(TOV_PORT_AUTONEGOENABLE_SET, JOINER, SYS_DISABLED);
    port_set(TOV_PORT_AUTONEGOABILITY_SET, JOINER, KEL_PORT_ABILITY_100_FULL);
    static_trunk(0, {FIRST});
    force(trunk(0), FULL_1000);

    static_trunk(0, {FIRST, JOINER});
    EXPECT_EQ(sim_port.autoNego.at(chip_port(JOINER)), SYS_ENABLED);
    EXPECT_EQ(ability(JOINER), KEL_PORT_ABILITY_1000_FULL);
}

// A port that joins is written only what the trunk was given: what it has of the rest is its own already, and a PHY
// written its negotiation or abilities again would negotiate again.
TEST_P(PortPhyMember, PortThatJoinsIsWrittenOnlyWhatTheTrunkWasGiven)
{
    constexpr u32 FIRST = 4, JOINER = 5;
    const struct {
        const char *write;
        u32 times;
    } writes[] = {{"qon_port_backpressureEnable_set", 1}, {"qon_port_phyAutoNegoEnable_set", 0},
                  {"qon_port_phyAutoNegoAbility_set", 0}, {"qon_port_phyForceModeAbility_set", 0},
                  {"qon_port_rxEnable_set", 0},           {"qon_port_txEnable_set", 0}};
    static_trunk(0, {FIRST});
    port_set(TOV_PORT_BACKPRESSUREENABLE_SET, trunk(0), SYS_ENABLED);

    std::vector<u32> before;
    for (auto [write, times] : writes)
        before.push_back(calls(write));
    static_trunk(0, {FIRST, JOINER});
    for (size_t i = 0; i < std::size(writes); i++)
        EXPECT_EQ(calls(writes[i].write) - before[i], writes[i].times) << writes[i].write;
    EXPECT_EQ(sim_port.backpressure.at(chip_port(JOINER)), SYS_ENABLED);
}

// A port whose own settings cannot be read as it joins is written the trunk's alone, and holds the rest as it had them.
TEST_P(PortPhyMember, PortThatJoinsUnreadTakesOnlyWhatTheTrunkWasGiven)
{
    constexpr u32 FIRST = 4, JOINER = 5;
    port_set(TOV_PORT_AUTONEGOABILITY_SET, JOINER, KEL_PORT_ABILITY_100_FULL);
    force(JOINER, FULL_100);
    port_set(TOV_PORT_AUTONEGOENABLE_SET, JOINER, SYS_DISABLED);
    const auto [autoNego, ability, backpressure, forced, rx, tx, fiber] = phy(JOINER);
    static_trunk(0, {FIRST});
    port_set(TOV_PORT_BACKPRESSUREENABLE_SET, trunk(0), !backpressure);

    fail("qon_port_phyAutoNegoEnable_get", {.code = QON_ERR_TIMEOUT});
    static_trunk(0, {FIRST, JOINER});
    EXPECT_EQ(phy(JOINER), Phy(autoNego, ability, !backpressure, forced, rx, tx, fiber));
}

// A port whose own settings the chip refused at its leave, and which then joins a trunk that was given others, has its
// own of the rest while it is a member there too.
TEST_P(PortPhyMember, PortThatJoinsAfterARefusedLeaveHasItsOwnOfWhatTheTrunkWasNotGiven)
{
    constexpr u32 MOVER = 5, OTHER = 6;
    port_set(TOV_PORT_AUTONEGOENABLE_SET, MOVER, SYS_DISABLED);
    force(MOVER, FULL_100);
    const Phy own = phy(MOVER);
    static_trunk(0, {4, MOVER});
    port_set(TOV_PORT_BACKPRESSUREENABLE_SET, trunk(0), !std::get<2>(own));
    static_trunk(1, {OTHER});
    force(trunk(1), HALF_100);
    fail("qon_port_backpressureEnable_set", {.code = QON_ERR_TIMEOUT});
    static_trunk(0, {4});
    ASSERT_NE(phy(MOVER), own) << "refused at the leave";

    static_trunk(1, {OTHER, MOVER});
    Phy joined = own;
    std::get<3>(joined) = std::get<3>(phy(OTHER));
    EXPECT_EQ(phy(MOVER), joined);
    static_trunk(1, {OTHER});
    EXPECT_EQ(phy(MOVER), own);
}

// A trunk that has lost all its members, by any way, is a new one when it is formed again: its members keep their own
// settings and media, whatever the trunk was given before.
TEST_P(PortPhyMember, TrunkFormedAgainGivesNothingOfTheOneBefore)
{
    constexpr u32 COPPER = 4;
    for (const auto &[way, form, leave] : TRUNK_LEAVES) {
        SCOPED_TRACE(way);
        for (u32 lport : {COPPER, COMBO + 1}) {
            port_set(TOV_PORT_COMBOMEDIAPREFER_SET, lport, KEL_PORT_PREFER_COPPER);
            port_set(TOV_PORT_AUTONEGOENABLE_SET, lport, SYS_DISABLED);
            force(lport, FULL_100);
            port_set(TOV_PORT_BACKPRESSUREENABLE_SET, lport, SYS_DISABLED);
        }
        const auto held = [](u32 lport) { return std::pair(phy(lport), sim_port.comboMedia.at(chip_port(lport))); };
        const auto copperOwn = held(COPPER), comboOwn = held(COMBO + 1);

        form(0, {COMBO});
        port_set(TOV_PORT_MEDIA_SET, trunk(0), SYS_PORT_MEDIA_FIBER);
        port_set(TOV_PORT_BACKPRESSUREENABLE_SET, trunk(0), SYS_ENABLED);
        force(trunk(0), HALF_100);
        leave(0, {COMBO});

        static_trunk(0, {COPPER, COMBO + 1});
        EXPECT_EQ(held(COPPER), copperOwn);
        EXPECT_EQ(held(COMBO + 1), comboOwn);
        static_trunk(0, {});
    }
}

// A trunk asked to negotiate, or given gigabit on copper, has every member negotiate and every port that joins it,
// also where its first member negotiated before and the others kept their own.
TEST_P(PortPhyMember, TrunkAskedToNegotiateHasEveryMemberNegotiate)
{
    constexpr u32 FIRST = 4, SECOND = 5, JOINER = 6;
    const struct {
        const char *asked;
        void (*ask)(u32 trunkPort);
    } cases[] = {
        {"negotiation", [](u32 t) { port_set(TOV_PORT_AUTONEGOENABLE_SET, t, SYS_ENABLED); }},
        {"gigabit", [](u32 t) { force(t, FULL_1000); }},
    };

    for (auto [asked, ask] : cases) {
        SCOPED_TRACE(asked);
        port_set(TOV_PORT_AUTONEGOENABLE_SET, FIRST, SYS_ENABLED);
        for (u32 lport : {SECOND, JOINER})
            port_set(TOV_PORT_AUTONEGOENABLE_SET, lport, SYS_DISABLED);
        static_trunk(0, {FIRST, SECOND});
        ask(trunk(0));
        static_trunk(0, {FIRST, SECOND, JOINER});
        for (u32 lport : {FIRST, SECOND, JOINER})
            EXPECT_EQ(sim_port.autoNego.at(chip_port(lport)), SYS_ENABLED) << lport;
        static_trunk(0, {});
    }
}

// Negotiation that the chip refused a member is written there when it is asked again, and a port that joins takes it.
TEST_P(PortPhyMember, NegotiationRefusedToAMemberIsGivenWhenAskedAgain)
{
    constexpr u32 JOINER = 6;
    tov_port_ioctl_t negotiate{.port = {trunk(0), SYS_ENABLED}};
    for (u32 lport : {4u, 5u, JOINER})
        port_set(TOV_PORT_AUTONEGOENABLE_SET, lport, SYS_DISABLED);
    static_trunk(0, {4, 5});

    fail("qon_port_phyAutoNegoEnable_set", {.on_call = 2, .code = QON_ERR_TIMEOUT});
    EXPECT_NE(command(TOV_PORT_AUTONEGOENABLE_SET, negotiate), SYS_ERR_OK);
    EXPECT_EQ(command(TOV_PORT_AUTONEGOENABLE_SET, negotiate), SYS_ERR_OK);
    EXPECT_EQ(sim_port.autoNego.at(chip_port(5)), SYS_ENABLED);
    static_trunk(0, {4, 5, JOINER});
    EXPECT_EQ(sim_port.autoNego.at(chip_port(JOINER)), SYS_ENABLED);
}

// A setting written to a trunk whose first chip port cannot be read after it is refused, as a port that joins would not
// take it; asked again, it is given to the ports that join.
TEST_P(PortPhyMember, SettingThatCannotBeReadBackFromTheTrunkIsRefusedUntilAskedAgain)
{
    constexpr u32 JOINER = 5;
    tov_port_ioctl_t on{.port = {trunk(0), SYS_ENABLED}};
    static_trunk(0, {4});
    port_set(TOV_PORT_BACKPRESSUREENABLE_SET, JOINER, SYS_DISABLED);
    port_set(TOV_PORT_BACKPRESSUREENABLE_SET, trunk(0), SYS_DISABLED);

    fail("qon_port_backpressureEnable_get", {.code = QON_ERR_TIMEOUT});
    EXPECT_NE(command(TOV_PORT_BACKPRESSUREENABLE_SET, on), SYS_ERR_OK);
    EXPECT_EQ(command(TOV_PORT_BACKPRESSUREENABLE_SET, on), SYS_ERR_OK);
    static_trunk(0, {4, JOINER});
    EXPECT_EQ(sim_port.backpressure.at(chip_port(JOINER)), SYS_ENABLED);
}

// A trunk with automatic flow control that is asked to negotiate advertises pause, also where its first chip port
// cannot be read after the write: the request goes on, and asked again, finds its members negotiating.
TEST_P(PortPhyMember, TrunkWithAutomaticFlowControlAdvertisesPauseWhenItsNegotiationCannotBeReadBack)
{
    tov_port_ioctl_t negotiate{.port = {trunk(0), SYS_ENABLED}};
    static_trunk(0, {4, 5});
    port_set(TOV_PORT_AUTONEGOENABLE_SET, trunk(0), SYS_DISABLED);
    force(trunk(0), FULL_100);
    port_set(TOV_PORT_AUTONEGOABILITY_SET, trunk(0), KEL_PORT_ABILITY_100_FULL);
    port_set(TOV_PORT_FLOWCTRLAUTO_SET, trunk(0), SYS_ENABLED);

    fail("qon_port_backpressureEnable_get", {.code = QON_ERR_TIMEOUT});
    EXPECT_NE(command(TOV_PORT_AUTONEGOENABLE_SET, negotiate), SYS_ERR_OK);
    EXPECT_EQ(command(TOV_PORT_AUTONEGOENABLE_SET, negotiate), SYS_ERR_OK);
    for (u32 lport : {4, 5})
        EXPECT_EQ(ability(lport), KEL_PORT_ABILITY_100_FULL | KEL_PORT_ABILITY_FLOW_CTRL) << lport;
}

// Media given to a trunk while a port joins or leaves it is its members' alone, as the change finds them: the joiner
// takes it, the leaver has its own back. The trunk's write is held at its first chip port until the change waits for
// it, or has ended.
TEST_P(PortPhyMember, MediaGivenToATrunkWhileAPortJoinsOrLeavesIsItsMembers)
{
    static constexpr const char *CHIP_WRITE = "qon_port_phyComboPortMedia_set";
    static std::atomic<bool> changed;
    const struct {
        const char *change;
        std::initializer_list<u32> before, after;
        u32 moverHolds;
    } changes[] = {
        {"it leaves", {COMBO, COMBO + 1}, {COMBO + 1}, QON_PORT_MEDIA_COPPER},
        {"it joins", {COMBO + 1}, {COMBO + 1, COMBO}, QON_PORT_MEDIA_FIBER},
    };
    auto wait_until = [](auto done) {
        while (!done())
            std::this_thread::yield();
    };

    // A trunk of its own for each change, so that none has been given media before.
    u32 id = 0;
    for (const auto &[change, before, after, moverHolds] : changes) {
        SCOPED_TRACE(change);
        for (u32 lport : {COMBO, COMBO + 1})
            port_set(TOV_PORT_COMBOMEDIAPREFER_SET, lport, KEL_PORT_PREFER_COPPER);
        static_trunk(id, before);
        changed = false;

        sim_call_hold(CHIP_WRITE, 1);
        os_host::run_in_parallel({
            [=] {
                EXPECT_EQ(command(TOV_PORT_MEDIA_SET, tov_port_ioctl_t{.port = {trunk(id), SYS_PORT_MEDIA_FIBER}}),
                          SYS_ERR_OK);
            },
            [=] {
                wait_until([] { return sim_call_held_ret(CHIP_WRITE); });
                static_trunk(id, after);
                changed = true;
            },
            [=] {
                // Until the change has ended, or waits for the lock: it takes it many times on the way, each briefly.
                wait_until([] { return sim_call_held_ret(CHIP_WRITE); });
                u32 waiting = 0;
                wait_until([&] {
                    waiting = sim_lock_takers_ret("g_port_comboLock") > 0 ? waiting + 1 : 0;
                    return changed || waiting > 1000;
                });
                sim_call_release(CHIP_WRITE);
            },
        });
        EXPECT_EQ(sim_port.comboMedia.at(chip_port(COMBO)), moverHolds);
        EXPECT_EQ(sim_port.comboMedia.at(chip_port(COMBO + 1)), QON_PORT_MEDIA_FIBER);
        static_trunk(id++, {});
    }
}

TEST_F(PortPhy, FlowControlGoesToTheAbilitiesOrToTheForcedMode)
{
    port_set(TOV_PORT_FLOWCTRL_SET, 1, SYS_ENABLED);
    EXPECT_EQ(ability(1), SIM_PHY_ABILITY_AT_RESET | 0x00180000);
    EXPECT_EQ(forced(1).flowCtrl, SYS_DISABLED);
    port_set(TOV_PORT_FLOWCTRL_SET, 1, SYS_DISABLED);
    EXPECT_EQ(ability(1), SIM_PHY_ABILITY_AT_RESET);

    port_set(TOV_PORT_AUTONEGOENABLE_SET, 1, SYS_DISABLED);
    force(1, FULL_100);
    port_set(TOV_PORT_FLOWCTRL_SET, 1, SYS_ENABLED);
    auto read = ask(TOV_PORT_FORCEMODEABILITY_GET, tov_port_ioctl_t{.forced = {1}}).forced;
    EXPECT_EQ(read.mode, FULL_100);
    EXPECT_EQ(read.flowCtrl, SYS_ENABLED);
    EXPECT_EQ(ability(1), SIM_PHY_ABILITY_AT_RESET);
}

TEST_F(PortPhy, FlowControlReadsOnOnlyWhenTheChipReportsBothDirections)
{
    auto status = [] {
        auto pause = ask(TOV_PORT_FLOWCTRLSTATUS_GET, tov_port_ioctl_t{.pause = {1, 7, 7}}).pause;
        return std::pair<int, int>(pause.tx, pause.rx);
    };

    port_set(TOV_PORT_AUTONEGOABILITY_SET, 1, KEL_PORT_ABILITY_ASYM_PAUSE);
    EXPECT_EQ(status(), std::pair(1, 0));
    EXPECT_EQ(port_get(TOV_PORT_FLOWCTRL_GET, 1), SYS_DISABLED);

    fail("qon_port_flowctrl_get", {.code = QON_ERR_PORT_ID, .times = 2});
    EXPECT_EQ(status(), std::pair(0, 0));
    EXPECT_EQ(port_get(TOV_PORT_FLOWCTRL_GET, 1), SYS_DISABLED);
}

TEST_F(PortPhy, AutomaticFlowControlFollowsNegotiation)
{
    force(1, HALF_100, SYS_ENABLED);
    port_set(TOV_PORT_FLOWCTRLAUTO_SET, 1, SYS_ENABLED);
    EXPECT_EQ(port_get(TOV_PORT_FLOWCTRL_GET, 1), SYS_ENABLED);

    port_set(TOV_PORT_FLOWCTRL_SET, 1, SYS_DISABLED);
    port_set(TOV_PORT_AUTONEGOENABLE_SET, 1, SYS_ENABLED); // no change, so nothing follows
    EXPECT_EQ(port_get(TOV_PORT_FLOWCTRL_GET, 1), SYS_DISABLED);

    port_set(TOV_PORT_AUTONEGOENABLE_SET, 1, SYS_DISABLED);
    EXPECT_EQ(forced(1), (sim_forced_mode_t{KEL_PORT_SPEED_100M, KEL_PORT_DUPLEX_HALF, SYS_DISABLED}));
    port_set(TOV_PORT_AUTONEGOENABLE_SET, 1, SYS_ENABLED);
    port_set(TOV_PORT_FLOWCTRLAUTO_SET, 1, SYS_DISABLED);
    EXPECT_EQ(port_get(TOV_PORT_FLOWCTRL_GET, 1), SYS_ENABLED);
    EXPECT_EQ(port_get(TOV_PORT_FLOWCTRLAUTO_GET, 1), SYS_DISABLED);
}

TEST_F(PortPhy, GigabitOnCopperIsNegotiatedHoweverItIsAskedFor)
{
    port_set(TOV_PORT_AUTONEGOENABLE_SET, 1, SYS_DISABLED);
    force(1, {KEL_PORT_SPEED_1000M, KEL_PORT_DUPLEX_HALF}, SYS_ENABLED);
    EXPECT_EQ(port_get(TOV_PORT_AUTONEGOENABLE_GET, 1), SYS_ENABLED);
    EXPECT_EQ(port_get(TOV_PORT_AUTONEGOABILITY_GET, 1), 0x04180000u);

    sim_port.forced.at(chip_port(2)).speed = KEL_PORT_SPEED_1000M;
    port_set(TOV_PORT_FLOWCTRLAUTO_SET, 2, SYS_ENABLED);
    port_set(TOV_PORT_AUTONEGOENABLE_SET, 2, SYS_DISABLED);
    EXPECT_EQ(port_get(TOV_PORT_AUTONEGOENABLE_GET, 2), SYS_ENABLED);
    EXPECT_EQ(ability(2), KEL_PORT_ABILITY_1000_FULL);
}

TEST_F(PortPhy, FiberSideOfAComboPortFollowsTheSpeed)
{
    u32 &fiberMedia = sim_port.fiberMedia.at(chip_port(COMBO));

    force(COMBO, FULL_100);
    EXPECT_EQ(calls("qon_port_phyComboPortFiberMedia_set"), 0u);

    port_set(TOV_PORT_MEDIA_SET, COMBO, SYS_PORT_MEDIA_FIBER);
    force(COMBO, FULL_100);
    EXPECT_EQ(fiberMedia, QON_PORT_FIBER_100M);
    force(COMBO, FULL_1000);
    EXPECT_EQ(fiberMedia, QON_PORT_FIBER_1000M);
    EXPECT_EQ(forced(COMBO).speed, KEL_PORT_SPEED_1000M);
    port_set(TOV_PORT_AUTONEGOABILITY_SET, COMBO, KEL_PORT_ABILITY_1000_FULL);
    EXPECT_EQ(fiberMedia, QON_PORT_FIBER_AUTO);

    force(FIBER, FULL_1000);
    port_set(TOV_PORT_AUTONEGOABILITY_SET, FIBER, KEL_PORT_ABILITY_1000_FULL);
    EXPECT_EQ(forced(FIBER).speed, KEL_PORT_SPEED_1000M);
    EXPECT_EQ(ability(FIBER), SIM_PHY_ABILITY_AT_RESET);
}

TEST_F(PortPhy, TrunkHasTheSpeedOfItsFirstMemberThatIsUp)
{
    port_set(TOV_PORT_AUTONEGOABILITY_SET, 2, KEL_PORT_ABILITY_100_HALF);
    static_trunk(0, {1, 2, 3});
    EXPECT_EQ(speed(trunk(0)), FULL_1000);

    link_up({2, 3});
    EXPECT_EQ(speed(trunk(0)), HALF_100);
}

TEST_F(PortPhy, MauOfACopperPortShowsAbilitiesAndLink)
{
    EXPECT_EQ(mau(1), Mau(3, 0x6C01, 0));

    link_up(1);
    port_set(TOV_PORT_FLOWCTRL_SET, 1, SYS_ENABLED);
    EXPECT_EQ(mau(1), Mau(3, 0x6CF1, 30));

    sim_port.phyStatus.at(chip_port(1)) = 0x8400;
    port_set(TOV_PORT_AUTONEGOABILITY_SET, 1, KEL_PORT_ABILITY_10_FULL | KEL_PORT_ABILITY_ASYM_PAUSE);
    EXPECT_EQ(mau(1), Mau(2, 0x31C0, 11));

    port_set(TOV_PORT_AUTONEGOENABLE_SET, 1, SYS_DISABLED);
    force(1, HALF_100);
    EXPECT_EQ(mau(1), Mau(0, 0x8000, 15));
    force(1, {KEL_PORT_SPEED_2_5G, KEL_PORT_DUPLEX_FULL});
    EXPECT_EQ(mau(1), Mau(0, 0x8000, 0));

    port_set(TOV_PORT_FLOWCTRL_SET, FIBER, SYS_ENABLED);
    EXPECT_EQ(mau(FIBER), Mau(3, 0x6CF1, 0));

    u8 status;
    u16 word;
    EXPECT_EQ(kel_port_macPhyInfo_get(trunk(0), &status, &word, &word), SYS_ERR_PORT_ID);
}

TEST_F(PortPhy, MauOfAFiberLinkGoesByTheWavelengthOfItsModule)
{
    constexpr u32 CABLE_TECHNOLOGY = 8, WAVELENGTH = 60; // offsets in the EEPROM
    struct {
        u16 nanometres;
        u8 cable;
        kel_port_speedDuplex_t mode;
        int type;
    } cases[] = {
        {850, 0, FULL_1000, 26}, {1310, 0, FULL_1000, 24}, {1310, 0, {KEL_PORT_SPEED_1000M}, 23},
        {1550, 0, FULL_1000, 0}, {850, 4, FULL_1000, 0},   {1310, 0, FULL_100, 18},
    };

    port_set(TOV_PORT_COMBOMEDIAPREFER_SET, COMBO, KEL_PORT_PREFER_FIBER);
    port_set(TOV_PORT_AUTONEGOENABLE_SET, COMBO, SYS_DISABLED);
    link_up(COMBO);
    for (auto &[nanometres, cable, mode, type] : cases) {
        sim_sfp_eeprom_t eeprom{};
        eeprom.a0[CABLE_TECHNOLOGY] = cable;
        eeprom.a0[WAVELENGTH] = nanometres >> 8;
        eeprom.a0[WAVELENGTH + 1] = nanometres & 0xFF;

        sim_sfp_remove(COMBO);
        advance(3s);
        sim_sfp_insert_eeprom(COMBO, &eeprom);
        advance(3s);
        force(COMBO, mode);
        EXPECT_EQ(std::get<2>(mau(COMBO)), type) << nanometres;
    }
}

TEST_F(PortPhy, TransmittersFollowTheEnableOfTheirTrunk)
{
    static_trunk(0, {FIBER, FIBER + 1});
    for (u32 enable : {SYS_DISABLED, SYS_ENABLED}) {
        port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), enable);
        for (u32 lport : {FIBER, FIBER + 1})
            EXPECT_EQ(sim_sfp_transmits_ret(lport), enable == SYS_ENABLED) << lport;
    }
}

} // namespace
