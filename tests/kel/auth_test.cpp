// The tests stand in for the sibling module that holds the authentication exchange.
#include "plat/kel/auth/kel_auth.h"

#include <sstream>

#include "plat/common/sys_notifier.h"
#include "plat/kel/acl/rsvd/kel_acl_rsv.h"
#include "plat/kel/l2/kel_l2.h"
#include "plat/kel/nic/kel_nic.h"
#include "sim/chip/mcast_fwd.h"
#include "sim/chip/trap.h"
#include "sim/chip/vlan.h"
#include "tests/support/acl.h"
#include "tests/support/port.h"
#include "tests/support/psecure.h"
#include "tests/support/trunk.h"

namespace {

constexpr u32 PORT = 5, OTHER = 6;
constexpr sys_mac_t A = host_mac(0xA), B = host_mac(0xB);

#define EXPECT_OK(call) EXPECT_EQ(call, SYS_ERR_OK)

sys_logic_portmask_t announced;

const struct {
    const char *kind;
    void (*set)(u32 id, std::initializer_list<u32> members);
    tov_cmd_t del;
} TRUNK_KINDS[] = {{"static", static_trunk, TOV_TRUNK_STATICGROUP_DEL}, {"LACP", lacp_trunk, TOV_TRUNK_LACPGROUP_DEL}};

// The steps of the sibling module on a port.
sys_err_t dot1x_on(u32 lport)
{
    return kel_auth_portBasedState_set(lport, SYS_ENABLED);
}

sys_err_t dot1x_off(u32 lport)
{
    return kel_auth_portBasedState_set(lport, SYS_DISABLED);
}

template <u32 Status> sys_err_t dot1x_status(u32 lport)
{
    return kel_auth_portBasedAuthStatus_set(lport, Status);
}

sys_err_t mac_based_on(u32 lport)
{
    return kel_auth_macBasedState_set(lport, SYS_ENABLED);
}

sys_err_t mac_based_off(u32 lport)
{
    return kel_auth_macBasedState_set(lport, SYS_DISABLED);
}

template <const sys_mac_t &Mac> sys_err_t admit(u32 lport)
{
    return kel_auth_macBasedAuthMac_add(1, lport, &Mac);
}

template <const sys_mac_t &Mac> sys_err_t withdraw(u32 lport)
{
    return kel_auth_macBasedAuthMac_del(1, lport, &Mac);
}

// Multicast groups take that many entries of the MAC database.
void groups_take(u32 entries)
{
    sys_notifier_event_dispatcher(SYS_NT_L2, SYS_NT_L2_MCAST_NUM_CHG, &entries);
}

class Auth : public SwitchOn {
protected:
    void SetUp() override
    {
        const auto note = [](u32, void *data) -> sys_err_t {
            announced = *static_cast<sys_logic_portmask_t *>(data);
            return SYS_ERR_OK;
        };

        SwitchOn::SetUp();
        EXPECT_OK(kel_auth_init());
        EXPECT_OK(sys_notifier_observer_register("test", SYS_NT_AUTH, SYS_NT_AUTH_UNAUTHLPM_CHG, note, SYS_NT_PRI_LOW));
        link_up({PORT, OTHER});
    }

    // The chip ports that are not flooded to. Every flood mask of the chip must say the same.
    static sys_physic_portmask_t unflooded()
    {
        const sys_physic_portmask_t flooded = sim_mcast_fwd.ports[QON_MCAST_FWD_LOOKUP_MISS];

        if (sim_board.is_jut()) {
            const qon_vlan_profile_t &profile = sim_vlan.profile.at(0);

            EXPECT_THAT((std::vector{profile.l2mc_unknFloodPm, profile.ipmc_unknFloodPm, profile.ip6mc_unknFloodPm,
                                     sim_l2.missFlood.at(QON_L2_MISS_UCAST), sim_l2.missFlood.at(QON_L2_MISS_BCAST)}),
                        testing::Each(testing::Eq(flooded)));
        }
        return sim_board.frontPorts - flooded;
    }

    static sys_physic_portmask_t reached_by_the_cpu()
    {
        sys_physic_portmask_t reached{};

        kel_nic_pktBlkPM_flood(packet_of(Frame{}), 1, {}, 0);
        for (const SentFrame &sent : sent_frames())
            reached |= sent.ports;
        return reached;
    }

    // The number of addresses that "auth/info" shows the port to have admitted.
    static u32 admitted(u32 lport)
    {
        std::istringstream text(proc("auth/info"));

        for (std::string line; std::getline(text, line);)
            if (line.starts_with(std::to_string(lport) + " ") && line.find('(') != std::string::npos)
                return std::stoul(line.substr(line.find('(') + 1));
        ADD_FAILURE() << "no count for port " << lport;
        return ~0u;
    }

