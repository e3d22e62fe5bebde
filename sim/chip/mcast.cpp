// The multicast rows of the L2 table, and the lookup modes of vardo and selko.
#include "sim/chip/mcast.h"

#include <tov/vlanmask.h>

sim_mcast_t sim_mcast;

namespace {

qon_err_t hov_check()
{
    // Refuses jut for the calls that handle IP multicast rows or lookup modes.
    return sim_board.is_jut() ? QON_ERR_CHIP_NOT_SUPPORTED : QON_ERR_OK;
}

qon_err_t address_check(const qon_l2_mcastAddr_t &row)
{
    return row.mac.is_multicast() ? QON_ERR_OK : QON_ERR_MAC;
}

// The address is judged before the chip, so a wrong address gets the address error even on jut.
// MAC rows have no such chip test and are taken on jut as well.
qon_err_t address_check(const qon_l2_ipMcastAddr_t &row)
{
    return sim_mcast_is_group(row.dip) ? hov_check() : QON_ERR_IPV4_ADDRESS;
}

qon_err_t address_check(const qon_l2_ip6McastAddr_t &row)
{
    return sim_mcast_is_group(row.dip) ? hov_check() : QON_ERR_IPV6_ADDRESS;
}

// Common to the calls that name a row; the overload of address_check chosen by the row's type does
// the part that differs.
template <typename Row> qon_err_t row_check(const Row *row)
{
    SIM_SDK_CHK(row == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(!sys_vlan_is_valid(row->vid), QON_ERR_VLAN_VID);
    SIM_SDK_TRY(sim_mcast_ports_check(row->ports));
    return address_check(*row);
}

// The whole row is checked, its ports too, even where it only serves as a key. Only after a good
// check is found set, to null if there is no such row.
template <typename Row> qon_err_t row_find(sim_mcast_table<Row> &table, const Row *key, Row **found)
{
    SIM_SDK_TRY(row_check(key));

    *found = table.find(*key);
    return *found ? QON_ERR_OK : QON_ERR_L2_NOT_FOUND;
}

template <typename Row> qon_err_t row_add(sim_caller caller, sim_mcast_table<Row> &table, const Row *row)
{
    SIM_SDK_ENTER(caller);
    SIM_SDK_TRY(row_check(row));
    // An existing row is not overwritten; that is what row_set is for, which in turn does not add.
    SIM_SDK_CHK(table.find(*row), QON_ERR_L2_EXISTS);

    return table.insert(*row) ? QON_ERR_OK : QON_ERR_L2_FULL;
}

template <typename Row> qon_err_t row_set(sim_caller caller, sim_mcast_table<Row> &table, const Row *row)
{
    Row *stored;
    SIM_SDK_ENTER(caller);
    // The row passed in is both the key and the new content.
    SIM_SDK_TRY(row_find(table, row, &stored));

    *stored = *row;
    return QON_ERR_OK;
}

template <typename Row> qon_err_t row_get(sim_caller caller, sim_mcast_table<Row> &table, Row *row)
{
    Row *stored;
    SIM_SDK_ENTER(caller);
    // The caller's row is the key here and is overwritten whole on success.
    SIM_SDK_TRY(row_find(table, row, &stored));

    *row = *stored;
    return QON_ERR_OK;
}

template <typename Row> qon_err_t row_del(sim_caller caller, sim_mcast_table<Row> &table, u32 vid, Row key)
{
    Row *stored;
    SIM_SDK_ENTER(caller);
    // Checked at full width before it is narrowed: 65537 would otherwise become VLAN 1.
    SIM_SDK_CHK(!sys_vlan_is_valid(vid), QON_ERR_VLAN_VID);
    key.vid = u16(vid);
    SIM_SDK_TRY(row_find(table, &key, &stored));

    table.erase(stored);
    return QON_ERR_OK;
}

template <typename Row> qon_err_t row_next(sim_caller caller, sim_mcast_table<Row> &table, i32 *index, Row *row)
{
    SIM_SDK_ENTER(caller);
    SIM_SDK_CHK(index == nullptr || row == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(*index < -1, QON_ERR_INPUT);
    // Tested before index is written, so that the end of the table leaves index and row as they
    // were. An index of -1 is the lowest accepted.
    SIM_SDK_CHK(table.after(*index) < 0, QON_ERR_L2_NOT_FOUND);

    *index = table.after(*index);
    *row = table.rows[*index];
    return QON_ERR_OK;
}

qon_err_t mode_set(sim_caller caller, u32 &stored, u32 mode)
{
    SIM_SDK_ENTER(caller);
    SIM_SDK_TRY(hov_check());
    SIM_SDK_CHK(mode > QON_L2_MCAST_BY_GROUP, QON_ERR_INPUT);

    stored = mode;
    return QON_ERR_OK;
}

} // namespace

qon_err_t qon_l2_mcastAddr_add(u32 unit, const qon_l2_mcastAddr_t *entry)
{
    return row_add(unit, sim_mcast.l2, entry);
}

qon_err_t qon_l2_mcastAddr_set(u32 unit, const qon_l2_mcastAddr_t *entry)
{
    return row_set(unit, sim_mcast.l2, entry);
}

qon_err_t qon_l2_mcastAddr_get(u32 unit, qon_l2_mcastAddr_t *entry)
{
    return row_get(unit, sim_mcast.l2, entry);
}

qon_err_t qon_l2_mcastAddr_del(u32 unit, u32 vid, const sys_mac_t *mac)
{
    // The address is copied into the key before row_del can check anything, so null has to be
    // caught here. It is thus reported ahead of a wrong unit or VLAN.
    return mac ? row_del(unit, sim_mcast.l2, vid, {.mac = *mac}) : QON_ERR_NULL_POINTER;
}

qon_err_t qon_l2_nextValidMcastAddr_get(u32 unit, i32 *index, qon_l2_mcastAddr_t *entry)
{
    return row_next(unit, sim_mcast.l2, index, entry);
}

qon_err_t qon_l2_ipMcastAddr_add(u32 unit, const qon_l2_ipMcastAddr_t *entry)
{
    return row_add(unit, sim_mcast.ipv4, entry);
}

qon_err_t qon_l2_ipMcastAddr_set(u32 unit, const qon_l2_ipMcastAddr_t *entry)
{
    return row_set(unit, sim_mcast.ipv4, entry);
}

qon_err_t qon_l2_ipMcastAddr_get(u32 unit, qon_l2_ipMcastAddr_t *entry)
{
    return row_get(unit, sim_mcast.ipv4, entry);
}

qon_err_t qon_l2_ipMcastAddr_del(u32 unit, sys_ipv4_t sip, sys_ipv4_t dip, u32 vid)
{
    // The arguments come source first, but designated initialisers must follow the order of the
    // members, where dip precedes sip.
    return row_del(unit, sim_mcast.ipv4, vid, {.dip = dip, .sip = sip});
}

qon_err_t qon_l2_nextValidIpMcastAddr_get(u32 unit, i32 *index, qon_l2_ipMcastAddr_t *entry)
{
    return row_next(unit, sim_mcast.ipv4, index, entry);
}

qon_err_t qon_l2_ip6McastAddr_add(u32 unit, const qon_l2_ip6McastAddr_t *entry)
{
    return row_add(unit, sim_mcast.ipv6, entry);
}

qon_err_t qon_l2_ip6McastAddr_set(u32 unit, const qon_l2_ip6McastAddr_t *entry)
{
    return row_set(unit, sim_mcast.ipv6, entry);
}

qon_err_t qon_l2_ip6McastAddr_get(u32 unit, qon_l2_ip6McastAddr_t *entry)
{
    return row_get(unit, sim_mcast.ipv6, entry);
}

qon_err_t qon_l2_ip6McastAddr_del(u32 unit, sys_ipv6_t sip, sys_ipv6_t dip, u32 vid)
{
    return row_del(unit, sim_mcast.ipv6, vid, {.dip = dip, .sip = sip});
}

qon_err_t qon_l2_nextValidIp6McastAddr_get(u32 unit, i32 *index, qon_l2_ip6McastAddr_t *entry)
{
    return row_next(unit, sim_mcast.ipv6, index, entry);
}

qon_err_t qon_l2_ipmcMode_set(u32 unit, u32 mode)
{
    return mode_set(unit, sim_mcast.ipv4Mode, mode);
}

qon_err_t qon_l2_ip6mcMode_set(u32 unit, u32 mode)
{
    return mode_set(unit, sim_mcast.ipv6Mode, mode);
}

qon_err_t qon_l2_ip6CareByte_set(u32 unit, u32 type, u32 bytes)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(hov_check());
    // A value that does not survive the cut to 16 bits is refused: 0xFFFF is kept, while 0x10000
    // would turn into 0.
    SIM_SDK_CHK(type >= QON_L2_CARE_BYTE_END || bytes != u16(bytes), QON_ERR_INPUT);

    sim_mcast.careBytes[type] = bytes;
    return QON_ERR_OK;
}
