#include "tests/support/psecure.h"

#include <thread>

#include "plat/kel/auth/kel_auth.h"
#include "tests/support/log.h"
#include "tests/support/port.h"
#include "tests/support/trunk.h"
#include "tests/support/vlan.h"

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

namespace {

constexpr u32 PORT = 5, OTHER = 6;
constexpr sys_mac_t A = host_mac(0xA), B = host_mac(0xB), C = host_mac(0xC), D = host_mac(0xD);
constexpr u32 LEARNED = KEL_L2_TYPE_SECURE_DYNAMIC, STICKY = KEL_L2_TYPE_SECURE_STICKY;
constexpr u32 STATIC = KEL_L2_TYPE_SECURE_STATIC;

constexpr kel_psecure_portCfg_t classic(u32 max, u32 action = KEL_PSECURE_ACTION_DISCARD_LOG, u32 trapWait = 0)
{
    return {SYS_ENABLED, KEL_PSECURE_MODE_CLASSIC, max, action, trapWait};
}

constexpr kel_psecure_portCfg_t dynamic(u32 max, u32 action = KEL_PSECURE_ACTION_DISCARD_LOG, u32 trapWait = 0)
{
    return {SYS_ENABLED, KEL_PSECURE_MODE_DYNAMIC, max, action, trapWait};
}

sys_err_t configure(u32 lport, const kel_psecure_portCfg_t &cfg)
{
    return command(TOV_PSECURE_PORT_SET, tov_psecure_ioctl_t{.port = {lport, cfg}});
}

sys_err_t secure_add(const sys_mac_t &mac, u32 type = STATIC, u32 vid = 1, u32 lport = PORT)
{
    return command(TOV_PSECURE_MAC_ADD, tov_psecure_ioctl_t{.entry = mac_entry(mac, lport, type, vid)});
}

sys_err_t secure_del(const sys_mac_t &mac, u32 type = STATIC, u32 lport = PORT)
{
    return command(TOV_PSECURE_MAC_DEL, tov_psecure_ioctl_t{.entry = mac_entry(mac, lport, type)});
}

// Sticky, static and total.
std::vector<u32> counts()
{
    const kel_psecure_portInfo_t info = psecure_info(PORT);
    return {info.sticky, info.statics, info.total};
}

bool pinned_in_chip(const sys_mac_t &mac)
{
    const auto entry = chip_mac(mac);
    return entry && entry->flags & QON_L2_FLAG_STATIC && entry->port == chip_port(PORT);
}

// An entry for the address A that is not port security's, and how it comes into the table.
struct Holder {
    const char *holder;
    void (*hold)();
    kel_l2_macEntry_t held;
};

// Those on PORT.
const Holder OTHER_OWNERS_ON_THE_PORT[] = {
    {"a user's static on the port", [] { ASSERT_EQ(mac_add(mac_entry(A, PORT, KEL_L2_TYPE_STATIC)), SYS_ERR_OK); },
     mac_entry(A, PORT, KEL_L2_TYPE_STATIC)},
    {"an address admitted on the port", [] { ASSERT_EQ(kel_auth_macBasedAuthMac_add(1, PORT, &A), SYS_ERR_OK); },
     mac_entry(A, PORT, KEL_L2_TYPE_AUTHENTICATED)},
};

class Psecure : public Switch {
protected:
    void SetUp() override
    {
        Switch::SetUp();
        system_ready();
        link_up({PORT, OTHER});
    }
};

class PsecureOn : public Psecure, public testing::WithParamInterface<Board> {
protected:
    Board board() const override { return GetParam(); }
};

RUN_ON(PsecureOn, EACH_FAMILY);

TEST_P(PsecureOn, ClassicPortSticksUpToItsMaximumAndShutsDownOnTheNextSource)
{
    psecure_port(PORT, classic(2, KEL_PSECURE_ACTION_SHUTDOWN));
    EXPECT_EQ(limit_row(PORT), "psecure 0 trap fwd");

    frame_from(PORT, A);
    frame_from(PORT, B);
    EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(A, PORT, STICKY), mac_entry(B, PORT, STICKY)));
    EXPECT_TRUE(pinned_in_chip(A) && pinned_in_chip(B));
    EXPECT_THAT(counts(), ElementsAre(2, 0, 2));
    EXPECT_THAT(sent_frames(), IsEmpty());
    EXPECT_EQ(frame_from(PORT, A), QON_L2_ACTION_FORWARD);
    EXPECT_TRUE(port_enabled(PORT));

    frame_from(PORT, C);
    const auto sent = messages(TOV_MSG_PSECURE_VIOLATION);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].as<kel_psecure_violation_t>().lport, PORT);
    EXPECT_EQ(sent[0].as<kel_psecure_violation_t>().mac, C);
    EXPECT_THAT(system_log("PSECURE"), ElementsAre("%PSECURE-2-PSECURE_VIOLATION: Security violation occurred, caused "
                                                   "by MAC address (02:00:00:bb:00:0c) on GigabitEthernet6"));
    EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, PORT), KEL_PORT_ERRDISABLE_PSECURE);
    EXPECT_FALSE(port_enabled(PORT));
    EXPECT_FALSE(chip_mac(C));
}

TEST_F(Psecure, EachActionDecidesWhatTheChipAndTheCpuDoAtTheMaximum)
{
    struct {
        u32 action;
        const char *exceed;
        size_t reports;
    } cases[] = {
        {KEL_PSECURE_ACTION_DISCARD, "drop", 0},
        {KEL_PSECURE_ACTION_DISCARD_LOG, "trap", 1},
        {KEL_PSECURE_ACTION_FORWARD, "fwd", 0},
    };

    for (auto [action, exceed, reports] : cases) {
        SCOPED_TRACE(action);
        psecure_port(OTHER, dynamic(1, action));
        psecure_port(PORT, classic(1, action));
        frame_from(PORT, A);
        EXPECT_EQ(limit_row(OTHER), std::string("psecure 1 ") + exceed + " fwd");
        EXPECT_EQ(limit_row(PORT), std::string("psecure 0 ") + exceed + " fwd");

        for (u32 lport : {PORT, OTHER}) {
            receive_frame(lport, Frame{.smac = B}, {.reason = DRV_NIC_REASON_LEARN_LIMIT});
            receive_frame(lport, Frame{.smac = C});
            EXPECT_EQ(psecure_info(lport).violations, 1u) << "a new action starts a new count";
            EXPECT_EQ(messages(TOV_MSG_PSECURE_VIOLATION).size(), reports);
            EXPECT_TRUE(port_enabled(lport));
        }
    }
}

TEST_F(Psecure, BurstOfTheLastAdmittedHostIsNoViolation)
{
    psecure_port(PORT, classic(1, KEL_PSECURE_ACTION_SHUTDOWN));

    for (int i = 0; i < 3; i++)
        trap_frame(PORT, Frame{.smac = A}, {.reason = DRV_NIC_REASON_LEARN_LIMIT, .vid = 1});
    advance(10 * HANDLER_LATENCY);

    EXPECT_TRUE(pinned_in_chip(A));
    EXPECT_EQ(psecure_info(PORT).violations, 0u);
    EXPECT_TRUE(port_enabled(PORT));
}

// A host that the MAC table has no room for is below the port's maximum all the same: its frame is dropped, and its
// next frame, once there is room, makes it sticky.
TEST_F(Psecure, AHostThatTheTableHasNoRoomForIsNoViolation)
{
    static constexpr auto in_bucket = [](u32 host) { return host_mac(u16(host * SIM_L2_BUCKETS)); };
    const sys_mac_t newcomer = in_bucket(SIM_L2_BUCKET_SLOTS);
    const struct {
        const char *lack;
        void (*take)();
        void (*give)();
    } lacks[] = {
        {"a full bucket in the chip",
         [] {
             for (u32 host = 0; host < SIM_L2_BUCKET_SLOTS; host++)
                 learn(OTHER, in_bucket(host));
         },
         [] { age_out(in_bucket(0)); }},
        {"a full database", [] { l2db().num.mcast = l2db().num.capacity; }, [] { l2db().num.mcast = 0; }},
    };

    for (u32 mode : {0u, SYS_L2_MODE_ON}) {
        for (auto [lack, take, give] : lacks) {
            SCOPED_TRACE(testing::Message() << lack << ", database mode " << mode);
            l2db().dbMode = mode;
            psecure_port(PORT, {});
            psecure_port(PORT, classic(2, KEL_PSECURE_ACTION_SHUTDOWN));
            take();

            frame_from(PORT, newcomer);
            EXPECT_EQ(psecure_info(PORT).violations, 0u);
            EXPECT_THAT(messages(TOV_MSG_PSECURE_VIOLATION), IsEmpty());
            EXPECT_THAT(system_log("PSECURE"), IsEmpty());
            EXPECT_TRUE(port_enabled(PORT));
            EXPECT_THAT(psecure_store(PORT), IsEmpty());
            EXPECT_FALSE(chip_mac(newcomer));
            EXPECT_EQ(limit_row(PORT), "psecure 0 trap fwd");

            give();
            frame_from(PORT, newcomer);
            EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(newcomer, PORT, STICKY)));
            EXPECT_TRUE(pinned_in_chip(newcomer));
            EXPECT_EQ(psecure_info(PORT).violations, 0u);
            ask(TOV_L2_MAC_CLEAR, tov_l2_ioctl_t{.clear = {KEL_L2_CLEAR_PORT, OTHER}});
        }
    }
}

