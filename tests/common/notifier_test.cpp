/*
 * Registers observers with the notifier, raises events and checks who was called, in what order
 * and with which data. Callbacks are plain function pointers without state of their own, so they
 * report through globals or through the data pointer of the event. The helpers work on the VLAN
 * subject unless told otherwise. The fixtures differ in how much is started: an initialised
 * notifier, a whole switch for the replay of port links, or a library in which the test itself
 * makes the notifier's start fail.
 */
#include "plat/common/sys_notifier.h"

#include <array>

#include "os/console.h"
#include "sim/sim.h"
#include "tests/support/library.h"
#include "tests/support/port.h"
#include "tests/support/trunk.h"

namespace {

constexpr u32 CREATE = SYS_NT_VLAN_ADMINVLAN_CREATE, DESTROY = SYS_NT_VLAN_ADMINVLAN_DESTROY;

std::string called;

// Its failure must neither stop the delivery nor reach the raiser.
template <char Letter> sys_err_t mark(u32, void *)
{
    // Each letter makes a separate function with its own address, by which the notifier tells
    // observers apart.
    called += Letter;
    return SYS_ERR_FAILED;
}

// The data of the event must point to a size_t. Adding Number + 1 lets counter<0> leave a trace
// too.
template <size_t Number> sys_err_t counter(u32, void *data)
{
    *static_cast<size_t *>(data) += Number + 1;
    return SYS_ERR_OK;
}

sys_err_t observe(sys_nt_cb_t callback, u32 priority, u32 mask = CREATE, u32 subject = SYS_NT_VLAN)
{
    // The owner's name is the same for all, so registrations made here differ by subject,
    // callback, priority and mask.
    return sys_notifier_observer_register("test", subject, mask, callback, priority);
}

sys_err_t forget(sys_nt_cb_t callback)
{
    return sys_notifier_observer_unregister("test", SYS_NT_VLAN, callback);
}

// Who was called, in order.
std::string raise_event(u32 event, u32 subject = SYS_NT_VLAN)
{
    // Cleared here and not by the callbacks, so a test that dispatches directly adds to whatever
    // the last raise_event left.
    called.clear();
    EXPECT_EQ(sys_notifier_event_dispatcher(subject, event, nullptr), SYS_ERR_OK);
    return called;
}

class Notifier : public Library {
protected:
    void SetUp() override
    {
        Library::SetUp();
        ASSERT_EQ(sys_notifier_init(), SYS_ERR_OK);
    }
};

TEST_F(Notifier, ObserversOfTheEventRunByPriority)
{
    // Registered out of priority order, so "hml" cannot come from the order of registration. The
    // observer with mask 0 matches no event.
    observe(mark<'l'>, SYS_NT_PRI_LOW);
    observe(mark<'h'>, SYS_NT_PRI_HIGH);
    observe(mark<'m'>, SYS_NT_PRI_MID, CREATE | DESTROY);
    observe(mark<'h'>, SYS_NT_PRI_MID, DESTROY, SYS_NT_TRUNK);
    observe(mark<'0'>, SYS_NT_PRI_HIGH, 0);

    EXPECT_EQ(raise_event(CREATE), "hml");
    EXPECT_EQ(raise_event(DESTROY), "m");
    // Both bits match the mask of m, yet it is called once for the event.
    EXPECT_EQ(raise_event(CREATE | DESTROY), "hml");

    // The same callback at the same priority is a duplicate even with another mask. Another
    // priority makes it a second registration, which is why h now runs after m.
    EXPECT_EQ(observe(mark<'h'>, SYS_NT_PRI_HIGH, DESTROY), SYS_ERR_FAILED);
    EXPECT_EQ(observe(mark<'h'>, SYS_NT_PRI_LOW, DESTROY), SYS_ERR_OK);
    EXPECT_EQ(raise_event(DESTROY), "mh");

    // One call removes both VLAN registrations of h and leaves the one on TRUNK. Removing an
    // unknown callback is not an error.
    EXPECT_EQ(forget(mark<'h'>), SYS_ERR_OK);
    EXPECT_EQ(forget(mark<'?'>), SYS_ERR_OK);
    EXPECT_EQ(raise_event(CREATE | DESTROY), "ml");
    EXPECT_EQ(raise_event(DESTROY, SYS_NT_TRUNK), "h");
}

sys_err_t meddler(u32, void *)
{
    called += '(';
    // meddler itself listens to CREATE alone, so this nested event reaches x and does not recurse.
    sys_notifier_event_dispatcher(SYS_NT_VLAN, DESTROY, nullptr);
    forget(meddler);
    forget(mark<'x'>);
    // The outer delivery is already past the high priority, so h waits for the next event, while l
    // at low priority is still reached. x was removed just above and is not called for the outer
    // event.
    observe(mark<'h'>, SYS_NT_PRI_HIGH);
    observe(mark<'l'>, SYS_NT_PRI_LOW);
    called += ')';
    return SYS_ERR_OK;
}

TEST_F(Notifier, ACallbackMayDispatchRegisterAndUnregister)
{
    observe(meddler, SYS_NT_PRI_MID);
    observe(mark<'x'>, SYS_NT_PRI_LOW, CREATE | DESTROY);

    EXPECT_EQ(raise_event(CREATE), "(x)l");
    EXPECT_EQ(raise_event(CREATE), "hl");
}

TEST_F(Notifier, HoldsFourHundredAndSixteenObserversWithoutAllocating)
{
    constexpr size_t CALLBACKS = 32;
    // Expands the indices 0 to 31 into counter<0> to counter<31>, which are 32 different
    // observers.
    auto callbacks = []<size_t... N>(std::index_sequence<N...>)
    {
        return std::array{counter<N>...};
    }
    (std::make_index_sequence<CALLBACKS>());
    u32 allocations = calls("osapi_malloc_track");

    // 32 callbacks for each of 13 subjects make 416. The subjects share this room, so one more
    // observer is refused whatever its subject.
    for (u32 subject = 0; subject < SYS_NT_SUBJECT_END; subject++)
        for (sys_nt_cb_t callback : callbacks)
            ASSERT_EQ(observe(callback, SYS_NT_PRI_MID, DESTROY, subject), SYS_ERR_OK);
    EXPECT_EQ(observe(mark<'x'>, SYS_NT_PRI_LOW), SYS_ERR_FAILED);

    size_t sum = 0;
    sys_notifier_event_dispatcher(SYS_NT_L3, DESTROY, &sum);
    // 1 + 2 + ... + 32 = 528, which holds when each observer of this one subject has run once.
    EXPECT_EQ(sum, CALLBACKS * (CALLBACKS + 1) / 2);

    forget(callbacks[7]);
    EXPECT_EQ(observe(mark<'x'>, SYS_NT_PRI_LOW), SYS_ERR_OK);
    EXPECT_EQ(calls("osapi_malloc_track"), allocations);
}

TEST_F(Notifier, BadCallsAreRefusedAndUnheardEventsLogged)
{
    EXPECT_EQ(observe(mark<'x'>, SYS_NT_PRI_LOW, CREATE, SYS_NT_SUBJECT_END), SYS_ERR_INPUT);
    EXPECT_EQ(observe(mark<'x'>, SYS_NT_PRI_END), SYS_ERR_INPUT);
    EXPECT_EQ(observe(nullptr, SYS_NT_PRI_LOW), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(sys_notifier_event_dispatcher(SYS_NT_SUBJECT_END, CREATE, nullptr), SYS_ERR_INPUT);
    EXPECT_EQ(sys_notifier_event_dispatcher(SYS_NT_VLAN, 0, nullptr), SYS_ERR_INPUT);

    debug_log();
    raise_event(SYS_NT_QOS_COS2QUEUE_CHG, SYS_NT_QOS);
    // An event without observers is still a success. A bit without a name is logged as UNKNOWN
    // with its decimal value.
    raise_event(0x80, SYS_NT_QOS);
    EXPECT_EQ(debug_log(), "No subject QoS event SYS_NT_QOS_COS2QUEUE_CHG observer exist\n"
                           "No subject QoS event UNKNOWN (128) observer exist\n");

    observe(mark<'h'>, SYS_NT_PRI_HIGH);
    observe(mark<'l'>, SYS_NT_PRI_LOW);
    // The semaphore is taken again between callbacks: the first take lets h run, the second fails
    // before l, and the event ends partly delivered.
    fail("osapi_sem_take_track", {.on_call = 2});
    EXPECT_EQ(sys_notifier_event_dispatcher(SYS_NT_VLAN, CREATE, nullptr), SYS_ERR_FAILED);
    EXPECT_EQ(called, "h");
    fail("osapi_sem_give_track");
    EXPECT_EQ(sys_notifier_event_dispatcher(SYS_NT_VLAN, CREATE, nullptr), SYS_ERR_FAILED);
    EXPECT_THAT(debug_log(), HasSubstr("Give semaphore failed."));
    // The failed give has no lasting effect: the next event reaches both observers.
    EXPECT_EQ(raise_event(CREATE), "hl");
}

TEST_F(Notifier, ProcListsEventsAndObserversButNoAddress)
{
    const std::string rule = std::string(48, '=') + "\n";
    std::string events = proc("nt.event");

    EXPECT_THAT(events, testing::StartsWith("\nSystem Notifier Events\n" + rule +
                                            "Subject AUTH Event 0x1 (SYS_NT_AUTH_UNAUTHLPM_CHG)\n"));
    EXPECT_THAT(events, testing::EndsWith("Subject VLAN Event 0x2000 (SYS_NT_VLAN_VLANRANGE_CHG)\n"));
    EXPECT_EQ(occurrences(events, "Subject "), 46u);

    char line[128];
    sys_nt_cb_t callback = mark<'x'>;
    // The name of 40 letters is cut to 32 in the listing.
    sys_notifier_observer_register(std::string(40, 'n').c_str(), SYS_NT_AUTH, 0x11, callback, SYS_NT_PRI_HIGH);
    snprintf(line, sizeof(line), "Subject AUTH Callback 0x%x Pri 2 Mask 0x11 [%s]\n",
             os_pointer_hash(reinterpret_cast<void *>(callback)), std::string(32, 'n').c_str());
    EXPECT_EQ(proc("nt.observer"), "\nSystem Notifier Observers\n" + rule + line);
}

TEST_F(Notifier, ASteadyObserverHearsEachEventOnceWhileOthersRace)
{
    static constexpr size_t ROUNDS = 500;
    auto raiser = [] {
        // Each raiser counts in its own variable, so a missed or doubled call shows in its own
        // total.
        size_t heard = 0;
        for (size_t round = 0; round < ROUNDS; round++)
            sys_notifier_event_dispatcher(SYS_NT_VLAN, CREATE, &heard);
        EXPECT_EQ(heard, ROUNDS);
    };
    auto visitor = [] {
        sys_nt_cb_t idle = [](u32, void *) -> sys_err_t { return SYS_ERR_OK; };
        for (size_t round = 0; round < ROUNDS; round++) {
            // The priority changes with each round, so the visitor comes and goes before, beside
            // and after the steady observer.
            observe(idle, round % SYS_NT_PRI_END);
            forget(idle);
        }
    };

    observe(counter<0>, SYS_NT_PRI_MID);
    os_host::run_in_parallel({raiser, raiser, visitor});
}

std::vector<std::pair<u32, u32>> links_heard;

sys_err_t on_link(u32 event, void *data)
{
    auto [lport, link] = *static_cast<sys_nt_port_data_t *>(data);

    EXPECT_EQ(event, SYS_NT_PORT_LINK_CHG);
    links_heard.emplace_back(lport, link);
    // A failure for one port must not end the replay for the ports after it.
    return SYS_ERR_FAILED;
}

class NotifierReplay : public Switch {};

TEST_F(NotifierReplay, ANewLinkObserverHearsOfEveryLogicalPort)
{
    // Trunk 1 counts as up through member 5, although member 4 is down.
    static_trunk(1, {4, 5});
    link_up({0, 5});

    // Neither registration is replayed to: the first does not ask for link changes and the second
    // is on another subject.
    observe(on_link, SYS_NT_PRI_LOW, SYS_NT_PORT_ADMIN_CHG, SYS_NT_PORT);
    observe(on_link, SYS_NT_PRI_LOW, SYS_NT_PORT_LINK_CHG, SYS_NT_CDP);
    EXPECT_THAT(links_heard, testing::IsEmpty());

    // on_link is already registered on this subject at low priority, so the same priority would be
    // refused as a duplicate.
    EXPECT_EQ(observe(on_link, SYS_NT_PRI_MID, ~0u, SYS_NT_PORT), SYS_ERR_OK);
    std::vector<std::pair<u32, u32>> expected;
    for (u32 lport = 0; lport < LOGIC_PORTS; lport++)
        expected.emplace_back(lport, ports({0, 5, trunk(1)}).test(lport));
    EXPECT_EQ(links_heard, expected);
}

class NotifierStart : public Library {};

TEST_F(NotifierStart, AFailedStartKeepsNothing)
{
    // After a failed start the calls must fail cleanly and no resource may remain, so each round
    // begins from the same state as the one before.
    auto refused = [](const char *function, u32 call) {
        fail(function, {.on_call = call});
        EXPECT_EQ(sys_notifier_init(), SYS_ERR_FAILED) << function << call;
        EXPECT_EQ(observe(mark<'x'>, SYS_NT_PRI_LOW), SYS_ERR_FAILED);
        EXPECT_EQ(sys_notifier_event_dispatcher(SYS_NT_VLAN, CREATE, nullptr), SYS_ERR_FAILED);
        EXPECT_EQ(sim_osapi_resources_ret(), 0u);
        EXPECT_FALSE(os_host::proc_read("nt.event"));
    };

    // The start makes six allocations, and each is made to fail in turn.
    for (u32 call = 1; call <= 6; call++)
        refused("osapi_malloc_track", call);
    refused("osapi_sem_create_track", 1);
    refused("osapi_sem_take_track", 1);
}

} // namespace
