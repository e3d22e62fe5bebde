// The chip's multicast entries: rows of the L2 table and, on bruna, IP addresses with their groups.
#pragma once

#include "siblings/qon/ipmc.h"
#include "siblings/qon/mcast.h"
#include "sim/sim_sdk.h"

inline constexpr u32 SIM_MCAST_ROWS = 512;
inline constexpr u32 SIM_MCAST_GROUPS = 1024; // ids; 0 is never used

// Rows stay where they were put, so a position is good for a walk whatever is added or deleted meanwhile.
// `sim_mcast_same_key` tells rows apart. The caller holds sim_lock.
template <typename Row> struct sim_mcast_table {
    sys_bitset<SIM_MCAST_ROWS> used;
    Row rows[SIM_MCAST_ROWS];

    Row *find(const Row &key)
    {
        for (u32 position : used)
            if (sim_mcast_same_key(rows[position], key))
                return &rows[position];
        return nullptr;
    }

    // False when the table is full.
    bool insert(const Row &row)
    {
        u32 position = (used.first_n(SIM_MCAST_ROWS) - used).lowest();
        if (position == SIM_MCAST_ROWS)
            return false;

        used.set(position);
        rows[position] = row;
        return true;
    }

    // Clears the row too, so that a table whose rows have all gone is as it was at reset.
    void erase(const Row *row)
    {
        used.reset(u32(row - rows));
        rows[row - rows] = {};
    }

    // The position of the first row behind `position`, which is -1 or more; -1 when there is none.
    i32 after(i32 position) const
    {
        u32 found = used.next(u32(position) + 1);
        return found < SIM_MCAST_ROWS ? i32(found) : -1;
    }
};

inline bool sim_mcast_same_key(const qon_l2_mcastAddr_t &a, const qon_l2_mcastAddr_t &b)
{
    return a.vid == b.vid && a.mac == b.mac;
}

template <typename Row> bool sim_mcast_same_key(const Row &a, const Row &b)
{
    return a.vid == b.vid && a.dip == b.dip && a.sip == b.sip;
}

inline bool sim_mcast_same_key(const qon_ipmc_addr_t &a, const qon_ipmc_addr_t &b)
{
    return a.flags == b.flags && a.vid == b.vid && a.dip.ipv6 == b.dip.ipv6 && a.sip.ipv6 == b.sip.ipv6;
}

inline bool sim_mcast_is_group(sys_ipv4_t ip)
{
    return ip >> 28 == 0xE;
}

inline bool sim_mcast_is_group(const sys_ipv6_t &ip)
{
    return ip.octet[0] == 0xFF;
}

inline qon_err_t sim_mcast_ports_check(const sys_physic_portmask_t &ports)
{
    return (ports - sim_board.frontPorts - ports.of(sim_board.device.cpuPort)).none() ? QON_ERR_OK : QON_ERR_INPUT;
}

struct sim_mcast_group_t {
    bool exists;
    bool hasEgress; // from the first add on, even of no ports
    sys_physic_portmask_t ports;
};

struct sim_mcast_t {
    sim_mcast_table<qon_l2_mcastAddr_t> l2;

    // vardo and selko
    sim_mcast_table<qon_l2_ipMcastAddr_t> ipv4;
    sim_mcast_table<qon_l2_ip6McastAddr_t> ipv6;
    u32 ipv4Mode, ipv6Mode;
    u32 careBytes[QON_L2_CARE_BYTE_END];

    // bruna
    sim_mcast_table<qon_ipmc_addr_t> addresses;
    sim_mcast_group_t groups[SIM_MCAST_GROUPS];
};

extern sim_mcast_t sim_mcast;