TEST_F(Psecure, TrapWaitTurnsTrapToDropAndBack)
{
    constexpr u32 LOG = KEL_PSECURE_ACTION_DISCARD_LOG;

    for (const kel_psecure_portCfg_t &cfg : {classic(1, LOG, 10), dynamic(1, LOG, 10)}) {
        SCOPED_TRACE(cfg.mode);
        psecure_port(PORT, cfg);
        frame_from(PORT, A);
        EXPECT_FALSE(psecure_info(PORT).trapActive);

        EXPECT_EQ(frame_from(PORT, B), QON_L2_ACTION_TRAP);
        EXPECT_EQ(frame_from(PORT, C), QON_L2_ACTION_DROP);
        const u32 allocations = calls("osapi_malloc_track");
        receive_frame(PORT, Frame{.smac = C}, {.reason = DRV_NIC_REASON_LEARN_LIMIT});
        EXPECT_EQ(calls("osapi_malloc_track"), allocations) << "by the classifiers";
        EXPECT_EQ(messages(TOV_MSG_PSECURE_VIOLATION).size(), 1u);

        advance(9s);
        EXPECT_EQ(psecure_info(PORT).trapLeft, 1u);
        EXPECT_EQ(frame_from(PORT, C), QON_L2_ACTION_DROP);
        advance(1s);
        EXPECT_EQ(frame_from(PORT, C), QON_L2_ACTION_TRAP);
        EXPECT_EQ(messages(TOV_MSG_PSECURE_VIOLATION).size(), 1u);
        EXPECT_TRUE(psecure_info(PORT).trapActive) << "the next settings must end this wait";
    }
}

TEST_F(Psecure, PortIsSecuredOnlyWhileTheFeatureIsOn)
{
    learn(PORT, A);
    learn(PORT, B);
    learn(OTHER, C);
    ASSERT_EQ(l2db_generate(), SYS_ERR_OK);

    EXPECT_EQ(configure(PORT, classic(3)), SYS_ERR_OK);
    EXPECT_EQ(limit_row(PORT), "N/A - drop fwd");
    EXPECT_THAT(psecure_store(PORT), IsEmpty());

    ask(TOV_PSECURE_ENABLE_SET, tov_psecure_ioctl_t{.enable = SYS_ENABLED});
    EXPECT_THAT(psecure_store(PORT), UnorderedElementsAre(mac_entry(A, PORT, STICKY), mac_entry(B, PORT, STICKY)));
    EXPECT_TRUE(pinned_in_chip(A) && pinned_in_chip(B));
    EXPECT_EQ(limit_row(PORT), "psecure 0 trap fwd");
    EXPECT_EQ(limit_row(OTHER), "N/A - drop fwd");

    ask(TOV_PSECURE_ENABLE_SET, tov_psecure_ioctl_t{.enable = SYS_DISABLED});
    EXPECT_THAT(psecure_store(PORT), IsEmpty());
    EXPECT_THAT(l2db_entries(), ElementsAre(mac_entry(C, OTHER)));
    EXPECT_FALSE(chip_mac(A) || chip_mac(B));
    EXPECT_EQ(limit_row(PORT), "N/A - drop fwd");
}

// Where the database does not follow the chip, its learned addresses are those that the last generation found. A host
// that has moved on since keeps sending from its new port, and one that has aged out takes no place under the
// maximum: only those that the chip still has on the port become sticky as it turns classic.
TEST_P(PsecureOn, TurningClassicOnMakesStickyOnlyTheHostsThatTheChipStillHasOnThePort)
{
    learn(PORT, A);
    learn(PORT, B);
    learn(PORT, C);
    ASSERT_EQ(l2db_generate(), SYS_ERR_OK);
    learn(OTHER, A);
    age_out(B);

    psecure_port(PORT, classic(2, KEL_PSECURE_ACTION_SHUTDOWN));
    EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(C, PORT, STICKY)));
    EXPECT_TRUE(pinned_in_chip(C));
    const std::optional<qon_l2_ucastAddr_t> moved = chip_mac(A);
    ASSERT_TRUE(moved);
    EXPECT_EQ(std::tuple(moved->port, moved->flags & QON_L2_FLAG_STATIC), std::tuple(chip_port(OTHER), 0u));
    EXPECT_EQ(frame_from(OTHER, A), QON_L2_ACTION_FORWARD);
    EXPECT_FALSE(chip_mac(B));

    frame_from(PORT, D);
    EXPECT_TRUE(pinned_in_chip(D));
    EXPECT_TRUE(port_enabled(PORT));
    EXPECT_THAT(counts(), ElementsAre(2, 0, 2));

    // A host that the chip cannot be asked about is not pinned; its next frame makes it sticky.
    psecure_port(PORT, {});
    learn(PORT, C);
    ASSERT_EQ(l2db_generate(), SYS_ERR_OK);
    fail("qon_l2_addr_get", {.code = QON_ERR_TIMEOUT});
    psecure_port(PORT, classic(2, KEL_PSECURE_ACTION_SHUTDOWN));
    EXPECT_THAT(psecure_store(PORT), IsEmpty());
    frame_from(PORT, C);
    EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(C, PORT, STICKY)));
    EXPECT_TRUE(pinned_in_chip(C));
}

// A database that follows the chip by polling compares only counts: a host that has moved on, and one that has aged
// out while another came, leave it as it was. Turning classic on pins neither of them.
TEST_P(PsecureOn, TurningClassicOnWhereTheDatabasePollsTheChipPinsOnlyWhatTheChipHasOnThePort)
{
    l2db().dbMode = SYS_L2_MODE_ON;
    learn(PORT, A);
    learn(PORT, B);
    advance(2s);
    ASSERT_THAT(l2db_entries(), UnorderedElementsAre(mac_entry(A, PORT), mac_entry(B, PORT)));
    learn(OTHER, A);
    age_out(B);
    learn(OTHER, C);
    advance(10s);
    ASSERT_THAT(l2db_entries(), UnorderedElementsAre(mac_entry(A, PORT), mac_entry(B, PORT)));

    psecure_port(PORT, classic(2, KEL_PSECURE_ACTION_SHUTDOWN));
    EXPECT_THAT(psecure_store(PORT), IsEmpty());
    const std::optional<qon_l2_ucastAddr_t> moved = chip_mac(A);
    ASSERT_TRUE(moved);
    EXPECT_EQ(std::tuple(moved->port, moved->flags & QON_L2_FLAG_STATIC), std::tuple(chip_port(OTHER), 0u));
    EXPECT_EQ(frame_from(OTHER, A), QON_L2_ACTION_FORWARD);
    EXPECT_FALSE(chip_mac(B));
    EXPECT_THAT(counts(), ElementsAre(0, 0, 0));
}

TEST_P(PsecureOn, NewSettingsKeepTheAddressesOnlyIfTheyStillFit)
{
    struct {
        kel_psecure_portCfg_t before, after;
        bool kept;
        bool given = false; // A and B static addresses, rather than hosts that send
    } cases[] = {
        {classic(3), classic(2), true},
        {classic(3), classic(1), false},
        {classic(3), dynamic(3), false},
        {dynamic(3), dynamic(2), true},
        {dynamic(3), dynamic(1), false},
        {dynamic(3), classic(3), true},
        {dynamic(3), {}, false},
        {dynamic(3), classic(1), false},
        {dynamic(3), dynamic(1), false, true},
        {dynamic(3), classic(1), false, true},
        {dynamic(3), classic(2), true, true},
    };

    for (auto &[before, after, kept, given] : cases) {
        SCOPED_TRACE(testing::Message() << before.mode << " to " << after.mode << " with " << after.max
                                        << (given ? ", given" : ""));
        psecure_port(PORT, {});
        psecure_port(PORT, before);
        for (const sys_mac_t &mac : {A, B}) {
            if (given) {
                ASSERT_EQ(secure_add(mac), SYS_ERR_OK);
            } else {
                frame_from(PORT, mac);
            }
        }

        psecure_port(PORT, after);
        EXPECT_EQ(chip_mac(A).has_value(), kept);
        EXPECT_EQ(psecure_info(PORT).total, kept ? 2u : 0u);
    }
}

