// The record of the management interface: its VLAN and its addresses.
#include <algorithm>

#include "plat/common/sys_message.h"
#include "plat/common/sys_notifier.h"
#include "plat/kel/l3/kel_l3_private.h"
#include "plat/kel/sys/kel_chip.h"
#include "plat/kel/sys/kel_sys.h"
#include "plat/kel/vlan/kel_vlan.h"

namespace {

// Orders the writers of the addresses. Readers of the record take no lock.
constinit sys_mutex g_l3_dbIntfmSem{SYS_COMP_L3, "g_l3_dbIntfmSem"};

// Written only by start and the VLAN observer, whose events are raised one at a time. The page starts with the same.
constinit u32 g_l3_mgmtVid = KEL_VLAN_DEFAULT_VID;

void _kel_l3_mgmtVid_publish(u32 vid)
{
    sys_write_once(g_l3_mgmtVid, vid);
    sys_write_once(g_l3DbIntfMgmt->vid, vid);
}

// What the last change of the management VLAN gave. Written by the VLAN observer only.
constinit sys_err_t g_l3_mgmtVlanMoveErr = SYS_ERR_OK;

sys_err_t _kel_l3_mgmtVlan_move(u32 newVid)
{
    u32 oldVid = kel_l3_mgmtVid_ret();

    KEL_L3_INFO("[L3 INTF] MGMT VLAN old %u new %u\n", oldVid, newVid);
    if (newVid == oldVid)
        return SYS_ERR_OK;
    if (kel_chip_is_jut())
        SYS_ERR_CHK(kel_l3_jut_intf_move(oldVid, newVid));

    _kel_l3_mgmtVid_publish(newVid);
    sys_message_send(TOV_MSG_MGMT_VLAN, newVid);
    return SYS_ERR_OK;
}

sys_err_t _kel_l3_vlanEvent_handler(u32 event, void *data)
{
    SYS_NULL_CHK(data);
    if (event != SYS_NT_VLAN_MGMT_VID_CHG)
        return SYS_ERR_OK;

    g_l3_mgmtVlanMoveErr = _kel_l3_mgmtVlan_move(static_cast<const kel_vlan_event_t *>(data)->vid);
    return g_l3_mgmtVlanMoveErr;
}

// ---- The stored addresses

sys_err_t _kel_l3_ipv4_store(const sys_l3_ipv4_t &ipv4)
{
    SYS_LOCK(g_l3_dbIntfmSem);

    sys_copy_once(g_l3DbIntfMgmt->ipv4, ipv4);
    return SYS_ERR_OK;
}

// A free slot has the address ::.
sys_l3_ipv6_t *_kel_l3_ipv6_find(const sys_ipv6_t &address)
{
    auto &slots = g_l3DbIntfMgmt->ipv6;
    sys_l3_ipv6_t *slot = std::ranges::find(slots, address, &sys_l3_ipv6_t::address);

    return slot == std::end(slots) ? nullptr : slot;
}

sys_err_t _kel_l3_ipv6_store(const sys_l3_ipv6_t &ipv6, bool *isNew)
{
    SYS_LOCK(g_l3_dbIntfmSem);

    sys_l3_ipv6_t *known = sys_l3_isIPv6AllZero_ret(ipv6.address) ? nullptr : _kel_l3_ipv6_find(ipv6.address);
    sys_l3_ipv6_t *slot = known ? known : _kel_l3_ipv6_find({});
    if (!slot)
        return SYS_ERR_L3_DB_FULL;

    sys_copy_once(*slot, ipv6);
    *isNew = !known;
    return SYS_ERR_OK;
}

sys_err_t _kel_l3_ipv6_erase(const sys_ipv6_t &address)
{
    SYS_LOCK(g_l3_dbIntfmSem);

    sys_l3_ipv6_t *slot = _kel_l3_ipv6_find(address);
    if (!slot)
        return SYS_ERR_L3_NOT_FOUND;

    sys_copy_once(*slot, sys_l3_ipv6_t{});
    return SYS_ERR_OK;
}

// ---- Their events, raised without the lock

void _kel_l3_ipv4_announce(const sys_l3_ipv4_t &ipv4)
{
    sys_nt_l3_data_t data{};

    data.ipv4 = ipv4;
    sys_notifier_event_dispatcher(SYS_NT_L3, SYS_NT_L3_MGMT_IP_CHG, &data);
    KEL_L3_INFO("[L3 INTF] Notify MGMT IPv4 change to %u.%u.%u.%u/%d\n", KEL_L3_OCTETS(ipv4.address), ipv4.prefix);
}

void _kel_l3_ipv6_announce(u32 event, const sys_l3_ipv6_t &ipv6)
{
    const u8 *a = ipv6.address.octet;
    sys_nt_l3_data_t data{};

    data.ipv6 = ipv6;
    sys_notifier_event_dispatcher(SYS_NT_L3, event, &data);
    KEL_L3_INFO(
        "[L3 INTF] Notify MGMT IPv6 %s %02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x/%d\n",
        event == SYS_NT_L3_MGMT_IPV6_ADD ? "add" : "del", a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9],
        a[10], a[11], a[12], a[13], a[14], a[15], ipv6.prefix);
}

