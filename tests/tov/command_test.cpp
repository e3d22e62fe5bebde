/*
 * Sends each command number of each group to the module with an argument of zeros, and compares
 * which of them reach a function with the table in GROUPS. The result and the debug log together
 * tell the two cases apart, so the log is emptied before each command and read at most once after
 * it. A second test compares the names of the devices and of the /proc views with fixed lists.
 */
#include "plat/kel/auth/kel_auth.h"
#include "tests/support/groups.h"
#include "tests/support/switch.h"

namespace {

sys_err_t command_of_zeros(tov_cmd_t cmd, u32 size)
{
    // The division rounds down, so the extra word covers a remainder: 20 bytes would get 20 / 8 +
    // 1 = 3 words. The words start as zeros and align the argument to 8 bytes, and a new buffer
    // for each call keeps what one command writes from reaching the next.
    std::vector<u64> argument(LARGEST_ARGUMENT / sizeof(u64) + 1);

    return sys_err_t(os_host::ioctl("tov", cmd, argument.data(), size));
}

class Commands : public SwitchOn {};

RUN_ON(Commands, EVERY_BOARD);

TEST_P(Commands, EachReachesItsFunctionAndNoOtherNumberDoes)
{
    // A copy, since the order changes below.
    std::vector<Group> groups = GROUPS;
    u32 reached = 0;

    // The log group goes last: its commands turn the debug lines off.
    std::ranges::stable_partition(groups, [](const Group &group) { return group.id != TOV_GROUP_LOG; });
    // A failed step of the start can leave groups without a handler, and their commands would then
    // look unknown.
    EXPECT_THAT(proc("sysdbg"), Not(HasSubstr("QON_INIT_FAILURE")));
    for (const Group &group : groups) {
        for (u32 index = 0; index < TOV_GROUP_COMMANDS; index++) {
            // Reading the log also empties it. The check below may not read it, as the right side
            // of || is skipped when the result differs from group.unknown, so leftovers have to go
            // here.
            debug_log();
            sys_err_t result = command_of_zeros(tov_cmd(group.id, index), group.size);
            // A function's own -1 is logged, that of a missing case is not.
            bool known = result != group.unknown || debug_log().find("SYS_ERR_") != std::string::npos;

            EXPECT_EQ(known, group.has(index)) << "group " << group.id << ", index " << index << ": " << result;
            reached += known;
        }
        // One byte less than the group's argument must give -OS_EFAULT; a group without an
        // argument has nothing to cut short.
        if (group.size > 0) {
            EXPECT_EQ(command_of_zeros(group.commands().front(), group.size - 1), -OS_EFAULT) << "group " << group.id;
        }
    }
    // The checks above show that table and driver agree; the fixed total also notices a command
    // that has gone from both. A new command raises it by one.
    EXPECT_EQ(reached, 429u);
}

TEST_P(Commands, EveryViewAndDeviceExists)
{
    EXPECT_EQ(kel_auth_init(), SYS_ERR_OK); // as the authentication module does
    // The device list must match exactly, while further /proc names are allowed.
    EXPECT_THAT(os_host::device_names(), testing::UnorderedElementsAre("tov", "syslog", "l2db", "l3db"));
    EXPECT_THAT(os_host::proc_names(), testing::IsSupersetOf(std::vector<std::string>{"sysdbg",
                                                                                      "sysdbg_pkt",
                                                                                      "switchdev",
                                                                                      "trunk",
                                                                                      "optical",
                                                                                      "psecure",
                                                                                      "storm",
                                                                                      "qos",
                                                                                      "acl_template",
                                                                                      "acl_entry",
                                                                                      "acl_block",
                                                                                      "acl_range",
                                                                                      "acl_meter",
                                                                                      "acl_proto",
                                                                                      "vlan",
                                                                                      "hosts",
                                                                                      "dos",
                                                                                      "poe",
                                                                                      "stp",
                                                                                      "nt.event",
                                                                                      "nt.observer",
                                                                                      "nic/tx",
                                                                                      "mirror/group",
                                                                                      "l2/info",
                                                                                      "l2/mac-ucast",
                                                                                      "l2/limit",
                                                                                      "auth/info",
                                                                                      "rate/info",
                                                                                      "rate/port",
                                                                                      "board/i2c_probe",
                                                                                      "board/led",
                                                                                      "board/watchdog",
                                                                                      "board/env/monitor",
                                                                                      "board/env/info"}));
}

} // namespace