// Below a lower maximum, a dynamic port's learned hosts go first; the static addresses that fit stay, also where the
// chip has refused the flush once, and the same settings set again finish it.
TEST_P(PsecureOn, ALowerMaximumTakesTheLearnedHostsBeforeTheStaticAddresses)
{
    psecure_port(PORT, dynamic(3));
    ASSERT_EQ(secure_add(A), SYS_ERR_OK);
    learn(PORT, B);
    learn(PORT, C);

    fail("qon_l2_ucastAddr_flush", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(configure(PORT, dynamic(1)), SYS_ERR_TIMEOUT);
    EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(A, PORT, STATIC)));
    EXPECT_TRUE(pinned_in_chip(A));

    EXPECT_EQ(configure(PORT, dynamic(1)), SYS_ERR_OK);
    EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(A, PORT, STATIC)));
    EXPECT_TRUE(pinned_in_chip(A));
    EXPECT_FALSE(chip_mac(B) || chip_mac(C));
    EXPECT_THAT(counts(), ElementsAre(0, 1, 1));
    EXPECT_EQ(limit_row(PORT), "psecure 0 trap fwd");
}

TEST_F(Psecure, DatabaseKeepsTheLearnedAddressesOfAnActivePortInTheStore)
{
    psecure_port(PORT, dynamic(2));
    learn(PORT, A);
    learn(PORT, B);
    learn(OTHER, C);
    EXPECT_FALSE(mac_search(A)) << "a port at its maximum admits nothing to the database";

    age_out(B);
    ASSERT_EQ(l2db_generate(), SYS_ERR_OK);
    EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(A, PORT, LEARNED)));
    EXPECT_THAT(psecure_store(OTHER), IsEmpty());
    EXPECT_THAT(l2db_entries(), UnorderedElementsAre(mac_entry(A, PORT, LEARNED), mac_entry(C, OTHER)));

    age_out(A);
    ASSERT_EQ(l2db_generate(), SYS_ERR_OK);
    EXPECT_THAT(psecure_store(PORT), IsEmpty());
}

TEST_F(Psecure, StaticAddressesCountAgainstTheMaximum)
{
    psecure_port(PORT, classic(2, KEL_PSECURE_ACTION_DISCARD));
    frame_from(PORT, A);

    EXPECT_EQ(secure_add(B), SYS_ERR_OK);
    EXPECT_TRUE(pinned_in_chip(B));
    EXPECT_EQ(secure_add(C), SYS_ERR_PSECURE_FULL);
    EXPECT_EQ(limit_row(PORT), "psecure 0 drop fwd");
    EXPECT_THAT(proc("psecure"), HasSubstr("\n4   -      0      0      0       0       ~0       \n"
                                           "5   *      2      2      1       0       ~0       \n"));

    EXPECT_EQ(secure_del(B), SYS_ERR_OK);
    EXPECT_FALSE(chip_mac(B));
    EXPECT_EQ(limit_row(PORT), "psecure 0 trap fwd");
}

// A static address given at the maximum stays in the store and the table where the chip refuses the port's settings
// after it. Given again, it takes no new place, and the port gets its settings: the exceed action that a violation
// needs, rather than the drop that closed the port during the add.
TEST_P(PsecureOn, AnAddressGivenAgainAfterRefusedSettingsFinishesThem)
{
    const std::pair<const char *, u32> refusals[] = {{"qon_l2_portMoveAction_set", 1},
                                                     {"qon_l2_limitLearningAction_set", 2}};

    for (const kel_psecure_portCfg_t &cfg : {classic(1), dynamic(1)}) {
        for (auto [call, on_call] : refusals) {
            SCOPED_TRACE(testing::Message() << "mode " << cfg.mode << ", " << call << " refused");
            psecure_port(PORT, {});
            psecure_port(PORT, cfg);
            fail(call, {.on_call = on_call, .code = QON_ERR_TIMEOUT});
            EXPECT_EQ(secure_add(A), SYS_ERR_TIMEOUT);
            EXPECT_EQ(limit_row(PORT), "psecure 0 drop fwd");

            EXPECT_EQ(secure_add(A), SYS_ERR_OK);
            EXPECT_EQ(limit_row(PORT), "psecure 0 trap fwd");
            EXPECT_THAT(counts(), ElementsAre(0, 1, 1));
            EXPECT_TRUE(pinned_in_chip(A));
            EXPECT_EQ(secure_add(B), SYS_ERR_PSECURE_FULL);
        }
    }
}

// On a dynamic port the chip learns only what the static addresses, and the sticky ones given to it, leave of the
// maximum: left at the whole maximum, it would learn as many hosts again beside them.
TEST_P(PsecureOn, StaticAddressesOfADynamicPortLeaveTheChipTheRestOfTheMaximum)
{
    const std::pair<u32, u32> cases[] = {{STATIC, 0}, {STATIC, SYS_L2_MODE_ON}, {STICKY, 0}, {STICKY, SYS_L2_MODE_ON}};

    for (auto [type, mode] : cases) {
        SCOPED_TRACE(testing::Message() << "type " << type << ", database mode " << mode);
        l2db().dbMode = mode;
        psecure_port(PORT, {});
        psecure_port(PORT, dynamic(2, KEL_PSECURE_ACTION_DISCARD));
        ASSERT_EQ(secure_add(A, type), SYS_ERR_OK);
        EXPECT_EQ(limit_row(PORT), "psecure 1 drop fwd");

        learn(PORT, C);
        learn(PORT, D);
        ASSERT_EQ(l2db_generate(), SYS_ERR_OK);
        advance(2s);
        EXPECT_TRUE(chip_mac(C));
        EXPECT_FALSE(chip_mac(D));
        EXPECT_THAT(counts(), ElementsAre(type == STICKY, type == STATIC, 2));
        EXPECT_EQ(secure_add(B, type), SYS_ERR_PSECURE_FULL);

        EXPECT_EQ(secure_del(A, type), SYS_ERR_OK);
        EXPECT_EQ(limit_row(PORT), "psecure 2 drop fwd");
        learn(PORT, D);
        advance(2s);
        EXPECT_TRUE(chip_mac(D));
        EXPECT_EQ(secure_add(B, type), SYS_ERR_PSECURE_FULL) << "two learned hosts are the maximum";
        ask(TOV_L2_MAC_CLEAR, tov_l2_ioctl_t{.clear = {KEL_L2_CLEAR_PORT, PORT}});
    }
}

TEST_F(Psecure, AddressesGivenWhileInactiveReachTheChipWhenThePortBecomesActive)
{
    constexpr u32 SHUTDOWN = KEL_PSECURE_ACTION_SHUTDOWN;
    struct {
        kel_psecure_portCfg_t cfg;
        bool byGlobalSwitch; // else by the port's own enable
    } cases[] = {{classic(2, SHUTDOWN), true}, {dynamic(2, SHUTDOWN), false}};

    for (auto [cfg, byGlobalSwitch] : cases) {
        SCOPED_TRACE(cfg.mode);
        kel_psecure_portCfg_t off = cfg;
        off.enable = SYS_DISABLED;
        psecure_port(PORT, {});
        if (byGlobalSwitch)
            ask(TOV_PSECURE_ENABLE_SET, tov_psecure_ioctl_t{.enable = SYS_DISABLED});
        ASSERT_EQ(configure(PORT, byGlobalSwitch ? cfg : off), SYS_ERR_OK);
        EXPECT_EQ(secure_add(A), SYS_ERR_OK);
        EXPECT_EQ(secure_add(B, STICKY), SYS_ERR_OK);
        EXPECT_FALSE(chip_mac(A) || chip_mac(B));

        if (byGlobalSwitch)
            ask(TOV_PSECURE_ENABLE_SET, tov_psecure_ioctl_t{.enable = SYS_ENABLED});
        else
            ASSERT_EQ(configure(PORT, cfg), SYS_ERR_OK);
        EXPECT_TRUE(pinned_in_chip(A) && pinned_in_chip(B));
        EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(A, PORT, STATIC), mac_entry(B, PORT, STICKY)));

        EXPECT_EQ(frame_from(PORT, A), QON_L2_ACTION_FORWARD);
        EXPECT_EQ(frame_from(PORT, B), QON_L2_ACTION_FORWARD);
        EXPECT_EQ(psecure_info(PORT).violations, 0u);
        EXPECT_TRUE(port_enabled(PORT));
    }
}

// Kept in the store, an address that the MAC table refused would count against the maximum, and be no host's.
TEST_F(Psecure, AnAddressThatTheTableRefusesAsThePortBecomesActiveLeavesTheStore)
{
    const struct {
        const char *refusal;
        void (*refuse)();
    } refusals[] = {
        {"secure on another port", [] { ASSERT_EQ(secure_add(A, STATIC, 1, OTHER), SYS_ERR_OK); }},
        {"refused by the chip", [] { fail("qon_l2_addr_add", {.code = QON_ERR_TIMEOUT}); }},
    };

    for (auto [refusal, refuse] : refusals) {
        SCOPED_TRACE(refusal);
        psecure_port(OTHER, dynamic(2));
        psecure_port(PORT, {SYS_DISABLED, KEL_PSECURE_MODE_CLASSIC, 3});
        ASSERT_EQ(secure_add(A), SYS_ERR_OK);
        ASSERT_EQ(secure_add(B), SYS_ERR_OK);

        refuse();
        ASSERT_EQ(configure(PORT, classic(3)), SYS_ERR_OK);
        EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(B, PORT, STATIC)));
        EXPECT_THAT(counts(), ElementsAre(0, 1, 1));
        EXPECT_TRUE(pinned_in_chip(B));
        EXPECT_FALSE(pinned_in_chip(A));

        psecure_port(OTHER, {});
        psecure_port(PORT, {});
    }
}

