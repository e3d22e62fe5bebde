// The switch-wide settings, the register dumps and the GPIO pins.
#include <tov/debug_dump.h>
#include <tov/gpio.h>
#include <tov/switch.h>

#include "plat/common/sys_notifier.h"
#include "sim/board/gpio.h"
#include "sim/chip/switch.h"
#include "tests/support/trunk.h"

namespace {

std::vector<u32> announced;

sys_err_t on_frame_size(u32, void *data)
{
    // The observer is registered for the frame size change alone, so the data can be read as
    // maxFrame without a look at the event.
    auto change = static_cast<sys_nt_sys_data_t *>(data)->maxFrame;

    EXPECT_TRUE(change.global);
    announced.push_back(change.size);
    return SYS_ERR_OK;
}

class FrameSize : public SwitchOn {
protected:
    // Bruna keeps a length for each port and speed, the other boards one for each speed, so the
    // test reads a different table and fails a different chip call.
    static bool per_port() { return sim_board.family() == SIM_FAMILY_BRUNA; }
    static sys_err_t set(u32 size) { return command(TOV_SWITCH_MAXFRAMESIZE_SET, tov_switch_ioctl_t{size}); }
    // The argument goes in as 1, a size that the test never expects, so an answer left unwritten
    // shows.
    static u32 get() { return ask(TOV_SWITCH_MAXFRAMESIZE_GET, tov_switch_ioctl_t{1}).maxFrameSize; }
};

RUN_ON(FrameSize, std::vector<Board>{{"X1A", SIM_BOARD_REFERENCE}, {"X2A"}, {"X3A", SIM_BOARD_REFERENCE}, {"X3B"}});

TEST_P(FrameSize, ReachesEveryPortAndIsAnnouncedOnceTheChipHasIt)
{
    sys_notifier_observer_register("test", SYS_NT_SYSTEM, SYS_NT_SYS_PORT_MAX_FRAME_CHG, on_frame_size, SYS_NT_PRI_LOW);
    static_trunk(0, {1, 2});
    for (u32 port : sim_board.frontPorts)
        EXPECT_TRUE(per_port() ? sim_switch.portTagCounts.at(port) : sim_switch.tagCounts.at()) << "chip port " << port;

    // 1518 and 10000 are the ends of the range. A refused size is not stored: the getter still
    // gives 0, as before the first accepted size.
    EXPECT_EQ(set(1517), SYS_ERR_OUT_OF_RANGE);
    EXPECT_EQ(set(10001), SYS_ERR_OUT_OF_RANGE);
    EXPECT_EQ(get(), 0u);

    for (u32 size : {1518, 10000, 10000}) {
        EXPECT_EQ(set(size), SYS_ERR_OK);
        EXPECT_EQ(get(), size);
        for (u32 port : sim_board.frontPorts)
            for (u32 speed : {0, 1})
                EXPECT_EQ(per_port() ? sim_switch.portMaxLength.at(port, speed) : sim_switch.maxLength.at(speed), size);
    }

    // The second chip write fails, after the first has gone through. The 2000 is then not
    // announced, while 10000 was announced both times it was set.
    fail(per_port() ? "qon_switch_portMaxPktLenLinkSpeed_set" : "qon_switch_maxPktLenLinkSpeed_set",
         {.on_call = 2, .code = QON_ERR_TIMEOUT});
    EXPECT_EQ(set(2000), SYS_ERR_TIMEOUT);
    EXPECT_THAT(announced, testing::ElementsAre(1518, 10000, 10000));
}

using ChipAccess = Switch;

TEST_F(ChipAccess, DumpsGoToTheKernelLogAndNeedNoArgument)
{
    const std::pair<tov_cmd_t, const char *> dumps[] = {
        {TOV_DEBUG_SOCREGISTER_DUMP, "peripheral registers"},
        {TOV_DEBUG_MACREGISTER_DUMP, "MAC registers"},
        {TOV_DEBUG_MACTABLE_DUMP, "all tables"},
        {TOV_DEBUG_PHYREGISTER_DUMP, "PHY registers"},
    };

    for (auto [cmd, text] : dumps) {
        // Cleared so that the text found comes from this dump and not from an earlier one.
        os_host::kernel_log_clear();
        EXPECT_EQ(os_host::ioctl("tov", cmd, nullptr, 0), SYS_ERR_OK);
        EXPECT_THAT(kernel_log(), HasSubstr(text));
    }

    fail("qon_diag_reg_whole_read", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(os_host::ioctl("tov", TOV_DEBUG_MACREGISTER_DUMP, nullptr, 0), SYS_ERR_TIMEOUT);
}

TEST_F(ChipAccess, GpioWordIsBothPinAndLevel)
{
    sim_gpio_level_set(DRV_GPIO_DEV_CHIP, 0, 1);
    EXPECT_EQ(ask(TOV_GPIO_DATABIT_GET, tov_gpio_ioctl_t{.pin = 0}).level, 1u);
    EXPECT_EQ(ask(TOV_GPIO_DATABIT_GET, tov_gpio_ioctl_t{.pin = 1}).level, 0u);

    for (u32 pin : {0, 1}) {
        // One word carries both pin and level, so pin 0 is written 0 and pin 1 is written 1. Pin 0
        // stood at 1 and pin 1 at 0, so both writes show.
        ask(TOV_GPIO_DATABIT_SET, tov_gpio_ioctl_t{pin});
        EXPECT_EQ(sim_gpio_level_ret(DRV_GPIO_DEV_CHIP, pin), pin);
    }
    EXPECT_NE(command(TOV_GPIO_DATABIT_GET, tov_gpio_ioctl_t{DRV_GPIO_PINS}), SYS_ERR_OK);
}

} // namespace