sys_err_t _kel_l3_address_announce(u32 event, const sys_l3_intfId_t &intf, u32 type, const kel_l3_intfIp_t &ip)
{
    sys_nt_l3_data_t data{.address = {intf, type, ip}};

    SYS_ERR_CHK(sys_notifier_event_dispatcher(SYS_NT_L3, event, &data));
    return SYS_ERR_OK;
}

} // namespace

sys_err_t kel_l3_init()
{
    SYS_ERR_CHK(sys_l3_init());
    SYS_ERR_CHK(kel_l3_intf_init());
    return SYS_ERR_OK;
}

sys_err_t kel_l3_intf_init()
{
    sys_mac_t mac{};

    SYS_ERR_CHK(kel_sys_macAddr_get(SYS_UNIT, &mac));
    SYS_ERR_CHK(g_l3_dbIntfmSem.create());
    _kel_l3_mgmtVid_publish(KEL_VLAN_DEFAULT_VID);
    SYS_ERR_CHK(kel_l3_svi_start(mac));
    if (kel_chip_is_jut())
        SYS_ERR_CHK(kel_l3_jut_intf_start(kel_l3_mgmtVid_ret()));
    SYS_ERR_CHK(sys_notifier_observer_register("l3_intf", SYS_NT_VLAN, SYS_NT_VLAN_MGMT_VID_CHG,
                                               _kel_l3_vlanEvent_handler, SYS_NT_PRI_HIGH));
    return SYS_ERR_OK;
}

u32 kel_l3_mgmtVid_ret()
{
    return sys_read_once(g_l3_mgmtVid);
}

sys_err_t kel_l3_mgmtVlanMove_ret()
{
    return g_l3_mgmtVlanMoveErr;
}

sys_err_t kel_l3_intfIp_add(u32 type, const sys_l3_intfId_t *intf, u32, const kel_l3_intfIp_t *ip)
{
    SYS_NULL_CHK(intf);
    SYS_NULL_CHK(ip);
    if (intf->type != SYS_L3_INTF_MGMT)
        return SYS_ERR_OK;

    sys_err_t result = SYS_ERR_OK;
    if (type == SYS_L3_IPV4) {
        SYS_ERR_CHK(_kel_l3_ipv4_store(ip->ipv4));
        _kel_l3_ipv4_announce(ip->ipv4);
    } else {
        bool isNew = false;

        result = _kel_l3_ipv6_store(ip->ipv6, &isNew);
        if (isNew)
            _kel_l3_ipv6_announce(SYS_NT_L3_MGMT_IPV6_ADD, ip->ipv6);
    }

    // The IP stack has the address even when the record has no room for it.
    sys_err_t err = _kel_l3_address_announce(SYS_NT_L3_INTF_IP_ADD, *intf, type, *ip);
    return err ? err : result;
}

sys_err_t kel_l3_intfIp_del(u32 type, const sys_l3_intfId_t *intf, u32, const kel_l3_intfIp_t *ip)
{
    SYS_NULL_CHK(intf);
    SYS_NULL_CHK(ip);
    if (intf->type != SYS_L3_INTF_MGMT)
        return SYS_ERR_OK;

    if (type == SYS_L3_IPV4) {
        SYS_ERR_CHK(_kel_l3_ipv4_store({}));
    } else {
        SYS_ERR_CHK(_kel_l3_ipv6_erase(ip->ipv6.address));
        _kel_l3_ipv6_announce(SYS_NT_L3_MGMT_IPV6_DEL, ip->ipv6);
    }
    return _kel_l3_address_announce(SYS_NT_L3_INTF_IP_DEL, *intf, type, *ip);
}

sys_err_t kel_l3_intfMgmt_get(sys_l3_intfMgmt_t *mgmt)
{
    SYS_NULL_CHK(mgmt);
    SYS_NULL_CHK(g_l3DbIntfMgmt);

    sys_copy_once(*mgmt, *g_l3DbIntfMgmt);
    mgmt->vid = kel_l3_mgmtVid_ret();
    return SYS_ERR_OK;
}

sys_err_t kel_l3_adminIntfMgmt_get(sys_l3_adminIntfMgmt_t *admin)
{
    SYS_NULL_CHK(admin);

    SYS_LOCK(g_l3_dbIntfmSem);
    sys_copy_once(*admin, g_l3DbIntfMgmt->admin);
    return SYS_ERR_OK;
}