// An inactive port's addresses have not reached the MAC table, where each may be another owner's entry, on another
// port or on this one.
TEST_P(PsecureOn, ClearingAnInactivePortLeavesTheTablesEntriesOfOtherOwners)
{
    std::vector<Holder> holders = {
        {"a secure port at its maximum",
         [] {
             psecure_port(OTHER, classic(1, KEL_PSECURE_ACTION_SHUTDOWN));
             ASSERT_EQ(secure_add(A, STATIC, 1, OTHER), SYS_ERR_OK);
         },
         mac_entry(A, OTHER, STATIC)},
        {"a user's static", [] { ASSERT_EQ(mac_add(mac_entry(A, 4, KEL_L2_TYPE_STATIC)), SYS_ERR_OK); },
         mac_entry(A, 4, KEL_L2_TYPE_STATIC)},
        {"a host learned on another port", [] { learn(OTHER, A); }, mac_entry(A, OTHER)},
    };
    holders.insert(holders.end(), std::begin(OTHER_OWNERS_ON_THE_PORT), std::end(OTHER_OWNERS_ON_THE_PORT));
    const struct {
        const char *change;
        kel_psecure_portCfg_t cfg;
    } changes[] = {{"a maximum below the count", classic(1)}, {"classic to dynamic", dynamic(3)}};

    for (const auto &[holder, hold, held] : holders) {
        for (auto [change, cfg] : changes) {
            SCOPED_TRACE(testing::Message() << holder << ", " << change);
            psecure_port(OTHER, {});
            psecure_port(PORT, {});
            mac_del(A);
            hold();
            ASSERT_EQ(configure(PORT, {SYS_DISABLED, KEL_PSECURE_MODE_CLASSIC, 3}), SYS_ERR_OK);
            ASSERT_EQ(secure_add(A), SYS_ERR_OK);
            ASSERT_EQ(secure_add(B, STICKY), SYS_ERR_OK);

            cfg.enable = SYS_DISABLED;
            ASSERT_EQ(configure(PORT, cfg), SYS_ERR_OK);
            EXPECT_THAT(psecure_store(PORT), IsEmpty());
            EXPECT_THAT(counts(), ElementsAre(0, 0, 0));
            const std::optional<qon_l2_ucastAddr_t> inChip = chip_mac(A);
            EXPECT_TRUE(inChip && inChip->port == chip_port(held.lport));
            EXPECT_EQ(mac_search(A), held);
            EXPECT_THAT(l2db_entries(), testing::Contains(held));
            EXPECT_EQ(frame_from(held.lport, A), QON_L2_ACTION_FORWARD);
            EXPECT_TRUE(port_enabled(held.lport));
        }
    }
}

// The settings that clear the store of a classic port with two addresses.
const struct {
    const char *change;
    kel_psecure_portCfg_t cfg;
} CLEARING_CHANGES[] = {
    {"switched off", {SYS_DISABLED, KEL_PSECURE_MODE_CLASSIC, 3}},
    {"classic to dynamic", dynamic(3)},
    {"a maximum below the count", classic(1)},
};

// A classic port with the static address A, whose clear by `cfg` the MAC table refuses at A.
void clear_refused(const kel_psecure_portCfg_t &cfg, const char *call = "qon_l2_addr_del")
{
    psecure_port(PORT, {});
    psecure_port(PORT, classic(3));
    ASSERT_EQ(secure_add(A), SYS_ERR_OK);
    frame_from(PORT, B);
    ASSERT_TRUE(pinned_in_chip(A) && pinned_in_chip(B));
    fail(call, {.code = QON_ERR_TIMEOUT});
    ASSERT_EQ(configure(PORT, cfg), SYS_ERR_TIMEOUT);
}

// An address that the MAC table does not let go of stays in the store, where it counts and a clear asked again finds
// it. Out of the store, it would be pinned in the table with no port's settings to account for it.
TEST_F(Psecure, AClearThatTheTableRefusesIsFinishedBySettingThePortAgain)
{
    for (const char *call : {"qon_l2_addr_get", "qon_l2_addr_del"}) {
        for (auto [change, cfg] : CLEARING_CHANGES) {
            SCOPED_TRACE(testing::Message() << change << ", " << call << " refused");
            ASSERT_NO_FATAL_FAILURE(clear_refused(cfg, call));
            EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(A, PORT, STATIC)));
            EXPECT_EQ(psecure_info(PORT).statics, 1u);
            EXPECT_TRUE(pinned_in_chip(A));
            EXPECT_EQ(mac_search(A), mac_entry(A, PORT, STATIC));
            EXPECT_FALSE(chip_mac(B));

            fail(call, {.code = QON_ERR_TIMEOUT});
            EXPECT_EQ(configure(PORT, cfg), SYS_ERR_TIMEOUT) << "refused again";
            EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(A, PORT, STATIC)));

            EXPECT_EQ(configure(PORT, cfg), SYS_ERR_OK);
            EXPECT_THAT(psecure_store(PORT), IsEmpty());
            EXPECT_THAT(counts(), ElementsAre(0, 0, 0));
            EXPECT_FALSE(chip_mac(A));
            EXPECT_FALSE(mac_search(A));
            EXPECT_THAT(l2db_entries(), IsEmpty());
        }
    }
}

// The addresses that a refused clear leaves are in the MAC table, also on a port that the clear has made inactive. A
// static address given afterwards is not the clear's to delete, and one deleted from the store must leave the table
// with it: either command finishes the clear first, or is refused with it.
TEST_F(Psecure, AStaticAddressGivenOrDeletedAfterARefusedClearFinishesItFirst)
{
    const struct {
        const char *command;
        sys_err_t (*run)();
        bool adds;
    } commands[] = {
        {"add", [] { return secure_add(C); }, true},
        {"delete", [] { return secure_del(A); }, false},
    };

    for (auto [change, cfg] : CLEARING_CHANGES) {
        for (auto [command, run, adds] : commands) {
            SCOPED_TRACE(testing::Message() << change << ", " << command);
            ASSERT_NO_FATAL_FAILURE(clear_refused(cfg));

            fail("qon_l2_addr_del", {.code = QON_ERR_TIMEOUT});
            EXPECT_EQ(run(), SYS_ERR_TIMEOUT);
            EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(A, PORT, STATIC)));
            EXPECT_TRUE(pinned_in_chip(A));
            EXPECT_FALSE(chip_mac(C));

            EXPECT_EQ(run(), SYS_ERR_OK);
            EXPECT_EQ(configure(PORT, cfg), SYS_ERR_OK) << "the port's next settings";
            if (adds) {
                EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(C, PORT, STATIC)));
                EXPECT_THAT(counts(), ElementsAre(0, 1, 1));
            } else {
                EXPECT_THAT(psecure_store(PORT), IsEmpty());
                EXPECT_THAT(counts(), ElementsAre(0, 0, 0));
            }
            EXPECT_FALSE(chip_mac(A));
            EXPECT_FALSE(mac_search(A));
            EXPECT_EQ(pinned_in_chip(C), adds && cfg.enable == SYS_ENABLED);
        }
    }
}

// A refused clear that a static address's add or delete finishes in part leaves the port's learning to the addresses
// that are left: a classic port back below its maximum learns again.
TEST_F(Psecure, AClearFinishedInPartByAStaticAddressLeavesThePortLearning)
{
    constexpr sys_mac_t E = host_mac(0xE);
    const struct {
        const char *command;
        sys_err_t (*run)();
    } commands[] = {
        {"add", [] { return secure_add(D); }},
        {"delete", [] { return secure_del(A); }},
    };

    for (auto [command, run] : commands) {
        SCOPED_TRACE(command);
        psecure_port(PORT, {});
        psecure_port(PORT, classic(3, KEL_PSECURE_ACTION_DISCARD));
        ASSERT_EQ(secure_add(A), SYS_ERR_OK);
        frame_from(PORT, B);
        frame_from(PORT, C);
        fail("qon_l2_addr_del", {.code = QON_ERR_TIMEOUT, .times = 2});
        ASSERT_EQ(configure(PORT, classic(2, KEL_PSECURE_ACTION_DISCARD)), SYS_ERR_TIMEOUT);
        ASSERT_EQ(limit_row(PORT), "psecure 0 drop fwd");

        fail("qon_l2_addr_del", {.on_call = 2, .code = QON_ERR_TIMEOUT});
        EXPECT_EQ(run(), SYS_ERR_TIMEOUT);
        EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(B, PORT, STICKY)));
        EXPECT_EQ(limit_row(PORT), "psecure 0 trap fwd");
        frame_from(PORT, E);
        EXPECT_TRUE(pinned_in_chip(E));
    }
}

