// IP entries on bruna: a group holds the ports, and an address (source, group address, VLAN) points at it.
#include <algorithm>

#include "plat/common/sys_endian.h"
#include "plat/kel/l2/kel_l2.h"
#include "plat/kel/mcast/kel_ipmcast_private.h"
#include "siblings/qon/ipmc.h"
#include "siblings/qon/switch.h"

// The format starts with the function and the line.
#define IPMCAST_TRACE(format, ...) SYS_DBG(SYS_COMP_MCAST, SYS_DBG_INFO, format, __func__, __LINE__, __VA_ARGS__)

namespace {

constexpr u32 ENTRY_MTU = 1500;
constexpr sys_ipv4_t ANY_SOURCE = ~0u;

bool _kel_ipmcast_jut_isPortless_ret(const sys_logic_portmask_t &lports)
{
    return logic_ports(lports).none();
}

// ---- Groups

// Under the id given, if there is one.
sys_err_t _kel_ipmcast_jut_group_create(u32 *groupId)
{
    u32 flags = *groupId == KEL_MCAST_GROUP_NONE ? QON_MCAST_CREATE_ANY_ID : QON_MCAST_CREATE_WITH_ID;

    SYS_ERR_XLATE_CHK(qon_mcast_group_create(SYS_UNIT, flags, QON_MCAST_TYPE_IP, groupId));
    return SYS_ERR_OK;
}

sys_err_t _kel_ipmcast_jut_group_destroy(u32 groupId)
{
    SYS_ERR_XLATE_CHK(qon_mcast_group_destroy(SYS_UNIT, groupId));
    return SYS_ERR_OK;
}

// `change` is the SDK's add or delete.
sys_err_t _kel_ipmcast_jut_egress_change(decltype(qon_mcast_egrIf_add) change, u32 groupId,
                                         const sys_physic_portmask_t &chipPorts)
{
    const qon_mcast_egrIf_t egress{.ports = chipPorts, .fwdIndex = QON_MCAST_FWD_INDEX_ANY};

    SYS_ERR_XLATE_CHK(change(SYS_UNIT, groupId, &egress));
    return SYS_ERR_OK;
}

sys_err_t _kel_ipmcast_jut_egressIntf_change(decltype(qon_mcast_egrIf_add) change, u32 groupId,
                                             const sys_logic_portmask_t &lports, kel_ipmcast_cpu_t cpu)
{
    sys_physic_portmask_t chipPorts;

    SYS_ERR_CHK(_kel_ipmcast_chipPorts_get(lports, cpu, &chipPorts));
    return _kel_ipmcast_jut_egress_change(change, groupId, chipPorts);
}

sys_err_t _kel_ipmcast_jut_egressIntf_add(u32 groupId, const sys_logic_portmask_t &lports, kel_ipmcast_cpu_t cpu)
{
    return _kel_ipmcast_jut_egressIntf_change(qon_mcast_egrIf_add, groupId, lports, cpu);
}

sys_err_t _kel_ipmcast_jut_egressIntf_clear(u32 groupId)
{
    return _kel_ipmcast_jut_egressIntf_change(qon_mcast_egrIf_del, groupId, logic_ports(), WITH_CPU);
}

sys_err_t _kel_ipmcast_jut_egressPorts_get(u32 groupId, sys_physic_portmask_t *chipPorts)
{
    sys_buffer<sys_dev_info_t> device(SYS_COMP_MCAST);
    if (!device)
        return SYS_ERR_NULL_POINTER;
    if (qon_switch_deviceInfo_get(SYS_UNIT, device.get()))
        return SYS_ERR_FAILED;

    const u32 capacity = device->max_num_of_mcast_group_nexthop;
    sys_buffer<qon_mcast_egrIf_t> egresses(SYS_COMP_MCAST, capacity);
    if (!egresses)
        return SYS_ERR_NULL_POINTER;

    i32 count = 0;
    if (qon_mcast_egrIf_get(SYS_UNIT, groupId, capacity, egresses.get(), &count) || count < 1)
        return SYS_ERR_FAILED;
    *chipPorts = egresses[0].ports;
    return SYS_ERR_OK;
}

sys_err_t _kel_ipmcast_jut_egressIntf_get(u32 groupId, sys_logic_portmask_t *lports)
{
    sys_physic_portmask_t chipPorts;

    SYS_ERR_CHK(_kel_ipmcast_jut_egressPorts_get(groupId, &chipPorts));
    return sys_physic_to_logic_portmask(&chipPorts, lports) ? SYS_ERR_FAILED : SYS_ERR_OK;
}

// For a group that a failure has left without its address: a delete would never get as far as the group.
void _kel_ipmcast_jut_group_abandon(u32 *groupId)
{
    SYS_ERR_NORET(_kel_ipmcast_jut_egressIntf_clear(*groupId));
    SYS_ERR_NORET(_kel_ipmcast_jut_group_destroy(*groupId));
    *groupId = KEL_MCAST_GROUP_NONE;
}

// ---- Addresses. The L2 database counts these, so its count is right wherever an operation stops.

qon_ipmc_addr_t _kel_ipmcast_jut_key_ret(const kel_ipMcast_entry_t &entry)
{
    qon_ipmc_addr_t addr{.flags = QON_IPMC_FLAG_IPV4, .vid = entry.vid};

    addr.dip.ipv4 = entry.dip;
    addr.sip.ipv4 = entry.sip ? entry.sip : ANY_SOURCE;
    if (entry.sip)
        addr.flags |= QON_IPMC_FLAG_SOURCE;
    return addr;
}

qon_ipmc_addr_t _kel_ipmcast_jut_key_ret(const kel_ip6Mcast_entry_t &entry)
{
    qon_ipmc_addr_t addr{.flags = QON_IPMC_FLAG_IPV6, .sip = {entry.sip}, .dip = {entry.dip}, .vid = entry.vid};

    if (entry.sip == sys_ipv6_t{})
        std::ranges::fill(addr.sip.ipv6.octet, u8(ANY_SOURCE));
    else
        addr.flags |= QON_IPMC_FLAG_SOURCE;
    return addr;
}

// The key and the group of the entry that an address of the chip stands for.
void _kel_ipmcast_jut_key_take(kel_ipMcast_entry_t &entry, const qon_ipmc_addr_t &addr)
{
    entry.sip = addr.flags & QON_IPMC_FLAG_SOURCE ? addr.sip.ipv4 : 0;
    entry.dip = addr.dip.ipv4;
    entry.vid = addr.vid;
    entry.groupId = addr.groupId;
}

void _kel_ipmcast_jut_key_take(kel_ip6Mcast_entry_t &entry, const qon_ipmc_addr_t &addr)
{
    entry.sip = addr.flags & QON_IPMC_FLAG_SOURCE ? addr.sip.ipv6 : sys_ipv6_t{};
    entry.dip = addr.dip.ipv6;
    entry.vid = addr.vid;
    entry.groupId = addr.groupId;
}

template <typename Entry> sys_err_t _kel_ipmcast_jut_addr_add(const Entry &entry)
{
    qon_ipmc_addr_t addr = _kel_ipmcast_jut_key_ret(entry);

    addr.groupId = entry.groupId;
    addr.mtu = ENTRY_MTU;
    if (!(addr.flags & QON_IPMC_FLAG_IPV6))
        addr.portless = addr.portless2 = addr.portless3 = _kel_ipmcast_jut_isPortless_ret(entry.portmask);

    SYS_ERR_XLATE_CHK(qon_ipmc_addr_add(SYS_UNIT, &addr));
    SYS_ERR_NORET(kel_l2_dbMcastNumber_add());
    return SYS_ERR_OK;
}

bool _kel_ipmcast_jut_key_same(const qon_ipmc_addr_t &addr, const qon_ipmc_addr_t &key)
{
    constexpr u32 KEY_FLAGS = QON_IPMC_FLAG_IPV6 | QON_IPMC_FLAG_SOURCE;

    if ((addr.flags & KEY_FLAGS) != key.flags || addr.vid != key.vid)
        return false;
    if (key.flags & QON_IPMC_FLAG_IPV6)
        return addr.sip.ipv6 == key.sip.ipv6 && addr.dip.ipv6 == key.dip.ipv6;
    return addr.sip.ipv4 == key.sip.ipv4 && addr.dip.ipv4 == key.dip.ipv4;
}

// The group that the chip's address of the entry points at, or KEL_MCAST_GROUP_NONE where the chip has no such address.
template <typename Entry> sys_err_t _kel_ipmcast_jut_addr_group_get(const Entry &entry, u32 *groupId)
{
    const qon_ipmc_addr_t key = _kel_ipmcast_jut_key_ret(entry);
    const u32 version = key.flags & QON_IPMC_FLAG_IPV6;

    *groupId = KEL_MCAST_GROUP_NONE;
    // The walk ends at an index of -1, or at one that does not move on.
    for (i32 index = KEL_MCAST_INDEX_NONE, before = index;; before = index) {
        qon_ipmc_addr_t addr{};

        if (sys_err_t err = SYS_ERR_XLATE(qon_ipmc_nextValidAddr_get(SYS_UNIT, version, &index, &addr)))
            return err;
        if (index <= before)
            return SYS_ERR_OK;
        if (_kel_ipmcast_jut_key_same(addr, key)) {
            *groupId = addr.groupId;
            return SYS_ERR_OK;
        }
    }
}

// A record whose id is not that of the group which the chip's address points at would, by a delete or a replacement,
// strand the address's group or empty another entry's: it is refused before anything changes. `absent` is the result
// where the chip does not hold the address.
template <typename Entry> sys_err_t _kel_ipmcast_jut_owner_chk(const Entry &entry, sys_err_t absent)
{
    u32 groupId;

    SYS_ERR_CHK(_kel_ipmcast_jut_addr_group_get(entry, &groupId));
    if (groupId == KEL_MCAST_GROUP_NONE)
        return absent;
    SYS_PARAM_CHK(groupId != entry.groupId, SYS_ERR_INPUT);
    return SYS_ERR_OK;
}

template <typename Entry> sys_err_t _kel_ipmcast_jut_addr_del(const Entry &entry)
{
    const qon_ipmc_addr_t addr = _kel_ipmcast_jut_key_ret(entry);

    SYS_ERR_XLATE_CHK(qon_ipmc_addr_del(SYS_UNIT, &addr));
    SYS_ERR_NORET(kel_l2_dbMcastNumber_del());
    return SYS_ERR_OK;
}

// ---- Entries of either IP version

template <typename Entry> sys_err_t _kel_ipmcast_jut_entry_create(Entry &entry, kel_ipmcast_cpu_t cpu)
{
    if (sys_err_t err = _kel_ipmcast_jut_group_create(&entry.groupId)) {
        entry.groupId = KEL_MCAST_GROUP_NONE;
        return err;
    }

    sys_scope_exit abandon([&] { _kel_ipmcast_jut_group_abandon(&entry.groupId); });
    SYS_ERR_CHK(_kel_ipmcast_jut_egressIntf_add(entry.groupId, entry.portmask, cpu));
    SYS_ERR_CHK(_kel_ipmcast_jut_addr_add(entry));
    abandon.dismiss();
    return SYS_ERR_OK;
}

template <typename Entry> sys_err_t _kel_ipmcast_jut_entry_replace(Entry &entry)
{
    SYS_ERR_CHK(_kel_ipmcast_jut_owner_chk(entry, SYS_ERR_ENTRY_NOT_FOUND));
    SYS_ERR_CHK(_kel_ipmcast_jut_egressIntf_clear(entry.groupId));
    SYS_ERR_CHK(_kel_ipmcast_jut_egressIntf_add(entry.groupId, entry.portmask, WITHOUT_CPU));
    SYS_ERR_CHK(_kel_ipmcast_jut_addr_del(entry));

    sys_err_t err = _kel_ipmcast_jut_addr_add(entry);
    if (err)
        _kel_ipmcast_jut_group_abandon(&entry.groupId);
    return err;
}

// Where the chip does not hold the address, its delete says so.
template <typename Entry> sys_err_t _kel_ipmcast_jut_entry_del(Entry &entry)
{
    SYS_ERR_CHK(_kel_ipmcast_jut_owner_chk(entry, SYS_ERR_OK));
    SYS_ERR_CHK(_kel_ipmcast_jut_addr_del(entry));

    sys_scope_exit abandon([&] { _kel_ipmcast_jut_group_abandon(&entry.groupId); });
    SYS_ERR_CHK(_kel_ipmcast_jut_egressIntf_clear(entry.groupId));
    SYS_ERR_CHK(_kel_ipmcast_jut_group_destroy(entry.groupId));
    abandon.dismiss();
    // The chip hands the id to the next group it makes; a later add with this record must not reach that one.
    entry.groupId = KEL_MCAST_GROUP_NONE;
    return SYS_ERR_OK;
}

template <typename Entry> sys_err_t _kel_ipmcast_jut_entry_add(Entry &entry)
{
    if (entry.groupId == KEL_MCAST_GROUP_NONE)
        return _kel_ipmcast_jut_entry_create(entry, WITHOUT_CPU);
    if (_kel_ipmcast_jut_isPortless_ret(entry.portmask))
        return _kel_ipmcast_jut_entry_del(entry);
    return _kel_ipmcast_jut_entry_replace(entry);
}

// Like an add, except that an entry which loses its last port comes back for the CPU, under the id that it had.
template <typename Entry> sys_err_t _kel_ipmcast_jut_entry_set(Entry &entry)
{
    const u32 groupId = entry.groupId;
    bool forCpu = groupId != KEL_MCAST_GROUP_NONE && _kel_ipmcast_jut_isPortless_ret(entry.portmask);

    SYS_ERR_CHK(_kel_ipmcast_jut_entry_add(entry));
    if (!forCpu)
        return SYS_ERR_OK;
    entry.groupId = groupId;
    return _kel_ipmcast_jut_entry_create(entry, WITH_CPU);
}

// Adds to the group's ports, so a record that names another entry's group must not reach it.
template <typename Entry> sys_err_t _kel_ipmcast_jut_entryIncCPU_set(Entry &entry)
{
    SYS_ERR_CHK(_kel_ipmcast_jut_owner_chk(entry, SYS_ERR_ENTRY_NOT_FOUND));
    return _kel_ipmcast_jut_egressIntf_add(entry.groupId, entry.portmask, WITH_CPU);
}

template <typename Entry> sys_err_t _kel_ipmcast_jut_entry_get(Entry &entry)
{
    return _kel_ipmcast_jut_egressIntf_get(entry.groupId, &entry.portmask);
}

// The get goes by the group alone; this one by the address first, as the CPU variant that it comes before does.
template <typename Entry> sys_err_t _kel_ipmcast_jut_entryHeld_get(Entry &entry)
{
    SYS_ERR_CHK(_kel_ipmcast_jut_owner_chk(entry, SYS_ERR_ENTRY_NOT_FOUND));
    return _kel_ipmcast_jut_entry_get(entry);
}

// ---- Operations of one IP version

sys_err_t _kel_ipmcast_jut_ipMcastEntry_add(kel_ipMcast_entry_t &entry)
{
    IPMCAST_TRACE("%s():%d  Ipmcast entry add with vid=%d, dip=%X, groupId=%X", entry.vid, entry.dip, entry.groupId);
    return _kel_ipmcast_jut_entry_add(entry);
}

sys_err_t _kel_ipmcast_jut_ipMcastEntry_set(kel_ipMcast_entry_t &entry)
{
    IPMCAST_TRACE("%s():%d  Ipmcast entry set with vid=%d, dip=%X, groupId=%X", entry.vid, entry.dip, entry.groupId);
    return _kel_ipmcast_jut_entry_set(entry);
}

sys_err_t _kel_ipmcast_jut_ip6McastEntry_set(kel_ip6Mcast_entry_t &entry)
{
    const auto dip = [&](u32 group) { return be16::load(&entry.dip.octet[group * sizeof(be16)]); };

    IPMCAST_TRACE("%s():%d  Ip6mcast entry set with vid=%d, dip=%X:%X:%X:%X:%X:%X:%X:%X, groupId=%X", entry.vid, dip(0),
                  dip(1), dip(2), dip(3), dip(4), dip(5), dip(6), dip(7), entry.groupId);
    return _kel_ipmcast_jut_entry_set(entry);
}

sys_err_t _kel_ipmcast_jut_ipMcastEntry_getNext(kel_ipMcast_entry_t &entry)
{
    i32 index = std::max(entry.index, KEL_MCAST_INDEX_NONE);
    qon_ipmc_addr_t addr{};

    // No failure may pass for success here, as the address has not been filled.
    if (sys_err_t err = SYS_ERR_XLATE(qon_ipmc_nextValidAddr_get(SYS_UNIT, QON_IPMC_FLAG_IPV4, &index, &addr)))
        return err;
    if (index < 0) {
        entry.index = KEL_MCAST_INDEX_NONE;
        return SYS_ERR_OK;
    }

    entry.index = index;
    _kel_ipmcast_jut_key_take(entry, addr);
    return _kel_ipmcast_jut_entry_get(entry);
}

// ---- Entries that follow trunks

// The group that the chip's address of the entry points at must be the entry's, as for a replacement. The ports that
// come are added before those that go are taken out, so that a refused add leaves the group as it was.
template <typename Entry> sys_err_t _kel_ipmcast_jut_ports_write(Entry &entry, kel_ipmcast_cpu_t cpu)
{
    sys_physic_portmask_t held, wanted;

    SYS_ERR_CHK(_kel_ipmcast_jut_owner_chk(entry, SYS_ERR_ENTRY_NOT_FOUND));
    SYS_ERR_CHK(_kel_ipmcast_jut_egressPorts_get(entry.groupId, &held));
    SYS_ERR_CHK(_kel_ipmcast_chipPorts_get(entry.portmask, cpu, &wanted));
    SYS_ERR_CHK(_kel_ipmcast_jut_egress_change(qon_mcast_egrIf_add, entry.groupId, wanted));
    return _kel_ipmcast_jut_egress_change(qon_mcast_egrIf_del, entry.groupId, held - wanted);
}

// The walk ends at an index of -1, or at one that does not move on.
template <u32 Version, typename Entry>
sys_err_t _kel_ipmcast_jut_row_next(i32 &index, Entry &entry, sys_physic_portmask_t &held)
{
    const i32 before = index;
    qon_ipmc_addr_t addr{};

    if (sys_err_t err = SYS_ERR_XLATE(qon_ipmc_nextValidAddr_get(SYS_UNIT, Version, &index, &addr)))
        return err;
    if (index < 0 || index <= before) {
        index = KEL_MCAST_INDEX_NONE;
        return SYS_ERR_OK;
    }
    _kel_ipmcast_jut_key_take(entry, addr);
    return _kel_ipmcast_jut_egressPorts_get(entry.groupId, &held);
}

} // namespace

