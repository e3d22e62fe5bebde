/*
 * Exercises time ranges through the commands that user space sends and lets a simulated clock
 * evaluate them. A test creates ranges, gives them records or an absolute window, moves the time
 * with pass_at() or advance(), and then reads the state or the announcements. A state belongs to
 * the last evaluation, so the clock has to run after a change before the new state can be seen.
 * Ranges and records come from fixed pools under one mutex, which the last tests strain with
 * failures and parallel users.
 */
#include <tov/sched.h>

#include "plat/common/sys_notifier.h"
#include "tests/support/port.h"

namespace {

using Names = std::vector<std::string>;
using testing::ElementsAre;

// The values count from Sunday as 0. Both at() and the dayEnable index rely on this.
enum Weekday : u8 { SUN, MON, TUE, WED, THU, FRI, SAT };

// Gives a UTC second in one fixed week. Hours beyond 23 run on into later days, so at(SAT, 26) is
// 2:00 on the Sunday after.
constexpr u32 at(Weekday day, u32 hour, u32 minute = 0, u32 second = 0)
{
    constexpr u32 A_SUNDAY = 1704585600; // 7 January 2024
    return A_SUNDAY + ((day * 24 + hour) * 60 + minute) * 60 + second;
}

// One stretch per week from a start to an end. An end that comes earlier in the week than the
// start makes it run across the turn of the week.
sched_rec_view_t span(Weekday startDay, u8 startHour, Weekday endDay, u8 endHour, u8 endMin = 0)
{
    sched_rec_view_t record{.list = {}, .type = SCHED_REC_SINGLE};
    record.single = {startDay, startHour, 0, endDay, endHour, endMin};
    return record;
}

// The same hours on each of the given days. An end hour below the start hour gives the hours
// before the end and from the start on, both within the same day.
sched_rec_view_t daily(std::initializer_list<Weekday> days, u8 startHour, u8 endHour)
{
    sched_rec_view_t record{.list = {.startHour = startHour, .endHour = endHour}, .type = SCHED_REC_LIST};
    for (Weekday day : days)
        record.list.dayEnable[day] = SYS_ENABLED;
    return record;
}

class Schedule : public Switch {
protected:
    static tov_sched_ioctl_t about(const std::string &name)
    {
        tov_sched_ioctl_t argument{};
        // copy() adds no terminator. The zeroed field ends a shorter name, and a name of
        // SCHED_NAME_SIZE or more characters fills it completely.
        name.copy(argument.name.text, SCHED_NAME_SIZE);
        return argument;
    }

    // Returns the result of the command, for tests that expect refusals. The record travels in
    // slot 0, and commands that need just a name can leave it out.
    static sys_err_t on(tov_cmd_t cmd, const std::string &name, const sched_rec_view_t &record = {})
    {
        tov_sched_ioctl_t argument = about(name);
        argument.records.slots[0].record = record;
        return command(cmd, argument);
    }

    static void create(const std::string &name, const std::vector<sched_rec_view_t> &records = {})
    {
        EXPECT_EQ(on(TOV_SCHED_ENTRY_CREATE, name), SYS_ERR_OK);
        for (const sched_rec_view_t &record : records)
            EXPECT_EQ(on(TOV_SCHED_ENTRY_REC_SET, name, record), SYS_ERR_OK);
    }

    static sched_entry_view_t entry(const std::string &name) { return ask(TOV_SCHED_ENTRY_GET, about(name)).entry; }

    static void set_window(const std::string &name, u32 start, u32 end)
    {
        // Reads the entry first, so that setting the window hands the other fields back as they
        // were.
        tov_sched_ioctl_t argument = ask(TOV_SCHED_ENTRY_GET, about(name));
        argument.entry.start = start;
        argument.entry.end = end;
        ask(TOV_SCHED_ENTRY_SET, argument);
    }

    static Names names()
    {
        Names listed;
        // The command fills a list of fixed size, in which unused places have an empty name.
        for (const sched_name_t &name : ask(TOV_SCHED_ENTRYNAMELIST_GET, tov_sched_ioctl_t{}).names)
            if (name.text[0])
                listed.push_back(name.text);
        return listed;
    }