// What an active port refuses, a port that is not active yet refuses too, with the same code, before its store takes
// it: kept there, it would take a place under the maximum, and leave without a word once the port becomes active.
TEST_P(PsecureOn, AnAddressThatTheTableCannotTakeIsRefusedOnAnyPort)
{
    const struct {
        const char *what;
        kel_l2_macEntry_t entry;
        sys_err_t code;
    } refused[] = {
        {"VLAN 5000", mac_entry(B, PORT, STATIC, 5000), SYS_ERR_VLAN_VID},
        {"VLAN 0x10001", mac_entry(B, PORT, STICKY, 0x10001), SYS_ERR_VLAN_VID},
        {"a group address", mac_entry({0x01, 0x00, 0x5E, 0x00, 0x00, 0x01}, PORT, STATIC), SYS_ERR_MAC},
    };

    for (u32 enable : {SYS_DISABLED, SYS_ENABLED}) {
        psecure_port(PORT, {});
        psecure_port(PORT, {enable, KEL_PSECURE_MODE_CLASSIC, 2});
        for (const auto &[what, entry, code] : refused) {
            SCOPED_TRACE(testing::Message() << what << (enable ? " on an active port" : " on an inactive port"));
            EXPECT_EQ(command(TOV_PSECURE_MAC_ADD, tov_psecure_ioctl_t{.entry = entry}), code);
            EXPECT_THAT(psecure_store(PORT), IsEmpty());
            EXPECT_THAT(counts(), ElementsAre(0, 0, 0));
        }
    }

    psecure_port(PORT, {SYS_DISABLED, KEL_PSECURE_MODE_CLASSIC, 2});
    EXPECT_EQ(secure_add(A), SYS_ERR_OK);
    EXPECT_EQ(secure_add(C), SYS_ERR_OK);
    ASSERT_EQ(configure(PORT, classic(2)), SYS_ERR_OK);
    EXPECT_TRUE(pinned_in_chip(A) && pinned_in_chip(C));
    EXPECT_THAT(counts(), ElementsAre(0, 2, 2));
}

// The MAC table has one entry for an address, whichever port it is on.
TEST_P(PsecureOn, AnAddressOfAnotherPortIsNeitherTakenNorDeleted)
{
    psecure_port(PORT, dynamic(2));
    psecure_port(OTHER, dynamic(2));
    ASSERT_EQ(mac_add(mac_entry(A, 4, KEL_L2_TYPE_STATIC)), SYS_ERR_OK);
    ASSERT_EQ(secure_add(B, STATIC, 1, OTHER), SYS_ERR_OK);

    EXPECT_EQ(secure_del(A), SYS_ERR_OK);
    EXPECT_EQ(secure_del(B), SYS_ERR_OK);
    EXPECT_EQ(mac_search(A), mac_entry(A, 4, KEL_L2_TYPE_STATIC));
    EXPECT_EQ(mac_search(B), mac_entry(B, OTHER, STATIC));
    EXPECT_EQ(chip_mac(A)->port, chip_port(4));

    EXPECT_EQ(secure_add(B), SYS_ERR_L2_EXISTS);
    EXPECT_THAT(psecure_store(PORT), IsEmpty());
    EXPECT_EQ(psecure_info(PORT).total, 0u);
    EXPECT_EQ(chip_mac(B)->port, chip_port(OTHER));
    EXPECT_THAT(psecure_store(OTHER), ElementsAre(mac_entry(B, OTHER, STATIC)));
    EXPECT_EQ(secure_add(B, STATIC, 1, OTHER), SYS_ERR_OK) << "it is its own";

    // A chip without room for the address has taken nothing, and the user's entry stays.
    fail("qon_l2_addr_add", {.code = QON_ERR_L2_FULL});
    EXPECT_EQ(secure_add(A), SYS_ERR_L2_FULL);
    EXPECT_EQ(mac_search(A), mac_entry(A, 4, KEL_L2_TYPE_STATIC));
    EXPECT_THAT(psecure_store(PORT), IsEmpty());
    ASSERT_TRUE(chip_mac(A));
    EXPECT_EQ(chip_mac(A)->port, chip_port(4));
}

// The chip forwards a learned secure address that moves, and learns it on its new port.
TEST_F(Psecure, ALearnedAddressThatHasMovedOnIsNotDeletedFromItsNewPort)
{
    psecure_port(PORT, dynamic(2));
    learn(PORT, A);
    ASSERT_EQ(l2db_generate(), SYS_ERR_OK);
    ASSERT_THAT(psecure_store(PORT), ElementsAre(mac_entry(A, PORT, LEARNED)));

    learn(OTHER, A);
    EXPECT_EQ(secure_del(A, LEARNED), SYS_ERR_OK);
    EXPECT_THAT(psecure_store(PORT), IsEmpty());
    ASSERT_TRUE(chip_mac(A));
    EXPECT_EQ(chip_mac(A)->port, chip_port(OTHER));
    EXPECT_EQ(mac_search(A), mac_entry(A, OTHER));
    EXPECT_EQ(psecure_info(PORT).total, 0u);
}

// PORT in dynamic mode, with A learned there as a secure address and no other entry for it in the table.
void learned_secure_a()
{
    psecure_port(PORT, {});
    mac_del(A);
    psecure_port(PORT, dynamic(2));
    learn(PORT, A);
    ASSERT_EQ(l2db_generate(), SYS_ERR_OK);
    ASSERT_THAT(psecure_store(PORT), ElementsAre(mac_entry(A, PORT, LEARNED)));
}

// A learned secure address gives way in the table to a user's static or an admitted address on its port, which
// deleting the secure address leaves alone. One that the table does not let go of stays in the store, to be deleted
// again.
TEST_F(Psecure, DeletingASecureAddressDeletesOnlyWhatTheTableHoldsOfIt)
{
    for (const auto &[holder, hold, held] : OTHER_OWNERS_ON_THE_PORT) {
        SCOPED_TRACE(holder);
        ASSERT_NO_FATAL_FAILURE(learned_secure_a());

        hold();
        EXPECT_EQ(secure_del(A, LEARNED), SYS_ERR_OK);
        EXPECT_THAT(psecure_store(PORT), IsEmpty());
        EXPECT_EQ(mac_search(A), held);
        EXPECT_TRUE(pinned_in_chip(A));
    }

    ASSERT_EQ(secure_add(B), SYS_ERR_OK);
    fail("qon_l2_addr_del", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(secure_del(B), SYS_ERR_TIMEOUT);
    EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(B, PORT, STATIC)));
    EXPECT_TRUE(pinned_in_chip(B));
    EXPECT_EQ(secure_del(B), SYS_ERR_OK);
    EXPECT_THAT(psecure_store(PORT), IsEmpty());
    EXPECT_FALSE(chip_mac(B) || mac_search(B));
}

// An entry that takes a learned secure address's place in the table on its port is port security's only where port
// security has put it there: another owner's takes the address from the store, which would list it with no count.
TEST_P(PsecureOn, ALearnedAddressTakenOverOnItsPortStaysInTheStoreOnlyAsPortSecuritysOwn)
{
    struct Taker {
        const char *taker;
        void (*take)();
        MacEntries stored;
        std::vector<u32> counts;
    };
    std::vector<Taker> takers = {
        {"a user's sticky on the port",
         [] { ASSERT_EQ(mac_add(mac_entry(A, PORT, STICKY)), SYS_ERR_OK); },
         {},
         {0, 0, 0}},
        {"port security's sticky",
         [] { ASSERT_EQ(secure_add(A, STICKY), SYS_ERR_OK); },
         {mac_entry(A, PORT, STICKY)},
         {1, 0, 1}},
        {"port security's static",
         [] { ASSERT_EQ(secure_add(A, STATIC), SYS_ERR_OK); },
         {mac_entry(A, PORT, STATIC)},
         {0, 1, 1}},
    };
    for (const auto &[holder, hold, held] : OTHER_OWNERS_ON_THE_PORT)
        takers.push_back({holder, hold, {}, {0, 0, 0}});

    for (const auto &[taker, take, stored, expected] : takers) {
        SCOPED_TRACE(taker);
        ASSERT_NO_FATAL_FAILURE(learned_secure_a());

        take();
        EXPECT_THAT(psecure_store(PORT), testing::ElementsAreArray(stored));
        EXPECT_EQ(counts(), expected);
        EXPECT_TRUE(pinned_in_chip(A));
    }
}

