// The MAC address table for the tests of every feature. All take logical ports; host_mac() makes addresses.
#pragma once

#include <map>
#include <string>

#include <tov/l2.h>

#include "sim/chip/l2.h"
#include "tests/support/packet.h"

using MacEntries = std::vector<kel_l2_macEntry_t>;

constexpr kel_l2_macEntry_t mac_entry(const sys_mac_t &mac, u32 lport, u32 type = KEL_L2_TYPE_DYNAMIC, u32 vid = 1)
{
    return {.vid = vid, .mac = mac, .lport = lport, .type = type};
}

void PrintTo(const kel_l2_macEntry_t &entry, std::ostream *out);

// ---- The chip

// It sees a source address on a front port. The result is the qon_l2_action_t for the frame.
u32 learn(u32 lport, const sys_mac_t &mac, u32 vid = 1);
// The same with a frame, which reaches the packet handlers if a limit or a move traps it.
u32 frame_from(u32 lport, const sys_mac_t &mac, u32 vid = 1);
void age_out(const sys_mac_t &mac, u32 vid = 1);
// Lets the notifications of all these reach the database, where they are on.
void deliver_l2_notifications();

std::optional<qon_l2_ucastAddr_t> chip_mac(const sys_mac_t &mac, u32 vid = 1);
// Every address that the chip holds, keyed by VLAN and address, with its port and flags, into `into`.
void chip_macs_put(std::map<std::string, std::string> &into);

// ---- User space

sys_err_t mac_add(const kel_l2_macEntry_t &entry);
sys_err_t mac_del(const sys_mac_t &mac, u32 vid = 1);
std::optional<kel_l2_macEntry_t> mac_search(const sys_mac_t &mac, u32 vid = 1);
sys_err_t l2db_generate();

// The mapped area, and a region of it by its offset.
sys_l2_db_t &l2db();

template <typename T> T *l2db_region(u32 offset)
{
    return reinterpret_cast<T *>(reinterpret_cast<u8 *>(&l2db()) + offset);
}

// The entries on its chains, but for the switch's own. Fails the test unless chains, counts and index tables agree.
MacEntries l2db_entries();

// For a fixture's prepare(): the driver then starts with both modes on, and the chip's notifications feed the database.
void l2db_notifications_on();