    static std::vector<sched_rec_view_t> records(const std::string &name)
    {
        std::vector<sched_rec_view_t> listed;
        for (const sched_rec_slot_t &slot : ask(TOV_SCHED_ENTRY_REC_GET, about(name)).records.slots) {
            // Reserved bytes have to reach user space as zeros, in the unused slots too.
            EXPECT_THAT(slot.reserved, testing::Each(0u));
            if (slot.record.type != SCHED_REC_UNTYPED)
                listed.push_back(slot.record);
        }
        return listed;
    }

    // Holds the wall clock at one second for as long as it takes to be evaluated.
    static void pass_at(u32 utc)
    {
        // The timers run for a whole second while the wall clock is put back after half of it, so
        // it never reaches the next second.
        for (int half = 0; half < 2; half++) {
            os_host::set_time_of_day(utc);
            advance(500ms);
        }
    }

    static bool active_at(const std::string &name, u32 utc)
    {
        pass_at(utc);
        return ask(TOV_SCHED_ENTRY_STAT_GET, about(name)).state.active;
    }
};

TEST_F(Schedule, RangesAreListedByNameUpToTwenty)
{
    const std::string longest(32, 'z');
    u32 allocations = calls("osapi_malloc_track");

    // Eight commands make six ranges: "m" comes twice, and the name of 33 letters is cut to 32 and
    // then equals the last one.
    const Names created = {"m", "b", "\xE4", "ma", longest + "z", "a", "m", longest};
    for (const std::string &name : created)
        create(name);
    EXPECT_EQ(calls("osapi_malloc_track") - allocations, created.size()) << "only each command's argument";
    // The order is that of unsigned bytes, so "\xE4" follows the letter z.
    EXPECT_EQ(names(), (Names{"a", "b", "m", "ma", longest, "\xE4"}));

    for (const char *name : {"a", "m", "\xE4"})
        EXPECT_EQ(on(TOV_SCHED_ENTRY_DEL, name), SYS_ERR_OK);
    EXPECT_EQ(names(), (Names{"b", "ma", longest}));

    // Three ranges are left, so the numbers 3 to 19 fill the twenty places.
    for (u32 i = 3; i < SCHED_MAX_ENTRIES; i++)
        create(std::to_string(i));
    EXPECT_EQ(on(TOV_SCHED_ENTRY_CREATE, "one more"), SYS_ERR_SCHED_FULL);
    // Creating a range that exists succeeds even when the pool is full, as it needs no new place.
    EXPECT_EQ(on(TOV_SCHED_ENTRY_CREATE, "b"), SYS_ERR_OK);
    EXPECT_EQ(names().size(), SCHED_MAX_ENTRIES);
}

TEST_F(Schedule, EachCommandHasItsAnswerForAnUnknownRange)
{
    const std::pair<tov_cmd_t, sys_err_t> cases[] = {
        {TOV_SCHED_ENTRY_DEL, SYS_ERR_SCHED_NOT_FOUND},
        {TOV_SCHED_ENTRY_GET, SYS_ERR_SCHED_NOT_FOUND},
        {TOV_SCHED_ENTRY_STAT_GET, SYS_ERR_SCHED_NOT_FOUND},
        {TOV_SCHED_ENTRY_REC_SET, SYS_ERR_SCHED_NOT_FOUND},
        {TOV_SCHED_ENTRY_SET, SYS_ERR_ENTRY_NOT_FOUND},
        {TOV_SCHED_ENTRY_REGISTER, SYS_ERR_OK},
        {TOV_SCHED_ENTRY_UNREGISTER, SYS_ERR_OK},
        {TOV_SCHED_ENTRY_REC_DEL, SYS_ERR_OK},
        {TOV_SCHED_ENTRY_REC_GET, SYS_ERR_OK},
    };

    EXPECT_EQ(on(TOV_SCHED_ENTRY_DEL, "work"), SYS_ERR_OK) << "while there is no range at all";
    create("workdays");
    for (auto [cmd, result] : cases) {
        EXPECT_EQ(on(cmd, "work"), result) << std::hex << cmd;

        // When the mutex cannot be taken the command ends before its work: "workdays" is still
        // there afterwards, despite the delete among the cases.
        fail("osapi_mutex_take_track");
        EXPECT_EQ(on(cmd, "workdays"), SYS_ERR_SEM_LOCK) << std::hex << cmd;
    }
    EXPECT_EQ(names(), Names{"workdays"});
}

TEST_F(Schedule, ARangeInUseStaysAndItsCountNeverWraps)
{
    create("r");
    // Unregistering at zero leaves the count at zero, so the register that follows makes it 1.
    on(TOV_SCHED_ENTRY_UNREGISTER, "r");
    on(TOV_SCHED_ENTRY_REGISTER, "r");
    EXPECT_EQ(entry("r").usecnt, 1);
    EXPECT_EQ(on(TOV_SCHED_ENTRY_DEL, "r"), SYS_ERR_SCHED_IN_USE);

    tov_sched_ioctl_t argument = about("r");
    argument.entry.usecnt = 255;
    argument.entry.userData[11] = 0x5A;
    ask(TOV_SCHED_ENTRY_SET, argument);
    // The count stays at 255. Wrapping to 0 would allow a range in use to be deleted.
    EXPECT_EQ(on(TOV_SCHED_ENTRY_REGISTER, "r"), SYS_ERR_OK);
    EXPECT_EQ(entry("r").usecnt, 255);
    EXPECT_EQ(entry("r").userData[11], 0x5A);

    for (int user = 0; user < 255; user++)
        on(TOV_SCHED_ENTRY_UNREGISTER, "r");
    EXPECT_EQ(on(TOV_SCHED_ENTRY_DEL, "r"), SYS_ERR_OK);
}

TEST_F(Schedule, RangesShareFiftyRecordsAndADeletedOneLeavesNoTrace)
{
    create("many");
    create("other", {span(MON, 0, MON, 1)});
    set_window("many", 5, 6);
    // "other" holds one record and these are 49 more, which uses up the 50. The minute makes each
    // record different, since equal ones would be refused.
    for (u8 minute = 1; minute < SCHED_MAX_RECORDS; minute++)
        EXPECT_EQ(on(TOV_SCHED_ENTRY_REC_SET, "many", span(MON, 0, MON, 1, minute)), SYS_ERR_OK);
    EXPECT_EQ(on(TOV_SCHED_ENTRY_REC_SET, "other", span(TUE, 0, TUE, 1)), SYS_ERR_SCHED_RECORDS_FULL);

    // Deleting "many" gives back its 49 records, so "other" can grow to hold all 50.
    EXPECT_EQ(on(TOV_SCHED_ENTRY_DEL, "many"), SYS_ERR_OK);
    for (u8 minute = 1; minute < SCHED_MAX_RECORDS; minute++)
        EXPECT_EQ(on(TOV_SCHED_ENTRY_REC_SET, "other", span(TUE, 0, TUE, 1, minute)), SYS_ERR_OK);
    EXPECT_EQ(records("other").size(), SCHED_MAX_RECORDS);

    // With "other" these 19 ranges take all twenty places, including the one that "many" had. Its
    // window, which ended at 6, and its records must not show up again.
    for (u32 i = 1; i < SCHED_MAX_ENTRIES; i++) {
        create(std::to_string(i));
        EXPECT_EQ(entry(std::to_string(i)).end, 0u);
        EXPECT_THAT(records(std::to_string(i)), testing::IsEmpty());
    }
}

TEST_F(Schedule, RecordsAreEqualByKindAndDefinition)
{
    // The first six bytes of these two are the same.
    const sched_rec_view_t wednesday = daily({WED}, 22, 6), sunday = span(SUN, 0, MON, 0);
    create("r", {wednesday, sunday, span(SAT, 22, SUN, 2), daily({WED}, 22, 7)});

    std::vector<sched_rec_view_t> stored = records("r");
    ASSERT_EQ(stored.size(), 4u);
    // Minutes are counted from Sunday at 0:00. The day wraps, so the pair holds the pause between
    // its two parts: 6:00 on Wednesday is (72 + 6) * 60 = 4680 and 22:00 is (72 + 22) * 60 = 5640.
    EXPECT_THAT(stored[0].list.dayWrap, ElementsAre(0, 0, 0, 1, 0, 0, 0));
    EXPECT_THAT(stored[0].list.dayStart, ElementsAre(0, 0, 0, 4680, 0, 0, 0));
    EXPECT_THAT(stored[0].list.dayEnd, ElementsAre(0, 0, 0, 5640, 0, 0, 0));
    // Saturday at 22:00 is (144 + 22) * 60 = 9960 and Sunday at 2:00 is 120, so here the end is
    // smaller than the start.
    EXPECT_EQ(stored[2].single.startMow, 9960);
    EXPECT_EQ(stored[2].single.endMow, 120);

    // The last of these was read back with its derived minutes filled in and still counts as equal
    // to the stored one.
    for (const sched_rec_view_t &record : {wednesday, sunday, stored[2]})
        EXPECT_EQ(on(TOV_SCHED_ENTRY_REC_SET, "r", record), SYS_ERR_SCHED_RECORD_EXISTS);

    // Deleting a record that is already gone succeeds as well.
    for (int twice = 0; twice < 2; twice++)
        EXPECT_EQ(on(TOV_SCHED_ENTRY_REC_DEL, "r", sunday), SYS_ERR_OK);
    stored = records("r");
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].type, SCHED_REC_LIST);
    EXPECT_EQ(stored[1].single.startDay, SAT);
}