// A host on a secure port that sends from the switch's own address has it learned there, in a VLAN that then becomes
// the management VLAN. The switch's address takes that entry over on the CPU port only once the chip has written it,
// and only then leaves the port's store, which has room for another host since.
TEST_P(PsecureOn, TheManagementVlanTakesTheSwitchsAddressFromASecurePortOnlyOnceTheChipHasMovedIt)
{
    constexpr u32 MGMT = 10;
    const sys_mac_t own = sim_board.mac;
    vlan_create({MGMT});
    vlan_join(PORT, SYS_VLAN_TAGGED, {MGMT});
    psecure_port(PORT, dynamic(2));
    learn(PORT, own, MGMT);
    learn(PORT, B, MGMT);
    ASSERT_EQ(l2db_generate(), SYS_ERR_OK);
    ASSERT_THAT(psecure_store(PORT),
                UnorderedElementsAre(mac_entry(own, PORT, LEARNED, MGMT), mac_entry(B, PORT, LEARNED, MGMT)));
    auto heldBy = [](const sys_mac_t &mac, u32 vid) {
        const auto held = chip_mac(mac, vid);
        return held ? std::optional(held->port) : std::nullopt;
    };

    fail("qon_l2_addr_add", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(command(TOV_VLAN_MGMTVID_SET, tov_vlan_ioctl_t{.value = MGMT}), SYS_ERR_TIMEOUT);
    EXPECT_EQ(ask(TOV_VLAN_MGMTVID_GET, tov_vlan_ioctl_t{}).value, 1u);
    EXPECT_EQ(heldBy(own, 1), cpu_port());
    EXPECT_EQ(heldBy(own, MGMT), chip_port(PORT)) << "the chip kept the learned entry";
    EXPECT_EQ(mac_search(own, MGMT), mac_entry(own, PORT, LEARNED, MGMT));
    EXPECT_THAT(psecure_store(PORT),
                UnorderedElementsAre(mac_entry(own, PORT, LEARNED, MGMT), mac_entry(B, PORT, LEARNED, MGMT)));

    EXPECT_EQ(command(TOV_VLAN_MGMTVID_SET, tov_vlan_ioctl_t{.value = MGMT}), SYS_ERR_OK);
    EXPECT_EQ(heldBy(own, MGMT), cpu_port());
    EXPECT_EQ(mac_search(own, MGMT), mac_entry(own, 0, KEL_L2_TYPE_SYSTEM, MGMT));
    EXPECT_FALSE(heldBy(own, 1) || mac_search(own, 1));
    EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(B, PORT, LEARNED, MGMT)));
    learn(PORT, C, MGMT);
    ASSERT_EQ(l2db_generate(), SYS_ERR_OK);
    EXPECT_EQ(heldBy(C, MGMT), chip_port(PORT));
    EXPECT_THAT(psecure_store(PORT),
                UnorderedElementsAre(mac_entry(B, PORT, LEARNED, MGMT), mac_entry(C, PORT, LEARNED, MGMT)));

    // Moved back, the address leaves the VLAN, and the port's hosts stay as they are.
    EXPECT_EQ(command(TOV_VLAN_MGMTVID_SET, tov_vlan_ioctl_t{.value = 1}), SYS_ERR_OK);
    EXPECT_EQ(heldBy(own, 1), cpu_port());
    EXPECT_FALSE(heldBy(own, MGMT) || mac_search(own, MGMT));
    EXPECT_THAT(psecure_store(PORT),
                UnorderedElementsAre(mac_entry(B, PORT, LEARNED, MGMT), mac_entry(C, PORT, LEARNED, MGMT)));
}

// Deleted from the table, a learned secure address is nobody's: left in the store, it would stay there through every
// generation of the database until the port's store is cleared.
TEST_F(Psecure, ALearnedAddressDeletedFromTheTableLeavesTheStore)
{
    ASSERT_NO_FATAL_FAILURE(learned_secure_a());

    EXPECT_EQ(mac_del(A), SYS_ERR_OK);
    EXPECT_THAT(psecure_store(PORT), IsEmpty());
    ASSERT_EQ(l2db_generate(), SYS_ERR_OK);
    EXPECT_THAT(psecure_store(PORT), IsEmpty());

    learn(PORT, A);
    ASSERT_EQ(l2db_generate(), SYS_ERR_OK);
    EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(A, PORT, LEARNED)));
}

// The sticky and static addresses of an active port are port security's in the MAC table, which deletes them no more
// than it replaces them, and says whose they are; nor does a flush take them: the store, the port's count and its
// learning would go on with an address that the table has lost, and the host would be cut off. Port security's delete
// takes them, and the port learns the host again. An entry of those types that the table has from a user alone, or that
// an inactive port's store names, is the table's.
TEST_P(PsecureOn, TheTableLeavesTheSecureAddressesOfAnActivePortToPortSecurity)
{
    psecure_port(PORT, classic(2, KEL_PSECURE_ACTION_DISCARD));
    frame_from(PORT, A);
    ASSERT_EQ(secure_add(B), SYS_ERR_OK);

    const auto both_kept = [] {
        EXPECT_TRUE(pinned_in_chip(A) && pinned_in_chip(B));
        EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(A, PORT, STICKY), mac_entry(B, PORT, STATIC)));
        EXPECT_THAT(l2db_entries(), UnorderedElementsAre(mac_entry(A, PORT, STICKY), mac_entry(B, PORT, STATIC)));
        EXPECT_THAT(counts(), ElementsAre(1, 1, 2));
    };
    for (const sys_mac_t &mac : {A, B})
        EXPECT_EQ(mac_del(mac), SYS_ERR_PSECURE_MAC_EXISTS);
    both_kept();
    // A flush, which takes learned addresses only, leaves them in the chip, the database and the store alike.
    for (const kel_l2_clearCfg_t clear :
         {kel_l2_clearCfg_t{KEL_L2_CLEAR_ALL, 0}, kel_l2_clearCfg_t{KEL_L2_CLEAR_PORT, PORT},
          kel_l2_clearCfg_t{KEL_L2_CLEAR_VLAN, 1}}) {
        SCOPED_TRACE(clear.mode);
        ask(TOV_L2_MAC_CLEAR, tov_l2_ioctl_t{.clear = clear});
        both_kept();
    }

    EXPECT_EQ(secure_del(A, STICKY), SYS_ERR_OK);
    EXPECT_FALSE(chip_mac(A) || mac_search(A));
    frame_from(PORT, A);
    EXPECT_TRUE(pinned_in_chip(A));
    EXPECT_THAT(counts(), ElementsAre(1, 1, 2));

    psecure_port(OTHER, {SYS_DISABLED, KEL_PSECURE_MODE_CLASSIC, 3});
    ASSERT_EQ(secure_add(C, STATIC, 1, OTHER), SYS_ERR_OK);
    for (const kel_l2_macEntry_t &own : {mac_entry(C, OTHER, STATIC), mac_entry(D, PORT, STICKY)}) {
        ASSERT_EQ(mac_add(own), SYS_ERR_OK);
        EXPECT_EQ(mac_del(own.mac), SYS_ERR_OK);
        EXPECT_FALSE(chip_mac(own.mac) || mac_search(own.mac));
    }
}

TEST_F(Psecure, CountsFollowWhatTheStoreHolds)
{
    psecure_port(PORT, classic(5));
    frame_from(PORT, A);
    frame_from(PORT, B);

    EXPECT_EQ(secure_del(A, STATIC), SYS_ERR_OK);
    EXPECT_EQ(secure_del(A, STATIC), SYS_ERR_OK);
    EXPECT_THAT(counts(), ElementsAre(1, 0, 1));

    EXPECT_EQ(secure_add(B, STATIC), SYS_ERR_OK);
    EXPECT_EQ(secure_add(C, STATIC, 0), SYS_ERR_VLAN_VID);
    EXPECT_THAT(counts(), ElementsAre(0, 1, 1));

    l2db_region<kel_l2_macEntry_t>(l2db().offset.psecure)[PORT * SYS_L2_PSECURE_PORT_SLOTS + 1].type = STICKY;
    EXPECT_EQ(secure_del(B), SYS_ERR_OK);
    EXPECT_EQ(psecure_info(PORT).sticky, 0u) << "user space has changed the slot";
}

TEST_F(Psecure, AddressThatCannotBeSecuredLeavesNoTrace)
{
    psecure_port(PORT, dynamic(1000));
    learn(PORT, A);
    ASSERT_EQ(l2db_generate(), SYS_ERR_OK);

    fail("qon_l2_addr_add", {.code = QON_ERR_TIMEOUT, .times = 2});
    EXPECT_EQ(secure_add(A), SYS_ERR_TIMEOUT);
    EXPECT_EQ(secure_add(B), SYS_ERR_TIMEOUT);
    EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(A, PORT, LEARNED)));
    EXPECT_EQ(limit_row(PORT), "psecure 1000 trap fwd");

    l2db().num.mcast = l2db().num.capacity;
    EXPECT_EQ(secure_add(B), SYS_ERR_L2_FULL);
    EXPECT_FALSE(chip_mac(B));
    EXPECT_THAT(counts(), ElementsAre(0, 0, 1));
    l2db().num.mcast = 0;

    psecure_port(PORT, classic(SYS_L2_PSECURE_PORT_SLOTS));
    for (u16 host = 1; host < SYS_L2_PSECURE_PORT_SLOTS; host++)
        ASSERT_EQ(secure_add(host_mac(0x1000 + host)), SYS_ERR_OK);
    EXPECT_EQ(secure_add(C), SYS_ERR_PSECURE_FULL);
    frame_from(PORT, D);
    EXPECT_FALSE(chip_mac(C) || chip_mac(D));
    EXPECT_EQ(psecure_info(PORT).violations, 1u);
}

