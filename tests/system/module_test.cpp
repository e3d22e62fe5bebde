#include <tov/eee.h>

#include "siblings/qon/eee.h"
#include "siblings/qon/error.h"
#include "tests/system/guest.h"

namespace {

u32 eee_in_chip(u32 port)
{
    u32 enable = ~0u;

    EXPECT_EQ(SIM_CALL(qon_eee_portEnable_get, 0, port, &enable), QON_ERR_OK);
    return enable;
}

class Module : public GuestOn {};

RUN_ON(Module, EVERY_MODEL);

TEST_P(Module, LoadsDrivesTheChipAndLoadsAgain)
{
    for (u32 port : {3, 4}) {
        ask(TOV_EEE_PORTENABLE_SET, tov_eee_ioctl_t{.port = {port, SYS_ENABLED}});
        EXPECT_EQ(eee_in_chip(port), SYS_ENABLED);
        EXPECT_EQ(ask(TOV_EEE_PORTENABLE_GET, tov_eee_ioctl_t{.port = {port}}).port.value, SYS_ENABLED);
        EXPECT_THAT(read_file("/proc/switchdev"), HasSubstr("max_num_of_trunk"));

        unload();
        if (port == 3)
            load();
    }
}

TEST_F(Guest, RefusedCommandsChangeNothing)
{
    tov_eee_ioctl_t argument{.port = {0, SYS_ENABLED}};

    ask(TOV_EEE_PORTENABLE_SET, argument);
    EXPECT_EQ(command(TOV_GROUP_END * TOV_GROUP_COMMANDS, argument), SYS_ERR_FAILED);
    EXPECT_EQ(command(tov_cmd(tov_group_t(3), 1), argument), SYS_ERR_FAILED);
    EXPECT_EQ(command(tov_cmd(TOV_GROUP_EEE, 63), argument), SYS_ERR_CMD_UNKNOWN);
    EXPECT_EQ(command_at(TOV_EEE_PORTENABLE_SET, nullptr), -EFAULT);
    EXPECT_EQ(eee_in_chip(0), SYS_ENABLED);

    static const tov_eee_ioctl_t read_only{.port = {1}};
    EXPECT_EQ(command_at(TOV_EEE_PORTENABLE_GET, const_cast<tov_eee_ioctl_t *>(&read_only)), -EFAULT);
}

} // namespace