TEST_F(Schedule, ARecordReadBackAndGivenAgainWithOtherTimesFollowsThem)
{
    const struct {
        u8 startHour, endHour;
        u32 inside, outside;
    } edits[] = {{9, 17, at(MON, 12), at(MON, 23)}, {22, 6, at(MON, 23), at(MON, 12)}, {8, 20, at(MON, 9), at(MON, 5)}};
    create("r", {daily({MON}, 22, 6)});

    for (auto [startHour, endHour, inside, outside] : edits) {
        // The record carries the derived fields of the old hours. Setting it must work them out
        // again, or the range would keep to the old times. The edits go from wrapping to plain,
        // back to wrapping and to plain once more.
        sched_rec_view_t record = records("r").at(0);
        EXPECT_EQ(on(TOV_SCHED_ENTRY_REC_DEL, "r", record), SYS_ERR_OK);
        record.list.startHour = startHour;
        record.list.endHour = endHour;
        EXPECT_EQ(on(TOV_SCHED_ENTRY_REC_SET, "r", record), SYS_ERR_OK);

        EXPECT_EQ(records("r").at(0).list.dayWrap[MON], endHour < startHour) << int(startHour);
        EXPECT_TRUE(active_at("r", inside)) << int(startHour);
        EXPECT_FALSE(active_at("r", outside)) << int(startHour);
    }
}