// Each address of a classic port takes a slot of its store. A maximum that the store cannot hold is refused before
// anything changes; one that it can hold admits every host below it.
TEST_F(Psecure, AClassicPortsMaximumIsOneThatItsStoreCanHold)
{
    constexpr u32 SHUTDOWN = KEL_PSECURE_ACTION_SHUTDOWN;
    psecure_port(PORT, classic(2, SHUTDOWN));
    frame_from(PORT, A);

    EXPECT_EQ(configure(PORT, classic(SYS_L2_PSECURE_PORT_SLOTS + 1, SHUTDOWN)), SYS_ERR_INPUT);
    EXPECT_EQ(psecure_info(PORT).max, 2u);
    EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(A, PORT, STICKY)));
    EXPECT_EQ(limit_row(PORT), "psecure 0 trap fwd");

    ASSERT_EQ(configure(PORT, classic(SYS_L2_PSECURE_PORT_SLOTS, SHUTDOWN)), SYS_ERR_OK);
    for (u16 host = 1; host < SYS_L2_PSECURE_PORT_SLOTS; host++)
        frame_from(PORT, host_mac(0x1000 + host));
    EXPECT_EQ(psecure_info(PORT).total, SYS_L2_PSECURE_PORT_SLOTS);
    EXPECT_EQ(psecure_info(PORT).violations, 0u);
    EXPECT_TRUE(port_enabled(PORT));

    frame_from(PORT, B);
    EXPECT_EQ(psecure_info(PORT).violations, 1u);
    EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, PORT), KEL_PORT_ERRDISABLE_PSECURE);
    EXPECT_FALSE(chip_mac(B));
}

TEST_F(Psecure, RefusedSettingsAreReportedAndCanBeRepeated)
{
    EXPECT_EQ(configure(trunk(0), classic(1)), SYS_ERR_PORT_ID);
    EXPECT_EQ(secure_add(A, STATIC, 1, trunk(0)), SYS_ERR_PORT_ID);
    EXPECT_EQ(secure_del(A, STATIC, ~0u), SYS_ERR_PORT_ID);
    EXPECT_EQ(command(TOV_PSECURE_PORTINFO_GET, tov_psecure_ioctl_t{.status = {trunk(0)}}), SYS_ERR_PORT_ID);
    EXPECT_EQ(configure(PORT, classic(1, KEL_PSECURE_ACTION_END)), SYS_ERR_INPUT);
    EXPECT_EQ(psecure_info(PORT).max, 0u);

    psecure_port(PORT, {});
    fail("qon_l2_portMoveAction_set", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(configure(PORT, dynamic(4)), SYS_ERR_TIMEOUT);
    EXPECT_EQ(limit_row(PORT), "N/A 0 drop fwd");

    EXPECT_EQ(configure(PORT, dynamic(4)), SYS_ERR_OK);
    EXPECT_EQ(limit_row(PORT), "psecure 4 trap fwd");

    const u32 writes = calls("qon_l2_limitLearningNum_set");
    EXPECT_EQ(configure(PORT, dynamic(4)), SYS_ERR_OK);
    EXPECT_EQ(calls("qon_l2_limitLearningNum_set"), writes);
}

TEST_P(PsecureOn, FrameOfAMovedSourceGoesToItsKnownPortUnlessEitherIsClassic)
{
    struct {
        kel_psecure_portCfg_t known, arrival;
        bool forwarded;
    } cases[] = {{dynamic(2), {}, true}, {dynamic(2), classic(2), false}, {classic(2), {}, false}};

    for (auto &[known, arrival, forwarded] : cases) {
        psecure_port(PORT, known);
        psecure_port(OTHER, arrival);
        ASSERT_EQ(secure_add(A), SYS_ERR_OK);

        receive_frame(OTHER, Frame{.smac = A}, {.reason = DRV_NIC_REASON_PORT_MOVE, .movePort = PORT, .vid = 1});
        const auto sent = sent_frames();
        ASSERT_EQ(sent.size(), size_t(forwarded));
        if (forwarded) {
            EXPECT_EQ(sent[0].ports, chip_ports({PORT}));
        }
        EXPECT_EQ(psecure_info(OTHER).violations, 0u);
    }
}

// A trunk has no port security, and the learning controls that the chip starts its ports with until some are set
// through it. A port secured on its own learns as its trunk does while it is a member, and is held to its maximum again
// once it has left, by any way.
TEST_P(PsecureOn, APortSecuredOnItsOwnLearnsAsItsTrunkWhileAMember)
{
    u16 host = 0x10;

    psecure_port(PORT, dynamic(1));
    for (const auto &[way, form, leave] : TRUNK_LEAVES) {
        SCOPED_TRACE(way);
        form(0, {PORT, 3});
        for (u16 last = host + 2; host < last; host++)
            EXPECT_EQ(learn(PORT, host_mac(host)), QON_L2_ACTION_FORWARD) << host;
        EXPECT_EQ(psecure_info(PORT).violations, 0u);

        leave(0, {PORT, 3});
        EXPECT_EQ(limit_row(PORT), "psecure 1 trap fwd");
        static_trunk(0, {});
    }
}

TEST_F(Psecure, MovedSourceOnNoPortIsDropped)
{
    psecure_port(PORT, dynamic(2));
    ASSERT_EQ(mac_add(mac_entry(A, 4000, KEL_L2_TYPE_SYSTEM)), SYS_ERR_OK);

    for (const sys_mac_t &source : {A, B})
        receive_frame(PORT, Frame{.smac = source}, {.reason = DRV_NIC_REASON_STATIC_MOVE, .vid = 1});
    EXPECT_THAT(sent_frames(), IsEmpty());
    EXPECT_EQ(sim_nic_packets_ret(), 0u);
}

class PsecureNotified : public Psecure {
protected:
    void prepare() override { l2db_notifications_on(); }
};

TEST_F(PsecureNotified, StoreFollowsTheChip)
{
    psecure_port(PORT, dynamic(2));
    learn(PORT, A);
    learn(PORT, B);
    deliver_l2_notifications();
    EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(A, PORT, LEARNED), mac_entry(B, PORT, LEARNED)));
    EXPECT_EQ(psecure_info(PORT).total, 2u);

    age_out(A);
    deliver_l2_notifications();
    EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(B, PORT, LEARNED)));

    ask(TOV_L2_MAC_CLEAR, tov_l2_ioctl_t{.clear = {KEL_L2_CLEAR_PORT, PORT}});
    EXPECT_THAT(psecure_store(PORT), IsEmpty());
}

// Left in the store, an address that has moved away would take a slot for good.
TEST_F(PsecureNotified, AnAddressThatMovesAwayLeavesTheStore)
{
    psecure_port(PORT, dynamic(2));
    learn(PORT, A);
    deliver_l2_notifications();
    ASSERT_THAT(psecure_store(PORT), ElementsAre(mac_entry(A, PORT, LEARNED)));

    learn(OTHER, A);
    deliver_l2_notifications();
    EXPECT_THAT(psecure_store(PORT), IsEmpty());
    EXPECT_THAT(l2db_entries(), ElementsAre(mac_entry(A, OTHER)));
}

// Recorded as sticky without a slot in the store, nothing would ever clear or replace it.
TEST_F(PsecureNotified, MovedAddressThatCannotBeSecuredStaysDynamic)
{
    psecure_port(PORT, classic(2));
    learn(OTHER, A);
    deliver_l2_notifications();

    sim_l2.limit.at(chip_port(PORT)) = QON_L2_NO_LIMIT;
    fail("qon_l2_addr_add", {.code = QON_ERR_TIMEOUT});
    learn(PORT, A);
    deliver_l2_notifications();
    EXPECT_THAT(psecure_store(PORT), IsEmpty());
    EXPECT_THAT(l2db_entries(), ElementsAre(mac_entry(A, PORT)));
}

class PsecureNotifiedOn : public PsecureNotified, public testing::WithParamInterface<Board> {
protected:
    Board board() const override { return GetParam(); }
};

RUN_ON(PsecureNotifiedOn, EACH_FAMILY);

class PsecureReported : public PsecureNotified, public testing::WithParamInterface<Board> {
protected:
    Board board() const override { return GetParam(); }

