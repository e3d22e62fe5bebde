// The reserved system rules, as the simulated chip holds them.
//
//     EXPECT_EQ(reserved_rule(ACL_RSV_BPDU), Fate::TRAP);
#pragma once

#include "plat/kel/acl/rsvd/kel_acl_rsv.h"
#include "tests/support/acl.h"

// Where the chip sends a frame.
enum class Fate {
    OFF,  // no rule acts on it
    PASS, // a rule does, and leaves the forwarding alone
    DROP,
    TRAP,
    COPY, // to the CPU
    FLOOD,
    COPY_AND_FLOOD,
    ELSEWHERE,
};

void PrintTo(Fate fate, std::ostream *out);

// What a rule does to the frames that it matches; Fate::OFF while its entry is disabled.
Fate reserved_rule(u32 type);
// Its whole action, for the priority, the mirror group or the bypasses.
qon_acl_action_t reserved_action(u32 type);

// The rule that a frame hits. Nothing when no rule matches, or one of another protocol comes first.
std::optional<u32> reserved_hit(const sim_acl_frame_t &frame);
// What the ingress rules of all protocols do to a frame.
Fate fate_of(const sim_acl_frame_t &frame);