TEST_F(Schedule, RecordsMatchFromTheirStartUpToTheirEnd)
{
    struct {
        const char *name;
        std::vector<sched_rec_view_t> records;
        // Each time flips the state. "night" covers the early and the late part of Monday and does
        // not run on into Tuesday. The overlapping records of "both" join into one stretch, and
        // equal start and end match nothing.
        std::vector<u32> changes; // from inactive on Sunday at noon
    } cases[] = {
        {"span", {span(MON, 8, WED, 17, 30)}, {at(MON, 8), at(WED, 17, 30)}},
        {"weekend", {span(SAT, 22, SUN, 2)}, {at(SAT, 22), at(SAT, 26)}},
        {"office", {daily({TUE, SAT}, 9, 17)}, {at(TUE, 9), at(TUE, 17), at(SAT, 9), at(SAT, 17)}},
        {"night", {daily({MON}, 22, 6)}, {at(MON, 0), at(MON, 6), at(MON, 22), at(TUE, 0)}},
        {"both", {daily({THU}, 1, 3), span(THU, 2, THU, 5)}, {at(THU, 1), at(THU, 5)}},
        {"empty", {daily({FRI}, 4, 4), span(FRI, 4, FRI, 4)}, {}},
    };

    for (auto &range : cases)
        create(range.name, range.records);

    // Every bound lies on a half hour, so look at the seconds on both sides of each.
    for (u32 bound = at(SUN, 12); bound < at(SAT, 36); bound += 30 * 60) {
        // At the bound itself a start already counts and an end no longer does.
        for (u32 now : {bound - 1, bound}) {
            pass_at(now);
            for (auto &[name, records, changes] : cases) {
                // Counts the changes up to and including this second; an odd count means active.
                // For "span" it is 0 before Monday at 8:00, 1 from then on and 2 from Wednesday at
                // 17:30.
                auto passed = std::ranges::upper_bound(changes, now) - changes.begin();
                ASSERT_EQ(entry(name).on, passed % 2) << name << " at second " << now - at(SUN, 0);
            }
        }
    }
}