sys_err_t kel_ipmcast_jut_ipmcastEntry_clear()
{
    return sys_check_xlate(qon_ipmc_addr_delAll(SYS_UNIT, QON_IPMC_FLAG_IPV4));
}

sys_err_t kel_ipmcast_jut_ipv6mcastEntry_clear()
{
    return sys_check_xlate(qon_ipmc_addr_delAll(SYS_UNIT, QON_IPMC_FLAG_IPV6));
}

void kel_ipmcast_jut_entries_reset()
{
    for (u32 version : {QON_IPMC_FLAG_IPV4, QON_IPMC_FLAG_IPV6}) {
        qon_ipmc_addr_t addr{};
        i32 index = KEL_MCAST_INDEX_NONE;

        // An address that stays keeps its place, and the walk goes on behind it.
        while (SYS_ERR_XLATE(qon_ipmc_nextValidAddr_get(SYS_UNIT, version, &index, &addr)) == SYS_ERR_OK &&
               index != KEL_MCAST_INDEX_NONE)
            if (SYS_ERR_XLATE(qon_ipmc_addr_del(SYS_UNIT, &addr)) == SYS_ERR_OK && addr.groupId != KEL_MCAST_GROUP_NONE)
                SYS_ERR_NORET(_kel_ipmcast_jut_group_destroy(addr.groupId));
    }
}

