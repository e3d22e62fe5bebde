#include "tests/support/library.h"

namespace {

class Errors : public Library {};

TEST_F(Errors, EveryNumberHasAText)
{
    struct {
        sys_err_t code;
        const char *text;
    } cases[] = {
        {-2, "Unspecified error(0xFFFF)"},
        {-1, "FAILED"},
        {0, "SUCCESS"},
        {29, "Unspecified error(0xFFFE)"},
        {119, "Log table is full"},
        {622, "The certificate entry is full."},
        {623, "Unspecified error(0xFFFE)"},
        {624, "Unspecified error(0x270)"},
        {634, "Unspecified error(0x27A)"},
        {645, "Unspecified error(0x285)"},
        {646, "Unspecified error(0xFFFE)"},
        {653, "Skip configuring on trunk member "},
        {669, "Unspecified error(0xFFFE)"},
        {670, "Unspecified error(0xFFFF)"},
        {INT32_MAX, "Unspecified error(0xFFFF)"},
    };

    for (auto [code, text] : cases)
        EXPECT_STREQ(sys_errStr_ret(code), text) << code;
}

TEST_F(Errors, ChipCodesAreTranslated)
{
    const std::pair<u32, sys_err_t> known[] = {{0, 0},         {0xFFFFFFFF, -1}, {0xF003, 32},   {0xF007, 642},
                                               {0x10005, 553}, {0x60015, 224},   {0x90001, 516}, {0xE000B, 654}};

    for (auto [chip, code] : known)
        EXPECT_EQ(sys_errXlate_ret(chip), code) << std::hex << chip;
    EXPECT_EQ(debug_log(), "");

    for (u32 beyond : {0x190001u, 0xFFFFFFFEu}) {
        EXPECT_EQ(sys_errXlate_ret(beyond), 30);
        EXPECT_EQ(debug_log(), "SYS_PARAM_CHK: Specified value is out of range\n");
    }

    EXPECT_EQ(sys_errXlate_ret(0x190000), 647);
    EXPECT_EQ(occurrences(kernel_log(), "unknown qon error code"), 1u);
    EXPECT_THAT(kernel_log(), HasSubstr("unknown qon error code 190000\n"));
}

constexpr sys_err_t WENT_ON = 1000;

#define CHECK(...)                    \
    [](sys_err_t code) -> sys_err_t { \
        __VA_ARGS__;                  \
        return WENT_ON;               \
    }

TEST_F(Errors, ChecksLeaveAndLogByTheirOwnRules)
{
    struct {
        sys_err_t (*check)(sys_err_t);
        sys_err_t code, result;
        const char *line;
    } cases[] = {
        {CHECK(SYS_PARAM_CHK(true, code)), 652, 652, "SYS_PARAM_CHK: No member ports in trunk\n"},
        {CHECK(SYS_ERR_CHK(code)), 0, WENT_ON, ""},
        {CHECK(SYS_ERR_CHK(code)), -1, -1, "SYS_ERR_CHK: FAILED (-1)\n"},
        {CHECK(SYS_ERR_CHK(code)), 648, 648, "SYS_ERR_CHK: Unspecified error(0xFFFE) (648)\n"},
        {CHECK(SYS_ERR_CHK(code)), 649, 649, ""},
        {CHECK(SYS_ERR_HDL(code)), 32, 32, "SYS_ERR_HDL: Invalid port id (32)\n"},
        {CHECK(SYS_ERR_NORET(code)), 32, WENT_ON, "SYS_ERR_NORET: Invalid port id (32)\n"},
        {CHECK(SYS_ERR_NORET(code)), 653, WENT_ON, ""},
        {CHECK(SYS_ERR_XLATE_CHK(code)), 0xF003, WENT_ON, ""},
        {CHECK(SYS_ERR_XLATE_CHK(code)), 0xE000B, 654, "SYS_ERR_XLATE_CHK: Port speed capability invalid\n"},
        {CHECK(SYS_ERR_XLATE(code)), 0xF003, WENT_ON, "SYS_ERR_XLATE: Invalid port id\n"},
    };

    for (auto [check, code, result, line] : cases) {
        EXPECT_EQ(check(code), result) << code;
        EXPECT_EQ(debug_log(), line) << code;
    }
}

TEST_F(Errors, ALineNamesThePlaceOfTheCheck)
{
    sys_dbg_line_t line;

    SYS_ERR_NORET(SYS_ERR_FAILED);
    ASSERT_TRUE(sim_debug_line_get(sim_debug_lines_ret() - 1, &line));
    EXPECT_EQ(line.line, __LINE__ - 2u);
    EXPECT_STREQ(line.file, "error_test.cpp");
    EXPECT_STREQ(line.function, "TestBody");
    EXPECT_EQ(line.component, SYS_COMP_DEBUG);
    EXPECT_EQ(line.level, SYS_DBG_ERROR);
}

} // namespace