TEST_F(Schedule, TheAbsoluteWindowIncludesBothEnds)
{
    constexpr u32 START = at(MON, 10), END = at(MON, 12);
    create("r", {daily({MON}, 9, 13)});
    set_window("r", START, END);

    EXPECT_FALSE(active_at("r", START - 1));
    EXPECT_TRUE(active_at("r", START));
    // The window still includes its last second, unlike a record, whose end is excluded.
    EXPECT_TRUE(active_at("r", END));
    EXPECT_FALSE(active_at("r", END + 1));
    EXPECT_FALSE(active_at("r", at(TUE, 10)));
    // On Tuesday the Monday record would not match, so the 1 is left from the last evaluation
    // inside the window.
    EXPECT_EQ(entry("r").rec, 1) << "records are not looked at outside the window";

    // An end of 0 means no end: the range is active again at 9:00 on the Monday a week later.
    set_window("r", START, 0);
    EXPECT_TRUE(active_at("r", at(MON, 7 * 24 + 9)));
}

TEST_F(Schedule, LocalTimeFollowsZoneAndDaylightSaving)
{
    create("r", {span(MON, 8, MON, 9)});

    // The zone is in minutes east of UTC, so 22:00 on Sunday in UTC is 8:00 on Monday here. With
    // -300 below, 8:00 is reached at 13:00 UTC.
    ask(TOV_SCHED_TIME_TZ_SET, tov_sched_ioctl_t{.zone = {.minutes = 600}});
    EXPECT_TRUE(active_at("r", at(SUN, 22)));
    ask(TOV_SCHED_TIME_TZ_SET, tov_sched_ioctl_t{.zone = {.minutes = -300}});
    EXPECT_FALSE(active_at("r", at(MON, 12, 59, 59)));
    EXPECT_TRUE(active_at("r", at(MON, 13)));

    // Within these ten minutes of standard time, which is five hours behind, the clock shows 8:10 to 8:20.
    ask(TOV_SCHED_TIME_DLS_SET, tov_sched_ioctl_t{.daylight = {at(MON, 7, 10), at(MON, 7, 20), 60}});
    // The bounds are in local standard time. 12:10 UTC is 7:10 there, where the 60 minutes are
    // added and the clock jumps into the range. 12:20:00 still belongs to the period, and one
    // second later it is 7:20:01 again.
    EXPECT_FALSE(active_at("r", at(MON, 12, 9, 59)));
    EXPECT_TRUE(active_at("r", at(MON, 12, 10)));
    EXPECT_TRUE(active_at("r", at(MON, 12, 20)));
    EXPECT_FALSE(active_at("r", at(MON, 12, 20, 1)));
}

Names observed;

std::string describe(const char *name, u8 active)
{
    return name + std::string(active ? " on" : " off");
}

sys_err_t on_change(u32, void *data)
{
    auto &change = static_cast<sys_nt_sys_data_t *>(data)->sched;

    observed.push_back(describe(change.name, change.active));
    return SYS_ERR_OK;
}

// The changes told to user space since the last look.
Names sent_changes()
{
    // Builds the same text as on_change does, so both ways of announcing can be compared directly,
    // including their order.
    Names sent;
    for (const Message &message : messages(TOV_MSG_SCHED_CHANGE)) {
        auto change = message.as<kel_port_sched_t>();
        sent.push_back(describe(change.name, change.active));
    }
    return sent;
}

