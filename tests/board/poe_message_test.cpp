// The messages to the PoE controller: retries, refusals and the raw exchange.
#include "plat/linux/board/poe/pd69100/pd69100.h"
#include "tests/support/poe.h"

namespace {

using testing::ElementsAre;

class PoeMessage : public Switch {
protected:
    void SetUp() override
    {
        Switch::SetUp();
        // Throws away the frames of the start, so each test counts its own messages from zero.
        poe_frames();
    }

    // One command.
    static sys_err_t send() { return poe_set(TOV_POE_LEGACYENABLE_SET, SYS_DISABLED); }
};

TEST_F(PoeMessage, DisturbedMessageIsRepeatedWithANewEchoAndARefusedOneIsNot)
{
    // A lost, damaged or wrongly echoed answer says nothing about the command, so it is sent
    // again. Of the refusals, only a wrong checksum is worth a repeat; the others would be refused
    // again, so the command fails at once.
    struct {
        sim_poe_noise_t noise;
        const char *line;
        sys_err_t result;
    } cases[] = {
        {{SIM_POE_SILENT}, "Host <-> PoE: communication failed", SYS_ERR_OK},
        {{SIM_POE_DAMAGED}, "checksum validation failed", SYS_ERR_OK},
        {{SIM_POE_WRONG_ECHO}, "invalid response from PoE controller", SYS_ERR_OK},
        {{.kind = SIM_POE_REFUSED, .report = 0xFFFFFFFF}, "command received with wrong checksum", SYS_ERR_OK},
        {{.kind = SIM_POE_REFUSED, .report = 0xFFFF00FF}, "conflict key bytes", SYS_ERR_FAILED},
        {{.kind = SIM_POE_REFUSED, .report = 0x7FFF0000}, "conflict subject bytes", SYS_ERR_FAILED},
        {{.kind = SIM_POE_REFUSED, .report = 0x80010000}, "incorrect data bytes", SYS_ERR_FAILED},
        {{.kind = SIM_POE_REFUSED, .report = 0x80000000}, "unknown error", SYS_ERR_FAILED},
        {{.kind = SIM_POE_REFUSED, .report = 0x90000000}, "unknown error", SYS_ERR_FAILED},
    };

    for (auto &[noise, line, result] : cases) {
        SCOPED_TRACE(line);
        poe_noise(noise);
        EXPECT_EQ(send(), result);
        EXPECT_THAT(debug_log(), HasSubstr(line));

        std::vector frames = poe_frames();
        // Success here means a second frame that got through, and failure means that there was
        // none.
        ASSERT_EQ(frames.size(), result == SYS_ERR_OK ? 2 : 1);
        // The echo number rises by one for each repeat, so a late answer to the first frame cannot
        // pass for one to the second.
        EXPECT_EQ(frames.back().bytes[1], frames.front().bytes[1] + frames.size() - 1);
    }
}

// The first try and 16 repeats make 17 frames. They share a single allocation.
TEST_F(PoeMessage, SilentControllerCosts17TriesAnd800Milliseconds)
{
    auto before = os_host::uptime();
    u32 allocations = calls("osapi_malloc_track");
    poe_noise({.times = SIM_FOREVER});

    EXPECT_EQ(send(), SYS_ERR_FAILED);

    EXPECT_EQ(poe_frames().size(), 17);
    EXPECT_EQ(os_host::uptime() - before, 800ms);
    EXPECT_EQ(calls("osapi_malloc_track") - allocations, 1);
    // The dots stand for the echo number and the checksum, which vary. Both dumps have 15 bytes: 6
    // + 7 + 2 sent, and 14 + 1 received.
    EXPECT_THAT(debug_log(), testing::ContainsRegex("Retry counts: 17 / 16\nSMI TX: 0x00 0x.. 0x07 0x56 0x01 0x00 "
                                                    "(0xff ){7}0x.. 0x..\nSMI RX: (0xff ){14}0xff\n"));
}

TEST_F(PoeMessage, EchoWrapsBefore255WhichOnlyTelemetryMayCarry)
{
    // The frames must carry 255 different numbers with 254 as the largest, which leaves exactly 0
    // to 254.
    for (u32 i = 0; i < 255; i++)
        send();
    std::set<u8> echoes;
    for (const sim_poe_frame_t &frame : poe_frames())
        echoes.insert(frame.bytes[1]);
    EXPECT_EQ(echoes.size(), 255);
    EXPECT_EQ(*echoes.rbegin(), 254);

    // Each has stray bytes after it, which must not reach the next exchange.
    const sim_poe_raw_t report = {.length = 17, .bytes = {0x52, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x51}};
    // Of the 17 bytes, 15 form the frame and two are stray. The checksum is the sum of the first
    // 13: 0x03 + 0xFF + 7 = 0x109, stored as 01 09.
    const sim_poe_raw_t telemetry = {.length = 17, .bytes = {0x03, 0xFF, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x09}};
    sim_poe_answer_add(&report);
    poe_answer({}); // not a report
    EXPECT_EQ(send(), SYS_ERR_OK);
    // The first two answers are rejected, one for its echo of 0xFF and one for not being a report,
    // so the third frame succeeds.
    EXPECT_EQ(poe_frames().size(), 3);

    sim_poe_answer_add(&telemetry);
    // The echo of 0xFF is accepted in telemetry: the 7 in the answer comes back as 7000.
    EXPECT_EQ(ask(TOV_POE_POWER_GET, tov_poe_ioctl_t{}).power.allocated, 7000);
    EXPECT_EQ(poe_frames().size(), 2);
}

// Emptying the FIFO is only a precaution, so its failure is logged and the message goes out on its
// first try.
TEST_F(PoeMessage, FailureToEmptyTheFifoDoesNotStopASend)
{
    fail("drv_uart_clearfifo");

    EXPECT_EQ(send(), SYS_ERR_OK);
    EXPECT_EQ(poe_frames().size(), 1);
    EXPECT_THAT(debug_log(), HasSubstr("Clear buffer failed"));
}

TEST_F(PoeMessage, RawMessageGoesOutOnceAndComesBackWithWhateverAnswers)
{
    // 13 bytes are a message without its checksum, and the driver appends it: 2 + 5 + 7 + 0x3D + 9
    // * 0xFF = 0x0942.
    tov_poe_ioctl_t argument{.raw = {13, 0, {2, 5, 7, 0x3D, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}};

    auto raw = ask(TOV_POE_DBG_RAW_SET, argument).raw;
    EXPECT_THAT((std::array{raw.requestLength, raw.replyLength}), ElementsAre(15, 15));
    EXPECT_THAT(std::span(raw.request + 13, 2), ElementsAre(0x09, 0x42));
    EXPECT_THAT(std::span(raw.reply, 3), ElementsAre(0x03, 5, 0));

    // With 15 bytes the checksum is taken from the caller and sent unchanged. The controller's
    // refusal is returned as the reply, not as an error.
    argument.raw.requestLength = 15; // with a checksum of 0
    raw = ask(TOV_POE_DBG_RAW_SET, argument).raw;
    EXPECT_THAT(std::span(raw.reply, 4), ElementsAre(0x52, 5, 0xFF, 0xFF));

    // Silence is no error for a raw message either; the reply is then zeros.
    poe_noise({});
    raw = ask(TOV_POE_DBG_RAW_SET, argument).raw;
    EXPECT_THAT(raw.reply, testing::Each(0));

    argument.raw.requestLength = 14;
    EXPECT_EQ(command(TOV_POE_DBG_RAW_SET, argument), SYS_ERR_INPUT);
    // Three exchanges made three frames: a raw message is not repeated, and the length of 14 was
    // refused before sending.
    EXPECT_EQ(poe_frames().size(), 3);
}

TEST_F(PoeMessage, OverSystemPowerAddsTenWattsOnce)
{
    // The second enable changes nothing and sends nothing. The first raises the figure to 0xcd
    // (205), and the disable returns it to 0xc3 (195), which is the ten watts.
    for (u32 enable : {1, 1, 0})
        EXPECT_EQ(pd69100_dbg_extMask_set(PD69100_EXT_MASK_OVER_SYSTEM_POWER, enable), SYS_ERR_OK);
    EXPECT_EQ(pd69100_dbg_extMask_set(1, 0), SYS_ERR_OUT_OF_RANGE);

    EXPECT_THAT(poe_commands(),
                ElementsAre("00 07 0b 57 03 00 cd 02 49 02 0a 02", "00 07 0b 57 03 00 c3 02 49 02 0a 02"));
}

TEST_F(PoeMessage, DriverReadsItsSettingsBackFromTheController)
{
    const poe_mapper_t &driver = _poe_pd69100_mapper;
    u32 mode, legacy, enables[POE_MAX_PORTS], priorities[POE_MAX_PORTS], limits[POE_MAX_PORTS];

    poe_set(TOV_POE_LIMITMODE_SET, POE_LIMIT_CLASS);
    poe_set(TOV_POE_LEGACYENABLE_SET, SYS_ENABLED);
    poe_set(TOV_POE_PORTADMINENABLE_SET, {{1, SYS_ENABLED}});
    poe_set(TOV_POE_PORTPRIORITY_SET, {{1, POE_PRIORITY_CRITICAL}});
    poe_set(TOV_POE_PORTPOWERLIMIT_SET, {{1, 1000}});

    // The results are ORed, so a single failing getter spoils the sum. The arrays are indexed by
    // port number: limits[1] is filled although port 1 is the only one asked for.
    EXPECT_EQ(driver.limitMode_get(&mode) | driver.legacyEnable_get(&legacy) |
                  driver.portAdminEnable_get(ports({0, 1}), enables) |
                  driver.portPriority_get(ports({0, 1}), priorities) | driver.portPowerLimit_get(ports({1}), limits),
              SYS_ERR_OK);
    EXPECT_THAT((std::array{mode, legacy, enables[0], enables[1], priorities[0], priorities[1], limits[1]}),
                ElementsAre(POE_LIMIT_CLASS, 1, 0, 1, POE_PRIORITY_LOW, POE_PRIORITY_CRITICAL, 2500));

    // A combination that matches no known limit mode is reported as unsupported instead of being
    // mapped to the nearest one.
    poe_answer({4, 1, 1});
    EXPECT_EQ(driver.limitMode_get(&mode), SYS_ERR_CHIP_NOT_SUPPORTED);
}

} // namespace
