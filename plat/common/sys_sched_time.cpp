// The local time, and the pass that evaluates every range against it.
#include "os/clock.h"
#include "plat/common/sys_message.h"
#include "plat/common/sys_notifier.h"
#include "plat/common/sys_sched_private.h"
#include "plat/common/sys_thread.h"
#include "plat/common/sys_util.h"

namespace {

constexpr u32 PASS_INTERVAL_MS = 1000;
constexpr u32 SECONDS_PER_MINUTE = 60;
constexpr i32 MINUTES_PER_HOUR = 60;
constexpr i32 MINUTES_PER_DAY = 24 * MINUTES_PER_HOUR;
constexpr u32 EPOCH_WEEKDAY = 4; // 1970 began on a Thursday

// All in seconds, each read and written on its own. The sums wrap, which is how a zone behind UTC works.
struct {
    u32 zone;
    u32 daylightStart;
    u32 daylightEnd;
    u32 daylight;
} clock_settings;

struct local_time_t {
    u32 seconds; // since 1970
    u32 weekday;
    i32 minuteOfWeek;
};

constexpr i16 _sched_minuteOfWeek_ret(u32 weekday, u32 hour, u32 minute)
{
    return i16(weekday * MINUTES_PER_DAY + hour * MINUTES_PER_HOUR + minute);
}

local_time_t _sched_localTime_ret()
{
    u32 now = os_time_of_day(nullptr) + sys_read_once(clock_settings.zone);

    if (sys_read_once(clock_settings.daylightStart) <= now && now <= sys_read_once(clock_settings.daylightEnd))
        now += sys_read_once(clock_settings.daylight);

    u32 minutes = now / SECONDS_PER_MINUTE;
    u32 weekday = (minutes / MINUTES_PER_DAY + EPOCH_WEEKDAY) % SCHED_WEEKDAYS;
    u32 hour = minutes % MINUTES_PER_DAY / MINUTES_PER_HOUR, minute = minutes % MINUTES_PER_HOUR;
    local_time_t time{now, weekday, _sched_minuteOfWeek_ret(weekday, hour, minute)};

    SCHED_TRACE("Current UTC:%lu %u %02u:%02u:%02u Rec %u\n", static_cast<unsigned long>(now), weekday, hour, minute,
                now % SECONDS_PER_MINUTE, u32(time.minuteOfWeek));
    return time;
}

bool _sched_single_match(const sched_single_t &span, i32 minute)
{
    SCHED_TRACE("Single %d %d %d\n", span.startMow, minute, span.endMow);

    if (span.endMow < span.startMow) // over the end of the week
        return minute >= span.startMow || minute < span.endMow;
    return minute >= span.startMow && minute < span.endMow;
}

bool _sched_list_match(const sched_list_t &list, u32 day, i32 minute)
{
    SCHED_TRACE("List %u %d %d %d %d\n", day, list.dayStart[day], minute, list.dayEnd[day], list.dayWrap[day]);

    bool between = minute >= list.dayStart[day] && minute < list.dayEnd[day];
    return list.dayEnable[day] == SYS_ENABLED && (list.dayWrap[day] == SYS_ENABLED ? !between : between);
}

bool _sched_rec_match(const sched_rec_t &record, const local_time_t &now)
{
    if (record.type == SCHED_REC_SINGLE)
        return _sched_single_match(record.single, now.minuteOfWeek);
    return _sched_list_match(record.list, now.weekday, now.minuteOfWeek);
}

void _sched_entry_evaluate(sched_entry_t &entry, const local_time_t &now)
{
    SCHED_TRACE("%s start %u end %u on %u abs %u rec %u\n", entry.name.text, entry.start, entry.end, entry.on,
                entry.abs, entry.rec);

    entry.abs = entry.start <= now.seconds && (entry.end == 0 || now.seconds <= entry.end);
    if (entry.tsRecHead.empty())
        entry.rec = true;
    else if (entry.abs)
        entry.rec =
            entry.tsRecHead.find([&](const sched_rec_t &record) { return _sched_rec_match(record, now); }) != nullptr;

    u8 active = entry.abs && entry.rec;
    if (active == entry.on)
        return;

    SCHED_TRACE("state chg %s abs %u rec %u before %u\n", entry.name.text, entry.abs, entry.rec, entry.on);
    entry.on = active;
    _sched_state_announce(entry);
}

} // namespace

void _sched_state_announce(const sched_entry_t &entry)
{
    sys_nt_sys_data_t data{};

    sys_text_copy(data.sched.name, entry.name.text);
    data.sched.active = entry.on;
    sys_notifier_event_dispatcher(SYS_NT_SYSTEM, SYS_NT_SYS_SCHED_CHG, &data);
    sys_message_send(TOV_MSG_SCHED_CHANGE, data.sched);
}

void sched_rec_derive(sched_rec_view_t &record)
{
    if (record.type == SCHED_REC_SINGLE) {
        sched_single_t &span = record.single;

        span.startMow = _sched_minuteOfWeek_ret(span.startDay, span.startHour, span.startMin);
        span.endMow = _sched_minuteOfWeek_ret(span.endDay, span.endHour, span.endMin);
        return;
    }

    sched_list_t &list = record.list;
    for (u32 day = 0; day < SCHED_WEEKDAYS; day++) {
        if (!list.dayEnable[day])
            continue;

        // Derived both ways: a record read back and given again carries the wrap of its former times.
        list.dayStart[day] = _sched_minuteOfWeek_ret(day, list.startHour, list.startMin);
        list.dayEnd[day] = _sched_minuteOfWeek_ret(day, list.endHour, list.endMin);
        bool wraps = list.dayEnd[day] < list.dayStart[day];
        list.dayWrap[day] = wraps ? SYS_ENABLED : SYS_DISABLED;
        if (wraps)
            std::swap(list.dayStart[day], list.dayEnd[day]);
    }
}

void _sched_timer_thread()
{
    while (sys_sleep_ms(PASS_INTERVAL_MS)) {
        if (gTSInuseHead.empty())
            continue;

        local_time_t now = _sched_localTime_ret();
        if (sys_mutex_guard guard{sched_mutex})
            for (sched_entry_t &entry : gTSInuseHead)
                _sched_entry_evaluate(entry, now);
    }
}

sys_err_t sched_time_tz_set(i32 minutes)
{
    u32 seconds = u32(minutes) * SECONDS_PER_MINUTE;

    sys_write_once(clock_settings.zone, seconds);
    SCHED_INFO("tz set to diff %d\n", i32(seconds));
    return SYS_ERR_OK;
}

sys_err_t sched_time_dls_set(u32 start, u32 end, u32 minutes)
{
    u32 seconds = minutes * SECONDS_PER_MINUTE;

    sys_write_once(clock_settings.daylightStart, start);
    sys_write_once(clock_settings.daylightEnd, end);
    sys_write_once(clock_settings.daylight, seconds);
    SCHED_TRACE("dls s %u e %u diff %u\n", start, end, seconds);
    return SYS_ERR_OK;
}