TEST_F(Schedule, EachChangeIsAnnouncedOnceToObserversAndUserSpace)
{
    const std::string longest(32, 'a');
    sys_notifier_observer_register("test", SYS_NT_SYSTEM, SYS_NT_SYS_SCHED_CHG, on_change, SYS_NT_PRI_LOW);
    os_host::set_time_of_day(at(MON, 7, 59));
    create("never", {span(FRI, 0, FRI, 1)});
    create("minute", {span(MON, 8, MON, 8, 1)});
    // With neither records nor a window this range is active from the first evaluation on, so it
    // is announced before "minute".
    create(longest);

    // Runs from 7:59 to 8:02 and so passes both ends of "minute". The many evaluations in between
    // must not announce anything again.
    advance(3min);

    const Names sent = sent_changes();
    EXPECT_EQ(sent, (Names{longest + " on", "minute on", "minute off"}));
    EXPECT_EQ(observed, sent);
}

// A range that goes is inactive to whatever follows it: one deleted while active is announced so, once, and one made
// again under its name starts inactive.
TEST_F(Schedule, ARangeDeletedWhileActiveIsAnnouncedInactive)
{
    sys_notifier_observer_register("test", SYS_NT_SYSTEM, SYS_NT_SYS_SCHED_CHG, on_change, SYS_NT_PRI_LOW);
    os_host::set_time_of_day(at(MON, 8));
    create("active");
    create("inactive", {span(FRI, 0, FRI, 1)});
    // Lets the first state be evaluated and announced; what it produced is then thrown away.
    advance(2s);
    messages();
    observed.clear();

    for (const char *name : {"active", "inactive"})
        EXPECT_EQ(on(TOV_SCHED_ENTRY_DEL, name), SYS_ERR_OK);
    // The new range does not match now. Had it taken over the state of the deleted one, a second
    // "off" would follow.
    create("active", {span(FRI, 0, FRI, 1)});
    advance(2s);

    const Names sent = sent_changes();
    EXPECT_EQ(sent, Names{"active off"});
    EXPECT_EQ(observed, sent);
}

// A range set again keeps the state last announced, whatever state the record that it is set from holds: the next
// pass announces what changed for those that follow it, and a delete before that pass announces the end.
TEST_F(Schedule, ARangeSetAgainIsAnnouncedByTheStateItsFollowersHeard)
{
    const struct {
        const char *how;
        bool active; // before it is set again
        u8 given;    // the state in the record that it is set from
        u32 start;
        bool deleted; // before the next pass
        Names announced;
    } cases[] = {
        {"active, set from a fresh record to a window still to come", true, 0, at(TUE, 0), false, {"r off"}},
        {"active, set from a fresh record and deleted", true, 0, at(TUE, 0), true, {"r off"}},
        {"inactive, set from a record read while active to a window now open", false, 1, at(SUN, 0), false, {"r on"}},
        {"active, set from a fresh record to a window now open", true, 0, at(SUN, 0), false, {}},
    };
    sys_notifier_observer_register("test", SYS_NT_SYSTEM, SYS_NT_SYS_SCHED_CHG, on_change, SYS_NT_PRI_LOW);
    os_host::set_time_of_day(at(MON, 8));

    for (const auto &[how, active, given, start, deleted, announced] : cases) {
        SCOPED_TRACE(how);
        create("r");
        // Start and end 0 leave the window open without limit, which makes a range without records
        // active. A start on Tuesday keeps it inactive for now.
        set_window("r", active ? 0 : at(TUE, 0), 0);
        advance(2s);
        ASSERT_EQ(entry("r").on, active);
        messages();
        observed.clear();

        // A fresh argument holds zeros apart from the name, so the state given here can contradict
        // the one last announced. It must not be taken over.
        tov_sched_ioctl_t argument = about("r");
        argument.entry.on = given;
        argument.entry.start = start;
        ask(TOV_SCHED_ENTRY_SET, argument);
        if (deleted) {
            EXPECT_EQ(on(TOV_SCHED_ENTRY_DEL, "r"), SYS_ERR_OK);
        }
        advance(2s);

        const Names sent = sent_changes();
        EXPECT_EQ(sent, announced);
        EXPECT_EQ(observed, sent);
        // If the range is active, this announces its end. The next round discards that before it
        // looks.
        on(TOV_SCHED_ENTRY_DEL, "r");
    }
}

