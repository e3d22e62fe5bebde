// Commands of the copper cable test.
#pragma once

#include <tov/command.h>

enum : tov_cmd_t {
    TOV_CABLEDIAG_COPPER_SET = tov_cmd(TOV_GROUP_CABLEDIAG, 1),  // starts the test
    TOV_CABLEDIAG_COPPER_GET = tov_cmd(TOV_GROUP_CABLEDIAG, 65), // waits up to five seconds for its result
};

enum kel_cablediag_status_t : u32 {
    KEL_CABLEDIAG_UNTESTED,
    KEL_CABLEDIAG_NORMAL,
    KEL_CABLEDIAG_OPEN,
    KEL_CABLEDIAG_SHORT,
};

inline constexpr u32 KEL_CABLEDIAG_PAIRS = 4;

// The chip SDK's record, which the module passes on unread.
struct kel_cablediag_result_t {
    struct {
        u32 status;
        u32 lengthCm; // of the pair, or up to its fault
    } pairs[KEL_CABLEDIAG_PAIRS];
    u32 reserved[29];
};
static_assert(sizeof(kel_cablediag_result_t) == 148);

struct tov_cablediag_ioctl_t {
    kel_cablediag_result_t result;
    u32 lport;
};
static_assert(sizeof(tov_cablediag_ioctl_t) == 152);
