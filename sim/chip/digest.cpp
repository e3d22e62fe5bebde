// A digest of each of the chip's tables of settings and entries, so that a test can tell whether two starts of the
// driver leave the chip alike, without knowing every table.
#include <iterator>
#include <span>

#include "sim/chip/acl.h"
#include "sim/chip/eee.h"
#include "sim/chip/l2.h"
#include "sim/chip/mcast.h"
#include "sim/chip/mcast_fwd.h"
#include "sim/chip/mirror.h"
#include "sim/chip/port.h"
#include "sim/chip/qos.h"
#include "sim/chip/rate.h"
#include "sim/chip/sec.h"
#include "sim/chip/storm.h"
#include "sim/chip/stp.h"
#include "sim/chip/switch.h"
#include "sim/chip/trap.h"
#include "sim/chip/trunk.h"
#include "sim/chip/vlan.h"

namespace {

struct table_t {
    const char *name;
    std::span<const u8> bytes, more;
};

template <typename T> std::span<const u8> bytes_of(const T &state)
{
    return {reinterpret_cast<const u8 *>(&state), sizeof(state)};
}

template <typename T> table_t table(const char *name, const T &state)
{
    return {name, bytes_of(state)};
}

// The QoS settings but for the queue weights, which are a table of their own.
table_t qos_settings()
{
    std::span<const u8> all = bytes_of(sim_qos), weights = bytes_of(sim_qos.weights);
    size_t before = weights.data() - all.data();

    return {"qos", all.first(before), all.subspan(before + weights.size())};
}

// Built at each call: a global would need a constructor at run time. The unicast addresses are walked with
// qon_l2_nextValidAddr_get instead.
bool table_find(u32 index, table_t *found)
{
    const table_t tables[] = {
        table("vlan", sim_vlan),
        table("vlan table", sim_vlan_table),
        table("trunk", sim_trunk),
        table("mirror", sim_mirror),
        table("l2", sim_l2),
        table("multicast", sim_mcast),
        table("multicast ports", sim_mcast_fwd),
        table("acl", sim_acl),
        table("port", sim_port),
        qos_settings(),
        table("qos weights", sim_qos.weights),
        table("rate", sim_rate),
        table("storm", sim_storm),
        table("stp", sim_stp),
        table("switch", sim_switch),
        table("trap", sim_trap),
        table("security", sim_sec),
        table("eee", sim_eee),
    };

    if (index >= std::size(tables))
        return false;
    *found = tables[index];
    return true;
}

} // namespace

bool sim_table_digest_get(u32 index, sim_table_digest_t *digest)
{
    table_t found;
    if (!table_find(index, &found))
        return false;

    u64 hash = 0xCBF29CE484222325; // FNV-1a
    {
        os_spin_guard guard(sim_lock);
        for (std::span<const u8> bytes : {found.bytes, found.more})
            for (u8 byte : bytes)
                hash = (hash ^ byte) * 0x100000001B3;
    }
    *digest = {.digest = hash};
    os_snprintf(digest->name, sizeof(digest->name), "%s", found.name);
    return true;
}