TEST_F(Schedule, ABoundPortFollowsTheClockAndIsLoggedOnceTheSystemIsReady)
{
    constexpr u32 PORT = 3;
    create("office", {daily({MON, TUE}, 9, 17)});
    port_set(TOV_PORT_ADMINENABLE_SET, PORT, SYS_ENABLED);
    // From here on the port follows the range; the next evaluation switches it.
    ask(TOV_PORT_SCHED_SET, tov_port_ioctl_t{.sched = {PORT, {"office"}}});

    pass_at(at(MON, 9));
    EXPECT_TRUE(port_enabled(PORT));
    pass_at(at(TUE, 8, 59, 59));
    EXPECT_FALSE(port_enabled(PORT));
    EXPECT_THAT(kernel_log(), Not(HasSubstr("SCHED_SET")));

    // The clock stands just before 9:00 on Tuesday, so the range becomes active within the next
    // five seconds. The change is sent and logged once, not at each evaluation.
    system_ready();
    messages();
    advance(5s);
    EXPECT_TRUE(port_enabled(PORT));
    EXPECT_EQ(messages(TOV_MSG_SCHED_CHANGE).size(), 1u);
    EXPECT_EQ(occurrences(kernel_log(), "<TULKA><5><QONLOG>%PORT-5-SCHED_SET: Port GigabitEthernet4 Port time-range is "
                                        "office and operational status is active"),
              1u);
}

TEST_F(Schedule, AFailedTakeDoesNothingAndAFailedGiveComesAfterTheWork)
{
    fail("osapi_mutex_take_track");
    EXPECT_EQ(on(TOV_SCHED_ENTRY_CREATE, "untaken"), SYS_ERR_SEM_LOCK);
    EXPECT_THAT(debug_log(), HasSubstr("Time task scheduler Lock Error"));
    fail("osapi_mutex_give_track");
    // The range is made although the command reports an error, so a caller that tries again will
    // find it already there.
    EXPECT_EQ(on(TOV_SCHED_ENTRY_CREATE, "ungiven"), SYS_ERR_SEM_UNLOCK);
    EXPECT_THAT(debug_log(), HasSubstr("Time task scheduler unLock Error"));

    EXPECT_EQ(names(), Names{"ungiven"});
}

TEST_F(Schedule, ACommandAllocatesOnlyItsArgument)
{
    const u32 before = calls("osapi_malloc_track");

    EXPECT_EQ(on(TOV_SCHED_ENTRY_CREATE, "r"), SYS_ERR_OK);
    EXPECT_EQ(on(TOV_SCHED_ENTRY_REC_SET, "r", span(MON, 8, MON, 9)), SYS_ERR_OK);
    // Two commands, two arguments: the range and the record themselves come from the pools.
    EXPECT_EQ(calls("osapi_malloc_track") - before, 2u);
}

TEST_F(Schedule, PoolsStayWholeWhileCommandsRaceWithTheEvaluation)
{
    auto user = [](std::string name) {
        // Captures by value, so each thread keeps its own copy of the name after user() has
        // returned.
        return [=] {
            for (int round = 0; round < 100; round++) {
                create(name, {daily({SUN, MON, TUE, WED, THU, FRI, SAT}, 0, 24), span(MON, 0, MON, 1)});
                // The users change one shared zone under each other's feet, and the evaluations
                // run with whichever was set last.
                ask(TOV_SCHED_TIME_TZ_SET, tov_sched_ioctl_t{.zone = {.minutes = round}});
                os_host::tick(300ms);
                // Two records exactly: none lost and none picked up from the ranges of the other
                // users.
                EXPECT_EQ(records(name).size(), 2u);
                EXPECT_EQ(on(TOV_SCHED_ENTRY_DEL, name), SYS_ERR_OK);
                messages();
            }
        };
    };

    os_host::run_in_parallel({user("a"), user("b"), user("c")});
    EXPECT_EQ(names(), Names{});
}

} // namespace
