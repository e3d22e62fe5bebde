#include "plat/common/sys_sched.h"
#include "plat/common/sys_util.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

// For the commands whose argument begins with a name.
tov_sched_ioctl_t &named(tov_sched_ioctl_t &argument)
{
    sys_text_terminate(argument.name.text);
    return argument;
}

constexpr tov_command<tov_sched_ioctl_t> commands[] = {
    {TOV_SCHED_ENTRY_CREATE, [](auto &a) { return sched_entry_create(named(a).name); }},
    {TOV_SCHED_ENTRY_SET, [](auto &a) { return sched_entry_set(&named(a).entry); }},
    {TOV_SCHED_ENTRY_DEL, [](auto &a) { return sched_entry_del(named(a).name); }},
    {TOV_SCHED_ENTRY_REGISTER, [](auto &a) { return sched_entry_register(named(a).name); }},
    {TOV_SCHED_ENTRY_UNREGISTER, [](auto &a) { return sched_entry_unregister(named(a).name); }},
    {TOV_SCHED_ENTRY_REC_SET, [](auto &a) { return sched_entry_rec_set(&named(a).name, &a.records.slots[0].record); }},
    {TOV_SCHED_ENTRY_REC_DEL, [](auto &a) { return sched_entry_rec_del(&named(a).name, &a.records.slots[0].record); }},
    {TOV_SCHED_TIME_TZ_SET, [](auto &a) { return sched_time_tz_set(a.zone.minutes); }},
    {TOV_SCHED_TIME_DLS_SET,
     [](auto &a) { return sched_time_dls_set(a.daylight.start, a.daylight.end, a.daylight.minutes); }},
    {TOV_SCHED_ENTRY_GET, [](auto &a) { return sched_entry_get(&named(a).entry); }},
    {TOV_SCHED_ENTRY_STAT_GET, [](auto &a) { return sched_entry_stat_get(&named(a).state); }},
    {TOV_SCHED_ENTRY_REC_GET, [](auto &a) { return sched_entry_rec_get(&named(a).name, a.records.slots); }},
    {TOV_SCHED_ENTRYNAMELIST_GET, [](auto &a) { return sched_entryNameList_get(a.names); }},
};

constexpr tov_group<tov_sched_ioctl_t> group = {SYS_COMP_TIME, commands};

sys_err_t tov_sched_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_sched_init()
{
    sys_dbg_component_start(SYS_COMP_TIME);
    SYS_ERR_CHK(scheduler_init());
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_SCHED, tov_sched_cmd_mux));
    return SYS_ERR_OK;
}
