// Bruna's multicast groups, and the IP addresses that point at them.
#include <tov/vlanmask.h>

#include "sim/chip/mcast.h"

// Admits a call on jut alone, and holds sim_lock to the end of the function. It expands to several
// statements that may return an error, so it belongs at the top of a function that returns
// qon_err_t.
#define BRUNA_ENTER(unit) \
    SIM_SDK_ENTER(unit);  \
    SIM_SDK_CHK(!sim_board.is_jut(), QON_ERR_CHIP_NOT_SUPPORTED)

namespace {

auto &groups = sim_mcast.groups;
auto &addresses = sim_mcast.addresses;

bool is_id(u32 id)
{
    return id > 0 && id < SIM_MCAST_GROUPS;
}

// The range is tested first, because the id is then used as an index into `groups`.
qon_err_t group_check(u32 id)
{
    SIM_SDK_CHK(!is_id(id), QON_ERR_INPUT);
    return groups[id].exists ? QON_ERR_OK : QON_ERR_ENTRY_NOT_FOUND;
}

qon_err_t egress_check(u32 id, const qon_mcast_egrIf_t *egress)
{
    SIM_SDK_TRY(group_check(id));
    SIM_SDK_CHK(egress == nullptr, QON_ERR_NULL_POINTER);
    // Egresses are kept as a plain port mask, with no room for a forwarding entry, so an egress
    // that names one is refused.
    SIM_SDK_CHK(egress->fwdIndex != QON_MCAST_FWD_INDEX_ANY, QON_ERR_ENTRY_INDEX);
    return sim_mcast_ports_check(egress->ports);
}

qon_err_t address_check(const qon_ipmc_addr_t *addr)
{
    SIM_SDK_CHK(addr == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(addr->flags & ~(QON_IPMC_FLAG_IPV6 | QON_IPMC_FLAG_SOURCE), QON_ERR_INPUT);
    SIM_SDK_CHK(!sys_vlan_is_valid(addr->vid), QON_ERR_VLAN_VID);

    const bool ipv6 = addr->flags & QON_IPMC_FLAG_IPV6;
    // The source is looked at as octets: the whole address for IPv6, just the leading four for
    // IPv4.
    const std::span source(addr->sip.ipv6.octet, ipv6 ? sizeof(sys_ipv6_t) : sizeof(sys_ipv4_t));
    const bool anySource = std::ranges::all_of(source, [](u8 octet) { return octet == 0xFF; });
    const bool isGroup = ipv6 ? sim_mcast_is_group(addr->dip.ipv6) : sim_mcast_is_group(addr->dip.ipv4);

    if (isGroup && anySource == !(addr->flags & QON_IPMC_FLAG_SOURCE))
        return QON_ERR_OK;
    return ipv6 ? QON_ERR_IPV6_ADDRESS : QON_ERR_IPV4_ADDRESS;
}

// The position of the first address of an IP version behind `position`, or -1.
i32 address_after(u32 flags, i32 position)
{
    // The XOR leaves the IPv6 bit set where the versions differ, and such rows are skipped. With
    // IPv4 at row 0 and IPv6 at row 3, a walk for IPv6 from -1 passes row 0 and stops at 3. Other
    // bits of `flags` have no influence.
    do
        position = addresses.after(position);
    while (position >= 0 && (addresses.rows[position].flags ^ flags) & QON_IPMC_FLAG_IPV6);
    return position;
}

} // namespace

qon_err_t qon_mcast_group_create(u32 unit, u32 flags, u32 type, u32 *groupId)
{
    BRUNA_ENTER(unit);
    SIM_SDK_CHK(groupId == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(flags > QON_MCAST_CREATE_WITH_ID || type != QON_MCAST_TYPE_IP, QON_ERR_INPUT);

    u32 id = *groupId;
    if (flags == QON_MCAST_CREATE_ANY_ID) {
        // The search starts at 1, since 0 is no id, and takes the lowest free one: with 1 and 2 in
        // use it gives 3. With none free it ends at SIM_MCAST_GROUPS, which `is_id` rejects, and
        // so the call reports a full table.
        id = u32(std::ranges::find(groups + 1, std::end(groups), false, &sim_mcast_group_t::exists) - groups);
        SIM_SDK_CHK(!is_id(id), QON_ERR_L2_FULL);
    }
    SIM_SDK_CHK(!is_id(id), QON_ERR_INPUT);
    SIM_SDK_CHK(groups[id].exists, QON_ERR_ENTRY_EXISTS);

    // Nothing else needs a reset here, because destroy has cleared the ports and `hasEgress`.
    groups[id].exists = true;
    *groupId = id;
    return QON_ERR_OK;
}

qon_err_t qon_mcast_group_destroy(u32 unit, u32 groupId)
{
    BRUNA_ENTER(unit);
    SIM_SDK_TRY(group_check(groupId));
    // A group stays while an address points at it. Together with the check in `qon_ipmc_addr_add`
    // this keeps the `groupId` of a stored address on a group that exists.
    for (u32 position : addresses.used)
        SIM_SDK_CHK(addresses.rows[position].groupId == groupId, QON_ERR_ENTRY_IN_USE);

    groups[groupId] = {};
    return QON_ERR_OK;
}

qon_err_t qon_mcast_egrIf_add(u32 unit, u32 groupId, const qon_mcast_egrIf_t *egress)
{
    BRUNA_ENTER(unit);
    SIM_SDK_TRY(egress_check(groupId, egress));

    // Stays set when ports are deleted later, until the group is destroyed.
    groups[groupId].hasEgress = true;
    groups[groupId].ports |= egress->ports;
    return QON_ERR_OK;
}

qon_err_t qon_mcast_egrIf_del(u32 unit, u32 groupId, const qon_mcast_egrIf_t *egress)
{
    BRUNA_ENTER(unit);
    SIM_SDK_TRY(egress_check(groupId, egress));

    // Ports that the group does not have are passed over without an error.
    groups[groupId].ports -= egress->ports;
    return QON_ERR_OK;
}

qon_err_t qon_mcast_egrIf_get(u32 unit, u32 groupId, u32 capacity, qon_mcast_egrIf_t *egresses, i32 *count)
{
    BRUNA_ENTER(unit);
    SIM_SDK_TRY(group_check(groupId));
    SIM_SDK_CHK(egresses == nullptr || count == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(capacity == 0, QON_ERR_INPUT);

    *count = groups[groupId].hasEgress;
    // A group has at most one egress, which carries its whole mask, so a capacity of 1 is enough.
    // After an add of ports 1 and 2 and a delete of both, the count is still 1 and the mask is
    // empty. With a count of 0 `egresses` is left alone.
    if (*count)
        egresses[0] = {.ports = groups[groupId].ports, .fwdIndex = QON_MCAST_FWD_INDEX_ANY};
    return QON_ERR_OK;
}

qon_err_t qon_ipmc_addr_add(u32 unit, const qon_ipmc_addr_t *addr)
{
    BRUNA_ENTER(unit);
    SIM_SDK_TRY(address_check(addr));
    SIM_SDK_TRY(group_check(addr->groupId));
    // The group is no part of the key, so an address cannot be moved to another group by adding it
    // again; it has to be deleted first.
    SIM_SDK_CHK(addresses.find(*addr), QON_ERR_ENTRY_EXISTS);

    return addresses.insert(*addr) ? QON_ERR_OK : QON_ERR_L2_FULL;
}

qon_err_t qon_ipmc_addr_del(u32 unit, const qon_ipmc_addr_t *addr)
{
    BRUNA_ENTER(unit);
    SIM_SDK_TRY(address_check(addr));

    const qon_ipmc_addr_t *stored = addresses.find(*addr);
    SIM_SDK_CHK(stored == nullptr, QON_ERR_ENTRY_NOT_FOUND);
    addresses.erase(stored);
    return QON_ERR_OK;
}

qon_err_t qon_ipmc_addr_delAll(u32 unit, u32 flags)
{
    BRUNA_ENTER(unit);

    // Deletes the addresses of one IP version and leaves the groups as they are. Finding none is
    // no error.
    for (i32 position = address_after(flags, -1); position >= 0; position = address_after(flags, position))
        addresses.erase(&addresses.rows[position]);
    return QON_ERR_OK;
}

qon_err_t qon_ipmc_nextValidAddr_get(u32 unit, u32 flags, i32 *index, qon_ipmc_addr_t *addr)
{
    BRUNA_ENTER(unit);
    SIM_SDK_CHK(index == nullptr || addr == nullptr, QON_ERR_NULL_POINTER);
    // -1 starts the walk: as u32 it wraps to 0 when the table adds 1. Anything lower would not.
    SIM_SDK_CHK(*index < -1, QON_ERR_INPUT);

    *index = address_after(flags, *index);
    // The end of the walk is an index of -1 with QON_ERR_OK, and `addr` is then not written.
    // Passing that -1 in again starts over.
    if (*index >= 0)
        *addr = addresses.rows[*index];
    return QON_ERR_OK;
}
