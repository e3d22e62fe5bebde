// Spanning tree and GVRP, as their protocol modules use them.
#include "plat/kel/port/kel_port.h"
#include "plat/kel/stp/kel_stp.h"
#include "plat/kel/vlan/kel_vlan.h"
#include "sim/chip/stp.h"
#include "tests/support/acl.h"
#include "tests/support/port.h"
#include "tests/support/trunk.h"

namespace {

constexpr u32 BLOCKING = KEL_PORT_STATE_BLOCKING, FORWARDING = KEL_PORT_STATE_FORWARDING;
constexpr u32 ALL_STATES = SIM_FRONT_PORTS * KEL_PORT_MSTI_NUM;
constexpr sys_mac_t BPDU_MAC = {0x01, 0x80, 0xC2, 0, 0, 0x00}, GVRP_MAC = {0x01, 0x80, 0xC2, 0, 0, 0x21};

// Of all ports in all instances, how many the chip has in a state.
u32 chip_states(u32 state)
{
    u32 count = 0;
    for (u32 msti = 0; msti < KEL_PORT_MSTI_NUM; msti++)
        for (u32 lport = 0; lport < SIM_FRONT_PORTS; lport++)
            count += port_stp_state(lport, msti) == state;
    return count;
}

// Looks up the chip's ACL entry that a frame from port 3 to this address hits. Trap is tested
// before drop, so an entry with both reads as trapped; no entry, or one with neither action, reads
// as forwarded.
std::string fate_of(const sys_mac_t &dmac)
{
    auto entry = acl_hit({.port = chip_port(3), .dmac = dmac, .llc = 1, .ethertype = 0x4242});

    if (entry && entry->action.has(KEL_ACL_ACTION_TRAP))
        return "trapped";
    return entry && entry->action.has(KEL_ACL_ACTION_DROP) ? "dropped" : "forwarded";
}

u32 answer_of(sys_err_t (*get)(u32 *))
{
    // Neither SYS_ENABLED nor SYS_DISABLED, so a getter that returns OK without writing its answer
    // fails the caller's comparison.
    u32 value = ~0u;
    EXPECT_EQ(get(&value), SYS_ERR_OK);
    return value;
}

class Stp : public SwitchOn {};

RUN_ON(Stp, EACH_FAMILY);

TEST_P(Stp, SwitchClosesAndOpensEveryPortButLacpKeepsItsOwnClosed)
{
    u32 state = 0;

    lacp_trunk(0, {4, 5});
    // LACP closes port 5 in instance 15 on its own account. This closing has to outlast STP's
    // going on and off, and is the one missing from ALL_STATES - 1 below.
    kel_port_state_set(KEL_PORT_PROTO_LACP, 5, BLOCKING, 15);
    EXPECT_EQ(kel_stp_init(), SYS_ERR_OK);

    EXPECT_EQ(kel_stp_enable_set(SYS_ENABLED, SYS_ENABLED), SYS_ERR_OK);
    EXPECT_EQ(answer_of(kel_stp_enable_get), SYS_ENABLED);
    EXPECT_EQ(chip_states(BLOCKING), ALL_STATES);
    EXPECT_EQ(fate_of(BPDU_MAC), "trapped");

    EXPECT_EQ(kel_stp_mstpState_set(15, trunk(0), FORWARDING), SYS_ERR_OK);
    // STP is on already. A second switch-on keeps the states set since, so port 4 still forwards
    // in instance 15. Port 5 does not, as LACP holds it closed, which leaves a count of 1.
    EXPECT_EQ(kel_stp_enable_set(SYS_ENABLED, SYS_DISABLED), SYS_ERR_OK);
    EXPECT_EQ(port_stp_state(4, 15), FORWARDING);
    EXPECT_EQ(chip_states(FORWARDING), 1u);
    // Switching on records DISABLED as STP's wish, though the chip shows the ports as blocking.
    EXPECT_EQ(kel_stp_mstpState_get(14, trunk(0), &state), SYS_ERR_OK);
    EXPECT_EQ(state, KEL_PORT_STATE_DISABLED);
    EXPECT_THAT(proc("stp"), Not(HasSubstr("*ERROR*")));

    // The second argument decides what becomes of BPDUs once STP is off: 2 has them dropped,
    // SYS_ENABLED further down has them forwarded.
    EXPECT_EQ(kel_stp_enable_set(SYS_DISABLED, 2), SYS_ERR_OK);
    EXPECT_EQ(answer_of(kel_stp_enable_get), SYS_DISABLED);
    EXPECT_EQ(port_stp_state(5, 15), BLOCKING);
    EXPECT_EQ(chip_states(FORWARDING), ALL_STATES - 1);
    EXPECT_EQ(fate_of(BPDU_MAC), "dropped");
    EXPECT_THAT(proc("stp"), Not(HasSubstr("*ERROR*")));

    // A state set while STP is off survives another switch-off, which changes the handling of
    // BPDUs but does not open the ports again.
    kel_stp_mstpState_set(0, 1, BLOCKING);
    EXPECT_EQ(kel_stp_enable_set(SYS_DISABLED, SYS_ENABLED), SYS_ERR_OK);
    EXPECT_EQ(fate_of(BPDU_MAC), "forwarded");
    EXPECT_EQ(port_stp_state(1), BLOCKING);
}

TEST_P(Stp, SwitchThatFailedHalfWayCanBeCompletedInEitherDirection)
{
    for (u32 failed : {SYS_ENABLED, SYS_DISABLED}) {
        for (u32 next : {SYS_ENABLED, SYS_DISABLED}) {
            ASSERT_EQ(kel_stp_enable_set(!failed, SYS_ENABLED), SYS_ERR_OK);
            // Stops the switch at its 40th state write, so the chip is left with some states
            // changed and others not.
            fail("qon_stp_mstpState_set", {.on_call = 40, .code = QON_ERR_TIMEOUT});
            EXPECT_EQ(kel_stp_enable_set(failed, SYS_ENABLED), SYS_ERR_TIMEOUT);
            // STP reads as on after a failure in either direction, so the getter cannot tell a
            // half-done switch. Asking for on again must then finish the closing, although a
            // repeated switch-on otherwise leaves the states alone.
            EXPECT_EQ(answer_of(kel_stp_enable_get), SYS_ENABLED);

            EXPECT_EQ(kel_stp_enable_set(next, SYS_ENABLED), SYS_ERR_OK);
            EXPECT_EQ(chip_states(next ? BLOCKING : FORWARDING), ALL_STATES) << failed << next;
            EXPECT_EQ(fate_of(BPDU_MAC), next ? "trapped" : "forwarded");
        }
    }
}

TEST_P(Stp, InstancesLiveInTheChipAndArgumentsAreChecked)
{
    u32 value = 0;

    EXPECT_EQ(kel_stp_mstpInstance_create(15), SYS_ERR_OK);
    EXPECT_EQ(kel_stp_mstpInstance_create(15), SYS_ERR_ENTRY_EXISTS);
    EXPECT_EQ(kel_stp_isMstpInstanceExist_get(15, &value), SYS_ERR_OK);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(kel_stp_mstpInstance_destroy(15), SYS_ERR_OK);
    EXPECT_FALSE(sim_stp.instances.test(15));

    // LOGIC_PORTS is a bad port as well, yet the answer is SYS_ERR_INPUT: the instance is checked
    // before the port.
    EXPECT_THAT((std::array{kel_stp_mstpInstance_create(16), kel_stp_mstpInstance_destroy(16),
                            kel_stp_isMstpInstanceExist_get(16, &value), kel_stp_mstpState_set(16, LOGIC_PORTS, 1),
                            kel_stp_mstpState_get(16, LOGIC_PORTS, &value), kel_stp_enable_set(2, 0)}),
                testing::Each(SYS_ERR_INPUT));
    EXPECT_EQ(kel_stp_mstpState_set(0, LOGIC_PORTS, BLOCKING), SYS_ERR_PORT_ID);
    EXPECT_EQ(kel_stp_mstpState_get(0, 0, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(chip_states(FORWARDING), ALL_STATES);
}

TEST_P(Stp, ProcTextShowsEachWishAndWhereTheChipDisagrees)
{
    // Each port stages one case: 0 a chip read that fails, 1 a state without a name, which leaves
    // the chip forwarding, 2 STP's disabled winning over ZERF's learning, 3 a chip state changed
    // behind the module's back.
    kel_stp_mstpState_set(0, 1, 5);
    kel_stp_mstpState_set(0, 2, KEL_PORT_STATE_DISABLED);
    kel_port_state_set(KEL_PORT_PROTO_ZERF, 2, KEL_PORT_STATE_LEARNING, 0);
    sim_stp.state.at(0, chip_port(3)) = BLOCKING;
    fail("qon_stp_mstpState_get");

    const std::string text = proc("stp");
    EXPECT_THAT(text,
                testing::StartsWith(
                    "STP State Shadow Settings\n"
                    "msti 0 port 0 STP-[Frw], LACP-[Frw], ZERF-[Frw], Shadow Chip-[Frw], Real Chip-[??\?] *ERROR*\n"
                    "msti 0 port 1 STP-[??\?], LACP-[Frw], ZERF-[Frw], Shadow Chip-[Frw], Real Chip-[Frw] \n"
                    "msti 0 port 2 STP-[Dsb], LACP-[Frw], ZERF-[Lrn], Shadow Chip-[Blk], Real Chip-[Blk] \n"
                    "msti 0 port 3 STP-[Frw], LACP-[Frw], ZERF-[Frw], Shadow Chip-[Frw], Real Chip-[Blk] *ERROR*\n"));
    EXPECT_THAT(text, testing::EndsWith("msti 15 port 35 STP-[Frw], LACP-[Frw], ZERF-[Frw], Shadow Chip-[Frw]\n"));
}

class Gvrp : public Switch {};

TEST_F(Gvrp, FramesAreTrappedWhileItIsOn)
{
    EXPECT_EQ(kel_gvrp_enable_set(2), SYS_ERR_INPUT);
    fail("qon_acl_ruleAction_set", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(kel_gvrp_enable_set(SYS_ENABLED), SYS_ERR_TIMEOUT);
    // The setting is stored only once the chip has taken it, whereas an STP switch-on that fails
    // half way reads as on.
    EXPECT_EQ(answer_of(kel_gvrp_enable_get), SYS_DISABLED);

    for (u32 enable : {SYS_ENABLED, SYS_DISABLED}) {
        EXPECT_EQ(kel_gvrp_enable_set(enable), SYS_ERR_OK);
        EXPECT_EQ(answer_of(kel_gvrp_enable_get), enable);
        EXPECT_EQ(fate_of(GVRP_MAC), enable ? "trapped" : "forwarded");
    }
}

} // namespace