    // For a body of os_host::run_in_parallel: moves the clock on, a millisecond at a time and as slowly as the
    // machine lets the module's threads run, until done() holds. False once that many seconds have passed without.
    static bool within_seconds(u32 seconds, bool (*done)())
    {
        for (const auto end = os_host::uptime() + std::chrono::seconds(seconds); !done();) {
            if (os_host::uptime() >= end)
                return false;
            os_host::tick(1ms);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
};

RUN_ON(PsecureReported, std::vector<Board>{{"X1B", SIM_BOARD_REFERENCE}, {"X2A"}, {"X3B"}});

// An address given by command while the chip's report that it has learned the host waits for port security stays as
// given: overwritten as a learned one, it would leave the store with the report, which the table refuses, and stay
// pinned in the table with no slot behind it.
TEST_P(PsecureReported, AnAddressGivenWhileTheChipsReportOfItWaitsStaysAsGiven)
{
    static constexpr const char *LIMIT_WRITE = "qon_l2_limitLearningNum_set";
    const struct {
        u32 type;
        std::vector<u32> counts;
    } givens[] = {{STATIC, {0, 1, 1}}, {STICKY, {1, 0, 1}}};

    for (const auto &[type, expected] : givens) {
        SCOPED_TRACE(type);
        mac_del(A);
        psecure_port(PORT, {});
        psecure_port(PORT, dynamic(2));

        // The command closes the port's limit before it stores the address; the chip learns the host meanwhile, and
        // its report is taken up while the command goes on.
        sim_call_hold(LIMIT_WRITE, 1);
        os_host::run_in_parallel({
            [type] { EXPECT_EQ(secure_add(A, type), SYS_ERR_OK); },
            [] {
                if (within_seconds(10, [] { return sim_call_held_ret(LIMIT_WRITE); })) {
                    learn(PORT, A);
                    EXPECT_TRUE(within_seconds(10, [] { return sim_lock_takers_ret("g_psecureSem") > 0; }))
                        << "the report does not wait for the command";
                } else {
                    ADD_FAILURE() << "the command does not write the limit";
                }
                sim_call_release(LIMIT_WRITE);
            },
        });
        deliver_l2_notifications();

        EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(A, PORT, type)));
        EXPECT_EQ(counts(), expected);
        EXPECT_EQ(mac_search(A), mac_entry(A, PORT, type));
        EXPECT_TRUE(pinned_in_chip(A));
        EXPECT_EQ(secure_del(A, type), SYS_ERR_OK);
        EXPECT_FALSE(chip_mac(A) || mac_search(A));
        EXPECT_THAT(psecure_store(PORT), IsEmpty());
    }
}

// The chip's report that a learned address has gone may come after another owner has taken the address: it takes
// nothing from that owner's entry, nor from port security's store.
TEST_P(PsecureNotifiedOn, AnAgeOutHeardAfterAnotherOwnerHasTakenTheAddressLeavesItsEntry)
{
    const struct {
        const char *taker;
        void (*take)();
        kel_l2_macEntry_t held;
        MacEntries stored;
    } takers[] = {
        {"a user's static",
         [] { ASSERT_EQ(mac_add(mac_entry(A, PORT, KEL_L2_TYPE_STATIC)), SYS_ERR_OK); },
         mac_entry(A, PORT, KEL_L2_TYPE_STATIC),
         {}},
        {"port security's static",
         [] { ASSERT_EQ(secure_add(A, STATIC), SYS_ERR_OK); },
         mac_entry(A, PORT, STATIC),
         {mac_entry(A, PORT, STATIC)}},
    };
    psecure_port(PORT, dynamic(2));

    for (const auto &[taker, take, held, stored] : takers) {
        SCOPED_TRACE(taker);
        mac_del(A);
        psecure_port(PORT, {});
        psecure_port(PORT, dynamic(2));
        learn(PORT, A);
        deliver_l2_notifications();
        ASSERT_THAT(psecure_store(PORT), ElementsAre(mac_entry(A, PORT, LEARNED)));

        age_out(A);
        take();
        deliver_l2_notifications();
        EXPECT_EQ(mac_search(A), held);
        EXPECT_THAT(psecure_store(PORT), testing::ElementsAreArray(stored));
        EXPECT_EQ(psecure_info(PORT).statics, stored.size());
        EXPECT_TRUE(pinned_in_chip(A));
    }
}

// A user may take the address while port security takes the chip's report that it has learned it. The learned address
// that port security has stored for it then leaves the store with the report, which the table refuses.
TEST_P(PsecureNotifiedOn, ALearningOvertakenByAUsersStaticLeavesNoLearnedAddressInTheStore)
{
    static constexpr const char *LIMIT_WRITE = "qon_l2_limitLearningNum_set";
    psecure_port(PORT, dynamic(2));
    learn(PORT, A);

    // The port's limit is closed for the change of its store, and opened after it.
    sim_call_hold(LIMIT_WRITE, 2);
    deliver_l2_notifications();
    ASSERT_TRUE(sim_call_held_ret(LIMIT_WRITE));
    ASSERT_EQ(mac_add(mac_entry(A, PORT, KEL_L2_TYPE_STATIC)), SYS_ERR_OK);
    sim_call_release(LIMIT_WRITE);
    deliver_l2_notifications();

    EXPECT_THAT(l2db_entries(), ElementsAre(mac_entry(A, PORT, KEL_L2_TYPE_STATIC)));
    EXPECT_THAT(psecure_store(PORT), IsEmpty());
    EXPECT_EQ(psecure_info(PORT).total, 0u);
    ASSERT_EQ(mac_del(A), SYS_ERR_OK);
    learn(PORT, A);
    deliver_l2_notifications();
    EXPECT_THAT(psecure_store(PORT), ElementsAre(mac_entry(A, PORT, LEARNED)));
}

// The chip's report that it has learned an address, or seen it move, may come after another owner has taken the
// address: the report replaces nothing of that owner's, in the table or in port security's store. An address that only
// learning has put there takes the type of the port's mode. The chip learns nothing on a classic port, so a report for
// one is from before the port became active.
TEST_P(PsecureNotifiedOn, ALearningHeardAfterAnotherOwnerHasTakenTheAddressLeavesItsEntry)
{
    const struct {
        const char *report;
        void (*make)();
    } reports[] = {
        {"learned", [] { learn(PORT, A); }},
        {"moved",
         [] {
             learn(OTHER, A);
             deliver_l2_notifications();
             ASSERT_EQ(mac_search(A), mac_entry(A, OTHER));
             learn(PORT, A);
         }},
    };
    const struct {
        const char *mode;
        kel_psecure_portCfg_t cfg;
        u32 learnedAs;
    } modes[] = {{"dynamic", dynamic(2), LEARNED}, {"classic", classic(2), STICKY}};
    struct Taker {
        const char *taker;
        void (*take)();
        kel_l2_macEntry_t held;
        MacEntries stored;
        std::vector<u32> counts;
    };

    for (const auto &[mode, cfg, learnedAs] : modes) {
        const bool classicMode = learnedAs == STICKY;
        std::vector<Taker> takers = {
            {"a user's sticky on the port",
             [] { ASSERT_EQ(mac_add(mac_entry(A, PORT, STICKY)), SYS_ERR_OK); },
             mac_entry(A, PORT, STICKY),
             {},
             {0, 0, 0}},
            {"port security's sticky",
             [] { ASSERT_EQ(secure_add(A, STICKY), SYS_ERR_OK); },
             mac_entry(A, PORT, STICKY),
             {mac_entry(A, PORT, STICKY)},
             {1, 0, 1}},
            {"port security's static",
             [] { ASSERT_EQ(secure_add(A, STATIC), SYS_ERR_OK); },
             mac_entry(A, PORT, STATIC),
             {mac_entry(A, PORT, STATIC)},
             {0, 1, 1}},
            {"nobody", [] {}, mac_entry(A, PORT, learnedAs), {mac_entry(A, PORT, learnedAs)}, {classicMode, 0, 1}},
        };
        for (const auto &[holder, hold, held] : OTHER_OWNERS_ON_THE_PORT)
            takers.push_back({holder, hold, held, {}, {0, 0, 0}});

        for (const auto &[report, make] : reports) {
            for (const auto &[taker, take, held, stored, expected] : takers) {
                SCOPED_TRACE(std::string(report) + " on a " + mode + " port after " + taker);
                kel_auth_macBasedAuthMac_del(1, PORT, &A);
                mac_del(A);
                psecure_port(PORT, {});
                if (classicMode) {
                    ASSERT_NO_FATAL_FAILURE(make());
                }
                psecure_port(PORT, cfg);
                if (!classicMode) {
                    ASSERT_NO_FATAL_FAILURE(make());
                }

                take();
                deliver_l2_notifications();
                EXPECT_EQ(mac_search(A), held);
                EXPECT_THAT(l2db_entries(), ElementsAre(held));
                EXPECT_THAT(psecure_store(PORT), testing::ElementsAreArray(stored));
                EXPECT_EQ(counts(), expected);
                const std::optional<qon_l2_ucastAddr_t> chip = chip_mac(A);
                ASSERT_TRUE(chip);
                EXPECT_EQ(std::tuple(chip->port, chip->flags & QON_L2_FLAG_STATIC),
                          std::tuple(chip_port(PORT), held.type == LEARNED ? 0u : QON_L2_FLAG_STATIC));
            }
        }
    }
}

} // namespace