constinit const kel_ipmcast_mapper_t _ipmcast_jut_mapper = {
    .ipMcastEntry_add = _kel_ipmcast_jut_ipMcastEntry_add,
    .ipMcastEntry_set = _kel_ipmcast_jut_ipMcastEntry_set,
    .ipMcastEntryIncCPU_set = _kel_ipmcast_jut_entryIncCPU_set,
    .ipMcastEntry_del = _kel_ipmcast_jut_entry_del,
    .ipMcastEntry_get = _kel_ipmcast_jut_entry_get,
    .ipMcastEntry_getNext = _kel_ipmcast_jut_ipMcastEntry_getNext,
    .ip6McastEntry_add = _kel_ipmcast_jut_entry_add,
    .ip6McastEntry_set = _kel_ipmcast_jut_ip6McastEntry_set,
    .ip6McastEntryIncCPU_set = _kel_ipmcast_jut_entryIncCPU_set,
    .ip6McastEntry_del = _kel_ipmcast_jut_entry_del,
    .ip6McastEntry_get = _kel_ipmcast_jut_entry_get,
    .ipMcastEntryHeld_get = _kel_ipmcast_jut_entryHeld_get,
    .ip6McastEntryHeld_get = _kel_ipmcast_jut_entryHeld_get,
    .ipMcastPorts_write = _kel_ipmcast_jut_ports_write,
    .ip6McastPorts_write = _kel_ipmcast_jut_ports_write,
    .ipMcastRow_next = _kel_ipmcast_jut_row_next<QON_IPMC_FLAG_IPV4>,
    .ip6McastRow_next = _kel_ipmcast_jut_row_next<QON_IPMC_FLAG_IPV6>,
    .cpuAddsPorts = true,
};
