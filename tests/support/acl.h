// The ACL engine, as the simulated chip shows it.
#pragma once

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "plat/kel/acl/kel_acl.h"
#include "sim/chip/acl.h"

// What the chip does to a frame in the phase of a protocol, whoever owns the rule. Nothing when no rule matches.
std::optional<sim_acl_hit_t> acl_lookup(const sim_acl_frame_t &frame, u32 proto = KEL_ACL_PROTO_RSV);
// The engine's record of the rule that the frame hits there.
std::optional<kel_acl_entry_t> acl_hit(const sim_acl_frame_t &frame, u32 proto = KEL_ACL_PROTO_RSV);

// A protocol's entries in the order in which the chip looks them up.
std::vector<kel_acl_entry_t> acl_entries(u32 proto);
// The chip's first rule of an entry, which must exist, and the index that a hit of it reports.
u32 acl_index(u32 proto, const kel_acl_entryKey_t &key);
sim_acl_rule_t &acl_rule(u32 proto, const kel_acl_entryKey_t &key);

kel_acl_pieUsage_t acl_usage();
// How many more VLAN ranges the engine takes; it is left as it was.
size_t acl_free_vlan_ranges();
// The meters that some entry uses.
u32 acl_meters_used();

// Whether the chip holds what the engine believes, slot by slot, with nothing left in a free slot or block,
// and whether the engine's counts of entries, meters, log counters and templates add up.
testing::AssertionResult acl_chip_equals_shadow();