    static u32 eapol_action(u32 lport)
    {
        if (sim_board.is_jut())
            return sim_trap.portMgmtAction.at(chip_port(lport), QON_TRAP_MGMT_EAPOL);

        const auto hit =
            acl_hit({.port = chip_port(lport), .dmac = {0x01, 0x80, 0xC2, 0, 0, 0x03}, .ethertype = 0x888E});
        if (!hit || hit->key != kel_acl_rsv_entryKey_ret(ACL_RSV_EAPOL) || hit->action.has(KEL_ACL_ACTION_FLOOD))
            return QON_TRAP_MGMT_ACTION_FORWARD;
        return hit->action.has(KEL_ACL_ACTION_TRAP) ? QON_TRAP_MGMT_ACTION_TRAP : QON_TRAP_MGMT_ACTION_DROP;
    }
};

RUN_ON(Auth, EACH_FAMILY);

TEST_P(Auth, UnauthorizedPortLearnsNothingAndGetsNoFloodOrCpuFrame)
{
    struct {
        u32 status;
        const char *limit;
        bool closed;
    } steps[] = {
        {KEL_AUTH_STATUS_UNAUTHORIZED, "N/A 0 fwd trap", true},
        {KEL_AUTH_STATUS_AUTHORIZED, "N/A - fwd trap", false},
        {KEL_AUTH_STATUS_AUTHORIZING, "N/A 0 fwd trap", true},
        {KEL_AUTH_STATUS_OFF, "N/A - fwd copy", false},
    };

    for (auto [status, limit, closed] : steps) {
        SCOPED_TRACE(status);
        u32 read, state;

        learn(PORT, A);
        if (status <= KEL_AUTH_STATUS_UNAUTHORIZED)
            EXPECT_OK(kel_auth_portBasedState_set(PORT, status));
        else
            EXPECT_OK(kel_auth_portBasedAuthStatus_set(PORT, status));
        learn(PORT, A);

        EXPECT_EQ(chip_mac(A).has_value(), !closed);
        EXPECT_EQ(limit_row(PORT), limit);
        EXPECT_EQ(announced, closed ? ports({PORT}) : ports({}));
        EXPECT_EQ(unflooded(), closed ? chip_ports({PORT}) : chip_ports({}));
        EXPECT_EQ(sim_board.frontPorts - reached_by_the_cpu(), unflooded());
        EXPECT_OK(kel_auth_portBasedAuthStatus_get(PORT, &read));
        EXPECT_OK(kel_auth_portBasedState_get(PORT, &state));
        EXPECT_EQ(read, status);
        EXPECT_EQ(state, status != KEL_AUTH_STATUS_OFF);
    }
}

TEST_P(Auth, GuestAndOpenPortsAreFloodedToAllTheSame)
{
    EXPECT_OK(kel_auth_portBasedState_set(PORT, SYS_ENABLED));

    for (auto [add, del] : {std::pair{&kel_auth_portGuestVlan_add, &kel_auth_portGuestVlan_del},
                            {&kel_auth_unauthOpenPort_add, &kel_auth_unauthOpenPort_del}}) {
        EXPECT_OK(add(PORT));
        EXPECT_EQ(unflooded(), chip_ports({}));
        EXPECT_EQ(announced, ports({PORT}));
        EXPECT_OK(del(PORT));
        EXPECT_EQ(unflooded(), chip_ports({PORT}));
        EXPECT_EQ(add(LOGIC_PORTS), SYS_ERR_PORT_ID);
    }
}

TEST_P(Auth, TakesAPortFromPortSecurityAndGivesItBack)
{
    static u32 heard;
    static constexpr kel_nic_handler_t handler = {
        .action = KEL_NIC_ACTION_TAKE,
        .receive = [](drv_nic_pkt_t *packet, void *) { return heard++, kel_nic_pkt_free(packet); },
    };

    psecure_port(PORT, {SYS_ENABLED, KEL_PSECURE_MODE_DYNAMIC, 5, KEL_PSECURE_ACTION_DISCARD});
    EXPECT_EQ(limit_row(PORT), "psecure 5 drop fwd");

    EXPECT_OK(kel_l2_limit_handler_register(KEL_L2_LIMIT_AUTH, &handler));
    EXPECT_OK(kel_l2_limit_portCtrl_set(KEL_L2_LIMIT_AUTH, PORT, SYS_ENABLED));
    EXPECT_OK(kel_auth_portBasedState_set(PORT, SYS_ENABLED));
    EXPECT_OK(kel_auth_unauthPktAction_set(PORT, QON_L2_ACTION_TRAP));
    psecure_port(PORT, {SYS_ENABLED, KEL_PSECURE_MODE_DYNAMIC, 7, KEL_PSECURE_ACTION_FORWARD});
    EXPECT_EQ(limit_row(PORT), "authmgr 0 trap trap");

    frame_from(PORT, A);
    EXPECT_EQ(heard, 1u);
    EXPECT_EQ(psecure_info(PORT).violations, 0u);

    EXPECT_OK(kel_auth_portBasedState_set(PORT, SYS_DISABLED));
    EXPECT_OK(kel_l2_limit_portCtrl_set(KEL_L2_LIMIT_AUTH, PORT, SYS_DISABLED));
    EXPECT_EQ(limit_row(PORT), "psecure 7 fwd fwd");

    // It hears of a move to a port that authenticates without controlling that port.
    learn(PORT, B);
    EXPECT_OK(kel_auth_macBasedState_set(OTHER, SYS_ENABLED));
    receive_frame(OTHER, Frame{.smac = B}, {.reason = DRV_NIC_REASON_PORT_MOVE, .movePort = PORT, .vid = 1});
    EXPECT_EQ(heard, 2u);
}

// A port that port security has let go of drops a frame whose source is one of its static addresses where that arrives
// on another port, as a port that authentication has let go of does: the host is held to the port that it was given.
// Authentication at work on either port makes the chip trap those frames again, so that it hears of every static
// address that moves away from it.
TEST_P(Auth, HearsOfAStaticAddressMovingFromAPortThatItWorksOnWhoeverHadItBefore)
{
    static std::string heard;
    static constexpr kel_nic_handler_t handler = {
        .action = KEL_NIC_ACTION_TAKE,
        .receive =
            [](drv_nic_pkt_t *packet, void *) {
                heard += std::to_string(packet->rx.movePort) + ">" + std::to_string(packet->rx.port) + " ";
                return kel_nic_pkt_free(packet);
            },
    };
    constexpr u32 LET_GO = 7; // which authentication has let go of
    constexpr sys_mac_t OF_PORT = host_mac(0x55), OF_LET_GO = host_mac(0x77);
    // The sibling module controls the ports that it works on.
    const auto authenticate = [](u32 lport, bool on) {
        const u32 state = on ? SYS_ENABLED : SYS_DISABLED;
        const auto control = [&] { EXPECT_OK(kel_l2_limit_portCtrl_set(KEL_L2_LIMIT_AUTH, lport, state)); };

        if (on)
            control();
        EXPECT_OK(kel_auth_portBasedState_set(lport, state));
        if (!on)
            control();
    };
    const auto moved = [](std::initializer_list<std::pair<sys_mac_t, u32>> frames) {
        for (const auto &[mac, lport] : frames)
            frame_from(lport, mac);
        return std::exchange(heard, "");
    };

    EXPECT_OK(kel_l2_limit_handler_register(KEL_L2_LIMIT_AUTH, &handler));
    link_up({LET_GO});
    for (auto [mac, lport] : {std::pair{OF_PORT, PORT}, {OF_LET_GO, LET_GO}})
        ASSERT_EQ(mac_add(mac_entry(mac, lport, KEL_L2_TYPE_STATIC)), SYS_ERR_OK);
    authenticate(LET_GO, true);
    authenticate(LET_GO, false);
    EXPECT_OK(kel_auth_macBasedState_set(OTHER, SYS_ENABLED));
    EXPECT_OK(kel_l2_limit_portCtrl_set(KEL_L2_LIMIT_AUTH, OTHER, SYS_ENABLED));
    // Bruna has one action for the static addresses of all its ports, which only the start writes.
    const bool oneAction = sim_board.is_jut();
    EXPECT_EQ(moved({{OF_PORT, OTHER}, {OF_LET_GO, OTHER}}), oneAction ? "5>6 7>6 " : "5>6 ");

    ask(TOV_PSECURE_ENABLE_SET, tov_psecure_ioctl_t{.enable = SYS_ENABLED});
    ask(TOV_PSECURE_ENABLE_SET, tov_psecure_ioctl_t{.enable = SYS_DISABLED});
    EXPECT_EQ(moved({{OF_PORT, OTHER}, {OF_LET_GO, OTHER}}), oneAction ? "5>6 7>6 " : "");

    for (u32 lport : {PORT, LET_GO})
        authenticate(lport, true);
    EXPECT_EQ(moved({{OF_PORT, OTHER}, {OF_LET_GO, OTHER}, {OF_PORT, LET_GO}}), "5>6 7>6 5>7 ");
}

TEST_P(Auth, MacBasedPortIsAuthorizedWhileItHasAnAdmittedAddress)
{
    learn(PORT, B);
    EXPECT_OK(kel_auth_macBasedState_set(PORT, SYS_ENABLED));
    EXPECT_OK(kel_auth_macBasedState_set(OTHER, SYS_ENABLED));
    EXPECT_FALSE(chip_mac(B));
    EXPECT_EQ(limit_row(PORT), "N/A 0 fwd trap");

    // Withdrawing an address that was never admitted leaves it, and the count, alone.
    EXPECT_OK(mac_add(mac_entry(A, OTHER, KEL_L2_TYPE_STATIC)));
    EXPECT_EQ(kel_auth_macBasedAuthMac_del(1, PORT, &A), SYS_ERR_L2_NOT_FOUND);
    EXPECT_EQ(mac_search(A), mac_entry(A, OTHER, KEL_L2_TYPE_STATIC));
    EXPECT_EQ(chip_mac(A)->port, chip_port(OTHER));

    for (const sys_mac_t &mac : {A, B, A})
        EXPECT_OK(kel_auth_macBasedAuthMac_add(1, PORT, &mac));
    EXPECT_EQ(mac_search(A), mac_entry(A, PORT, KEL_L2_TYPE_AUTHENTICATED));
    EXPECT_OK(kel_auth_portBasedAuthStatus_set(7, KEL_AUTH_STATUS_AUTHORIZING));
    EXPECT_OK(kel_auth_portGuestVlan_add(7));
    EXPECT_THAT(proc("auth/info"), HasSubstr("\n5   -      -       -     -      -       unauth  (2)   *       \n"
                                             "6   -      *       -     -      -       unauth  (0)   -       \n"
                                             "7   -      *       -     *      authing -             *       \n"));

    EXPECT_OK(kel_auth_macBasedAuthMac_del(1, PORT, &A));
    EXPECT_EQ(kel_auth_macBasedAuthMac_del(1, PORT, &A), SYS_ERR_L2_NOT_FOUND);
    EXPECT_EQ(unflooded(), chip_ports({OTHER}));

    EXPECT_OK(kel_auth_macBasedAuthMac_add(1, OTHER, &B));
    EXPECT_EQ(unflooded(), chip_ports({PORT})) << "its last address has moved";
    EXPECT_OK(kel_auth_macBasedAuthMac_del(1, OTHER, &B));
    EXPECT_EQ(unflooded(), chip_ports({PORT, OTHER}));

    EXPECT_OK(kel_auth_macBasedState_set(PORT, SYS_DISABLED));
    EXPECT_EQ(unflooded(), chip_ports({OTHER}));
    EXPECT_EQ(limit_row(PORT), "N/A - fwd copy");
}

// The MAC table cannot tell what a port has admitted: a user may have put another entry in an admitted one's place, or
// deleted it. The port has admitted the address until it is withdrawn, and a withdraw takes nothing else from the
// table.
TEST_P(Auth, AnAddressCountsFromItsAdmissionToItsWithdrawalWhateverTheTableHolds)
{
    const struct {
        const char *change;
        std::optional<kel_l2_macEntry_t> user; // what a user puts in the admitted entry's place
    } changes[] = {
        {"replaced on the port", mac_entry(A, PORT, KEL_L2_TYPE_STATIC)},
        {"replaced on another port", mac_entry(A, OTHER, KEL_L2_TYPE_STATIC)},
        {"deleted", std::nullopt},
    };
    EXPECT_OK(kel_auth_macBasedState_set(PORT, SYS_ENABLED));

    for (const auto &[change, user] : changes) {
        SCOPED_TRACE(change);
        const auto by_user = [&user] { EXPECT_OK(user ? mac_add(*user) : mac_del(A)); };

        for (const sys_mac_t &mac : {A, B})
            EXPECT_OK(kel_auth_macBasedAuthMac_add(1, PORT, &mac));
        by_user();
        EXPECT_OK(kel_auth_macBasedAuthMac_add(1, PORT, &A));
        EXPECT_EQ(mac_search(A), mac_entry(A, PORT, KEL_L2_TYPE_AUTHENTICATED));
        EXPECT_EQ(admitted(PORT), 2u) << "admitted again, not twice";

        by_user();
        EXPECT_OK(kel_auth_macBasedAuthMac_del(1, PORT, &B));
        EXPECT_EQ(unflooded(), chip_ports({}));
        EXPECT_OK(kel_auth_macBasedAuthMac_del(1, PORT, &A));
        EXPECT_EQ(admitted(PORT), 0u);
        EXPECT_EQ(unflooded(), chip_ports({PORT}));
        EXPECT_EQ(announced, ports({PORT}));
        EXPECT_EQ(mac_search(A), user);
        EXPECT_EQ(chip_mac(A).has_value(), user.has_value());
        EXPECT_EQ(kel_auth_macBasedAuthMac_del(1, PORT, &A), SYS_ERR_L2_NOT_FOUND);

        if (user) {
            EXPECT_OK(mac_del(A));
        }
    }
}

// 802.1X holds a port closed while the port is unauthorized or authorizing, MAC-based authentication until the port
// has admitted an address. The port opens only once neither does.
TEST_P(Auth, APortStaysClosedWhileEitherMethodHoldsIt)
{
    using step_t = std::pair<sys_err_t (*)(u32 lport), bool>; // and whether the port is closed after it
    const struct {
        const char *story;
        std::vector<step_t> steps;
    } stories[] = {
        {"802.1X ends while MAC-based authentication has admitted nothing",
         {{dot1x_on, true}, {mac_based_on, true}, {dot1x_off, true}, {admit<A>, false}}},
        {"MAC-based authentication ends while 802.1X has not authorized the port",
         {{mac_based_on, true},
          {dot1x_on, true},
          {mac_based_off, true},
          {dot1x_status<KEL_AUTH_STATUS_AUTHORIZED>, false}}},
        {"an address is admitted while 802.1X has not authorized the port",
         {{dot1x_on, true},
          {mac_based_on, true},
          {admit<A>, true},
          {dot1x_status<KEL_AUTH_STATUS_AUTHORIZING>, true},
          {dot1x_status<KEL_AUTH_STATUS_AUTHORIZED>, false},
          {dot1x_status<KEL_AUTH_STATUS_UNAUTHORIZED>, true},
          {dot1x_off, false}}},
        {"MAC-based authentication is enabled again on a port with admitted addresses",
         {{mac_based_on, true},
          {admit<A>, false},
          {admit<B>, false},
          {mac_based_on, false},
          {withdraw<A>, false},
          {withdraw<B>, true},
          {mac_based_off, false}}},
    };
    u32 lport = PORT;
    link_up({7, 8});

    for (const auto &[story, steps] : stories) {
        SCOPED_TRACE(story);
        for (u32 step = 0; step < steps.size(); step++) {
            SCOPED_TRACE(step);
            const auto [run, closed] = steps[step];
            sys_logic_portmask_t unauthorized;

            EXPECT_OK(run(lport));
            EXPECT_OK(kel_auth_unauthPortmask_get(&unauthorized));
            EXPECT_EQ(unauthorized.test(lport), closed);
            EXPECT_EQ(announced.test(lport), closed);
            EXPECT_EQ(unflooded().test(chip_port(lport)), closed);
            EXPECT_EQ(reached_by_the_cpu().test(chip_port(lport)), !closed);
            if (closed) {
                EXPECT_THAT(limit_row(lport), testing::StartsWith("N/A 0 "));
            }
        }
        lport++;
    }
}

// A trunk member goes by its trunk: authentication starts on none, and the trunk's authorization holds the chip ports
// of its members, those that join included. A port that leaves goes by its own again.
TEST_P(Auth, TrunkMembersAreClosedAndOpenedAsTheirTrunkIs)
{
    const std::string own = limit_row(3);

    // Each kind on a trunk that was never given anything.
    for (u32 id = 0; id < std::size(TRUNK_KINDS); id++) {
        const auto &[kind, set, del] = TRUNK_KINDS[id];
        SCOPED_TRACE(kind);
        sys_logic_portmask_t unauthorized;
        u32 status, macBased;

        set(id, {1, 2});
        for (sys_err_t (*start)(u32) : {dot1x_on, dot1x_status<KEL_AUTH_STATUS_UNAUTHORIZED>,
                                        dot1x_status<KEL_AUTH_STATUS_AUTHORIZED>, mac_based_on, admit<A>})
            EXPECT_EQ(start(1), SYS_ERR_AUTH_TRUNK_MEMBER);
        EXPECT_OK(kel_auth_portBasedAuthStatus_get(1, &status));
        EXPECT_OK(kel_auth_macBasedState_get(1, &macBased));
        EXPECT_EQ(std::pair(status, macBased), std::pair(u32{KEL_AUTH_STATUS_OFF}, u32{SYS_DISABLED}));
        EXPECT_OK(kel_auth_unauthPortmask_get(&unauthorized));
        EXPECT_EQ(unauthorized, ports({}));
        EXPECT_FALSE(chip_mac(A));
        EXPECT_EQ(limit_row(1), own);

        // PORT is closed by its own authentication before it joins.
        EXPECT_OK(dot1x_on(PORT));
        EXPECT_OK(dot1x_on(trunk(id)));
        EXPECT_EQ(unflooded(), chip_ports({1, 2, PORT}));
        EXPECT_EQ(limit_row(1), "N/A 0 fwd trap");

        set(id, {2, 3, PORT});
        EXPECT_EQ(unflooded(), chip_ports({2, 3, PORT}));
        EXPECT_EQ(limit_row(3), "N/A 0 fwd trap");
        EXPECT_EQ(limit_row(1), own);

        EXPECT_OK(dot1x_status<KEL_AUTH_STATUS_AUTHORIZED>(trunk(id)));
        EXPECT_EQ(unflooded(), chip_ports({}));
        EXPECT_EQ(limit_row(PORT), "N/A - fwd trap");

        EXPECT_OK(dot1x_on(trunk(id)));
        ask(del, tov_trunk_ioctl_t{.group = {id}});
        EXPECT_EQ(unflooded(), chip_ports({PORT}));
        EXPECT_EQ(limit_row(PORT), "N/A 0 fwd trap");
        EXPECT_EQ(limit_row(3), own);

        EXPECT_OK(dot1x_off(PORT));
        EXPECT_OK(dot1x_off(trunk(id)));
    }
}

// A trunk has its authentication, off until it is given some, as every port has. A port that its own holds closed
// learns and is flooded to as its open trunk is while it is a member, and is closed again by its own once it has left.
TEST_P(Auth, APortClosedByItselfIsOpenWhileAMemberOfAnOpenTrunk)
{
    for (const auto &[way, form, leave] : TRUNK_LEAVES) {
        SCOPED_TRACE(way);
        for (sys_err_t (*close)(u32) : {dot1x_on, mac_based_on}) {
            EXPECT_OK(close(PORT));
            EXPECT_OK(kel_auth_unauthPktAction_set(PORT, QON_L2_ACTION_DROP));

            form(0, {PORT, 3});
            EXPECT_EQ(unflooded(), chip_ports({}));
            EXPECT_EQ(learn(PORT, A), QON_L2_ACTION_FORWARD);
            EXPECT_TRUE(chip_mac(A));

            leave(0, {PORT, 3});
            EXPECT_EQ(unflooded(), chip_ports({PORT}));
            EXPECT_EQ(limit_row(PORT), "N/A 0 drop trap");
            EXPECT_NE(learn(PORT, B), QON_L2_ACTION_FORWARD);
            EXPECT_FALSE(chip_mac(B));

            EXPECT_OK(dot1x_off(PORT));
            EXPECT_OK(mac_based_off(PORT));
            EXPECT_OK(kel_l2_mac_clearByPort(PORT));
            static_trunk(0, {});
        }
    }
}

// Hov chips name one member in an address of a trunk. A withdraw takes the address that the port admitted out of the
// chip wherever the chip has it, and tells of a failure while it is there.
TEST_P(Auth, AnAddressAdmittedOnATrunkFollowsItsMembersAndLeavesWhenWithdrawn)
{
    const struct {
        const char *change;
        std::initializer_list<u32> members;
        bool refused; // the chip's read of the address as the members change, on hov chips
        u32 on;       // the member that hov chips name
    } changes[] = {
        {"members replaced", {2, 3}, false, 2},
        {"not moved by a refusing chip", {2}, true, 1},
        {"no members left", {}, false, 1},
    };

    for (const auto &[change, members, refused, on] : changes) {
        SCOPED_TRACE(change);
        static_trunk(0, {1, 2});
        EXPECT_OK(mac_based_on(trunk(0)));
        EXPECT_OK(admit<A>(trunk(0)));

        if (refused && !sim_board.is_jut())
            fail("qon_l2_addr_get", {.code = QON_ERR_TIMEOUT});
        static_trunk(0, members);
        if (!sim_board.is_jut()) {
            EXPECT_EQ(chip_mac(A)->port, chip_port(on));
        }

        fail("qon_l2_addr_del", {.code = QON_ERR_TIMEOUT});
        EXPECT_EQ(withdraw<A>(trunk(0)), SYS_ERR_TIMEOUT);
        EXPECT_TRUE(chip_mac(A));
        EXPECT_OK(withdraw<A>(trunk(0)));
        EXPECT_FALSE(chip_mac(A));
        EXPECT_FALSE(mac_search(A));
        EXPECT_EQ(withdraw<A>(trunk(0)), SYS_ERR_L2_NOT_FOUND);

        static_trunk(0, {1, 2});
        EXPECT_OK(mac_based_off(trunk(0)));
    }
}

// A trunk's direction holds every member's chip port, those that join included. One given to a member waits until it
// has left, by any way; a port never given one leaves with what its chip port had before, also after the chip refused
// to tell it once.
TEST_P(Auth, ADirectionGoesToEveryMemberAndAPortLeavesWithItsOwn)
{
    const auto miss = [](std::initializer_list<u32> lports) {
        std::vector<u32> actions;

        for (u32 lport : lports)
            actions.push_back(sim_l2.missAction.at(chip_port(lport), QON_L2_MISS_UCAST));
        return actions;
    };
    constexpr u32 DROP = QON_L2_ACTION_DROP, FLOOD = QON_L2_ACTION_FLOOD_IN_VLAN;

    u32 fresh = 10; // a port never given a direction
    u32 id = 0;     // a trunk never given one

    for (const auto &[way, form, leave] : TRUNK_LEAVES) {
        SCOPED_TRACE(way);
        const std::vector before = miss({fresh});
        EXPECT_OK(kel_auth_direction_set(PORT, KEL_AUTH_DIRECTION_IN));
        form(id, {fresh, 2});
        fail("qon_l2_portLookupMissAction_get", {.code = QON_ERR_TIMEOUT});
        EXPECT_EQ(kel_auth_direction_set(trunk(id), KEL_AUTH_DIRECTION_BOTH), SYS_ERR_TIMEOUT);
        EXPECT_OK(kel_auth_direction_set(trunk(id), KEL_AUTH_DIRECTION_BOTH));
        EXPECT_EQ(miss({fresh, 2}), std::vector({DROP, DROP}));

        leave(id, {fresh, 2});
        form(id, {PORT, 2});
        EXPECT_EQ(miss({PORT, 2}), std::vector({DROP, DROP}));
        EXPECT_OK(kel_auth_direction_set(PORT, KEL_AUTH_DIRECTION_BOTH));
        EXPECT_OK(kel_auth_direction_set(PORT, KEL_AUTH_DIRECTION_IN));
        EXPECT_EQ(miss({PORT}), std::vector({DROP}));

        leave(id, {PORT, 2});
        EXPECT_EQ(miss({PORT, fresh}), std::vector({FLOOD, before[0]}));
        static_trunk(id++, {});
        fresh++;
    }
}

TEST_P(Auth, DirectionAndActionAreReadBackFromTheChip)
{
    u32 value;

    for (auto [set, chip, read] : {std::tuple{0u, QON_L2_ACTION_DROP, 0u}, {9, QON_L2_ACTION_FLOOD_IN_VLAN, 1}}) {
        EXPECT_OK(kel_auth_direction_set(PORT, set));
        EXPECT_EQ(sim_l2.missAction.at(chip_port(PORT), QON_L2_MISS_UCAST), chip);
        EXPECT_OK(kel_auth_direction_get(PORT, &value));
        EXPECT_EQ(value, read);
    }
    for (auto [set, chip] : {std::pair{3u, QON_L2_ACTION_COPY}, {7, QON_L2_ACTION_FORWARD}}) {
        EXPECT_OK(kel_auth_unauthPktAction_set(PORT, set));
        EXPECT_EQ(sim_l2.exceedAction.at(chip_port(PORT)), chip);
        EXPECT_OK(kel_auth_unauthPktAction_get(PORT, &value));
        EXPECT_EQ(value, chip);
    }
}

TEST_P(Auth, EapolIsTrappedOnItsPortsWhileItIsOn)
{
    const bool jut = sim_board.is_jut(); // the other chips' rule does not match on the other ports

    static_trunk(0, {1, 2});
    EXPECT_OK(kel_auth_portEapolEnable_set(PORT, SYS_ENABLED));
    EXPECT_EQ(eapol_action(PORT), QON_TRAP_MGMT_ACTION_DROP);

    EXPECT_OK(kel_auth_eapolEnable_set(SYS_ENABLED));
    EXPECT_EQ(eapol_action(PORT), QON_TRAP_MGMT_ACTION_TRAP);
    EXPECT_EQ(eapol_action(OTHER), jut ? QON_TRAP_MGMT_ACTION_DROP : QON_TRAP_MGMT_ACTION_FORWARD);

    EXPECT_OK(kel_auth_eapolDisableAction_set(KEL_AUTH_EAPOL_FLOOD));
    EXPECT_EQ(eapol_action(PORT), QON_TRAP_MGMT_ACTION_TRAP);
    EXPECT_EQ(eapol_action(OTHER), QON_TRAP_MGMT_ACTION_FORWARD);
    EXPECT_THAT(proc("auth/info"), testing::StartsWith("EAPoL State: enabled\nEAPoL Disable Act: flood\n\nLP "));

    EXPECT_OK(kel_auth_eapolEnable_set(SYS_DISABLED));
    EXPECT_EQ(eapol_action(PORT), QON_TRAP_MGMT_ACTION_FORWARD);

    EXPECT_OK(kel_auth_eapolDisableAction_set(KEL_AUTH_EAPOL_TRAP));
    EXPECT_EQ(eapol_action(PORT), jut ? QON_TRAP_MGMT_ACTION_TRAP : QON_TRAP_MGMT_ACTION_DROP);
}

class AuthEapol : public Auth {
protected:
    // The front ports 0 to 8 that trap EAPoL frames.
    static sys_logic_portmask_t trapped()
    {
        sys_logic_portmask_t lports{};

        for (u32 lport = 0; lport <= 8; lport++)
            lports.set(lport, eapol_action(lport) == QON_TRAP_MGMT_ACTION_TRAP);
        return lports;
    }
};
RUN_ON(AuthEapol,
       std::vector<Board>{
           {"X1A", SIM_BOARD_REFERENCE}, {"X1B", SIM_BOARD_REFERENCE}, {"X2A"}, {"X3A", SIM_BOARD_REFERENCE}, {"X3B"}});

// A member traps as its trunk does, and a port that has left by its own setting and the global one, whatever changed
// while it was a member.
TEST_P(AuthEapol, AMemberIsTrappedAsItsTrunkIs)
{
    for (const auto &[kind, set, del] : TRUNK_KINDS) {
        SCOPED_TRACE(kind);
        EXPECT_OK(kel_auth_init());
        set(0, {1, 2});
        set(1, {5, 6});
        EXPECT_OK(kel_auth_portEapolEnable_set(trunk(0), SYS_ENABLED));
        EXPECT_OK(kel_auth_portEapolEnable_set(5, SYS_ENABLED));
        EXPECT_OK(kel_auth_eapolEnable_set(SYS_ENABLED));
        EXPECT_EQ(trapped(), ports({1, 2}));

        set(0, {2, 3, 4});
        EXPECT_EQ(trapped(), ports({2, 3, 4}));

        EXPECT_OK(kel_auth_portEapolEnable_set(4, SYS_ENABLED));
        EXPECT_OK(kel_auth_eapolEnable_set(SYS_DISABLED));
        EXPECT_EQ(trapped(), ports({}));
        ask(del, tov_trunk_ioctl_t{.group = {0}});
        EXPECT_EQ(trapped(), ports({}));

        EXPECT_OK(kel_auth_eapolEnable_set(SYS_ENABLED));
        EXPECT_EQ(trapped(), ports({4}));
        set(1, {6});
        EXPECT_EQ(trapped(), ports({4, 5}));

        ask(del, tov_trunk_ioctl_t{.group = {1}});
    }
}

TEST_P(Auth, FailureLeavesThePortAsItWasKnown)
{
    u32 status;

    EXPECT_EQ(kel_auth_portBasedState_set(PORT, 2), SYS_ERR_INPUT);
    EXPECT_EQ(kel_auth_portBasedAuthStatus_set(LOGIC_PORTS, 1), SYS_ERR_PORT_ID);
    EXPECT_EQ(kel_auth_macBasedState_set(trunk(0), SYS_ENABLED), SYS_ERR_TRUNK_EMPTY);
    EXPECT_EQ(kel_auth_macBasedAuthMac_add(4095, PORT, &A), SYS_ERR_VLAN_VID);
    EXPECT_EQ(kel_auth_macBasedAuthMac_del(1, PORT, nullptr), SYS_ERR_NULL_POINTER);

    fail("qon_l2_ucastAddr_flush", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(kel_auth_portBasedState_set(PORT, SYS_ENABLED), SYS_ERR_TIMEOUT);
    EXPECT_OK(kel_auth_portBasedAuthStatus_get(PORT, &status));
    EXPECT_EQ(status, KEL_AUTH_STATUS_OFF);

    EXPECT_OK(kel_auth_macBasedState_set(OTHER, SYS_ENABLED));
    fail("qon_l2_addr_add", {.code = QON_ERR_L2_FULL});
    EXPECT_EQ(kel_auth_macBasedAuthMac_add(1, OTHER, &A), SYS_ERR_L2_FULL);
    EXPECT_EQ(unflooded(), chip_ports({OTHER}));

    // An address that the table could not let go of is still admitted.
    EXPECT_OK(kel_auth_macBasedAuthMac_add(1, OTHER, &A));
    fail("qon_l2_addr_del", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(kel_auth_macBasedAuthMac_del(1, OTHER, &A), SYS_ERR_TIMEOUT);
    EXPECT_EQ(unflooded(), chip_ports({}));
    EXPECT_OK(kel_auth_macBasedAuthMac_del(1, OTHER, &A));
    EXPECT_EQ(unflooded(), chip_ports({OTHER}));
}

// A static entry in the chip that the database does not count would let the host through unauthenticated.
TEST_P(Auth, AnAdmissionThatTheDatabaseHasNoRoomForLeavesNoEntry)
{
    EXPECT_OK(kel_auth_macBasedState_set(PORT, SYS_ENABLED));
    EXPECT_OK(kel_auth_unauthPktAction_set(PORT, QON_L2_ACTION_DROP));

    // Multicast groups take every entry but the switch's own address's.
    groups_take(l2db().num.capacity - 1);
    EXPECT_EQ(kel_auth_macBasedAuthMac_add(1, PORT, &A), SYS_ERR_L2_FULL);
    EXPECT_FALSE(chip_mac(A));
    EXPECT_EQ(frame_from(PORT, A), QON_L2_ACTION_DROP);
    EXPECT_EQ(admitted(PORT), 0u);
    EXPECT_EQ(unflooded(), chip_ports({PORT}));

    groups_take(0);
    EXPECT_OK(kel_auth_macBasedAuthMac_add(1, PORT, &A));
    EXPECT_EQ(mac_search(A), mac_entry(A, PORT, KEL_L2_TYPE_AUTHENTICATED));
    EXPECT_EQ(frame_from(PORT, A), QON_L2_ACTION_FORWARD);
    EXPECT_EQ(admitted(PORT), 1u);
    EXPECT_EQ(unflooded(), chip_ports({}));
}

// A refused admission has put nothing in the table, and takes nothing out of it: neither a user's entry, nor the
// address as another port has admitted it, nor a host that the chip has learned.
TEST_P(Auth, ARefusedAdmissionLeavesOtherOwnersEntries)
{
    const struct {
        const char *owner;
        void (*own)();
        void (*refuse)();
        kel_l2_macEntry_t held;
    } owners[] = {
        {"a user's static on another port", [] { EXPECT_OK(mac_add(mac_entry(A, 4, KEL_L2_TYPE_STATIC))); },
         [] { fail("qon_l2_addr_add", {.code = QON_ERR_L2_FULL}); }, mac_entry(A, 4, KEL_L2_TYPE_STATIC)},
        {"another port's admission", [] { EXPECT_OK(kel_auth_macBasedAuthMac_add(1, OTHER, &A)); },
         [] { fail("qon_l2_addr_add", {.code = QON_ERR_L2_FULL}); }, mac_entry(A, OTHER, KEL_L2_TYPE_AUTHENTICATED)},
        {"a host learned on another port", [] { learn(4, A); }, [] { groups_take(l2db().num.capacity - 1); },
         mac_entry(A, 4)},
    };
    EXPECT_OK(kel_auth_macBasedState_set(PORT, SYS_ENABLED));
    EXPECT_OK(kel_auth_macBasedState_set(OTHER, SYS_ENABLED));

    for (const auto &[owner, own, refuse, held] : owners) {
        SCOPED_TRACE(owner);
        own();
        const bool admittedByOther = held.type == KEL_L2_TYPE_AUTHENTICATED;

        refuse();
        EXPECT_EQ(kel_auth_macBasedAuthMac_add(1, PORT, &A), SYS_ERR_L2_FULL);
        groups_take(0);
        const std::optional<qon_l2_ucastAddr_t> inChip = chip_mac(A);
        const u32 flags = held.type == KEL_L2_TYPE_DYNAMIC ? 0 : u32{QON_L2_FLAG_STATIC};
        EXPECT_TRUE(inChip && inChip->port == chip_port(held.lport) && inChip->flags == flags);
        EXPECT_EQ(mac_search(A), held);
        EXPECT_EQ(frame_from(held.lport, A), QON_L2_ACTION_FORWARD);
        EXPECT_EQ(admitted(PORT), 0u);
        EXPECT_EQ(admitted(OTHER), admittedByOther ? 1u : 0u);
        EXPECT_EQ(unflooded(), admittedByOther ? chip_ports({PORT}) : chip_ports({PORT, OTHER}));

        if (admittedByOther) {
            EXPECT_OK(kel_auth_macBasedAuthMac_del(1, OTHER, &A));
        } else {
            EXPECT_OK(mac_del(A));
        }
    }
}

// The table holds an address once, so room for its capacity is room for every admitted address, but for those that
// it no longer holds.
class AuthSmallTable : public Auth {
protected:
    static constexpr u32 CAPACITY = 200;

    void prepare() override { sim_board.device.l2_learn_limit_cnt_wo_cam_max = CAPACITY; }
};
RUN_ON(AuthSmallTable, std::vector<Board>{{}});

TEST_P(AuthSmallTable, AnAdmissionBeyondTheCapacityIsRefusedAndLeavesNoEntry)
{
    const auto admit = [](u16 host) {
        const sys_mac_t mac = host_mac(host);
        return kel_auth_macBasedAuthMac_add(1, PORT, &mac);
    };
    const sys_mac_t first = host_mac(1), last = host_mac(0x501);
    EXPECT_OK(kel_auth_macBasedState_set(PORT, SYS_ENABLED));

    // The switch's own address takes an entry, and users delete two admitted ones.
    for (u16 host = 1; host < CAPACITY; host++)
        ASSERT_EQ(admit(host), SYS_ERR_OK);
    ASSERT_EQ(mac_del(first), SYS_ERR_OK);
    EXPECT_OK(admit(0x500));
    ASSERT_EQ(mac_del(host_mac(2)), SYS_ERR_OK);

    EXPECT_EQ(admit(0x501), SYS_ERR_L2_FULL);
    EXPECT_FALSE(chip_mac(last));
    EXPECT_FALSE(mac_search(last));
    EXPECT_EQ(admitted(PORT), CAPACITY);

    EXPECT_OK(kel_auth_macBasedAuthMac_del(1, PORT, &first));
    EXPECT_OK(admit(0x501));
    EXPECT_EQ(mac_search(last), mac_entry(last, PORT, KEL_L2_TYPE_AUTHENTICATED));
}

} // namespace
