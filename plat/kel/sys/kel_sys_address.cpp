// The switch's identity: the chip's device record, and its MAC and IP addresses.
#include <iterator>

#include "os/inet.h"
#include "plat/common/sys.h"
#include "plat/common/sys_l3.h"
#include "plat/kel/l2/kel_l2.h"
#include "plat/kel/l3/kel_l3.h"
#include "plat/kel/sys/kel_sys.h"
#include "plat/kel/vlan/kel_vlan.h"
#include "siblings/qon/switch.h"

sys_err_t kel_sys_devInfo_get(u32 unit, sys_dev_info_t *info)
{
    SYS_PARAM_CHK(unit != SYS_UNIT, SYS_ERR_DEV_ID);
    SYS_NULL_CHK(info);

    SYS_ERR_XLATE_CHK(qon_switch_deviceInfo_get(unit, info));
    return SYS_ERR_OK;
}

sys_err_t kel_sys_macAddr_get(u32 unit, sys_mac_t *mac)
{
    SYS_PARAM_CHK(unit != SYS_UNIT, SYS_ERR_DEV_ID);
    SYS_NULL_CHK(mac);

    SYS_ERR_XLATE_CHK(qon_switch_mgmtMacAddr_get(unit, mac));
    return SYS_ERR_OK;
}

sys_err_t kel_sys_portMacAddr_get(u32 lport, sys_mac_t *mac)
{
    constexpr u32 OUI_SIZE = 3;

    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(mac);

    sys_physic_port_t phys;
    SYS_ERR_CHK(kel_sys_macAddr_get(SYS_UNIT, mac));
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));

    for (u32 i = SYS_MAC_LEN, carry = lport + 1; i-- > OUI_SIZE; carry >>= 8) {
        carry += mac->octet[i];
        mac->octet[i] = u8(carry);
    }
    return SYS_ERR_OK;
}

sys_err_t kel_sys_mgmtMac_set()
{
    kel_l2_macEntry_t entry{.type = KEL_L2_TYPE_SYSTEM};

    SYS_ERR_CHK(kel_sys_macAddr_get(SYS_UNIT, &entry.mac));
    SYS_ERR_CHK(kel_vlan_mgmtVid_get(&entry.vid));
    SYS_ERR_CHK(kel_l2_mac_add(&entry));
    return SYS_ERR_OK;
}

sys_err_t kel_sys_mgmtIPv4Addr_get(sys_l3_ipv4_t *ipv4)
{
    SYS_NULL_CHK(ipv4);

    sys_l3_intfMgmt_t mgmt;
    SYS_ERR_CHK(kel_l3_intfMgmt_get(&mgmt));
    *ipv4 = mgmt.ipv4;
    return SYS_ERR_OK;
}

sys_err_t kel_sys_intfIpv6Addr_get(kel_sys_ipv6List_t *list)
{
    constexpr u32 CAPACITY = std::extent_v<decltype(list->addresses)>;

    SYS_NULL_CHK(list);
    SYS_PARAM_CHK(g_l3DbIntfMgmt == nullptr, SYS_ERR_FAILED);

    const sys_l3_intfId_t id = {SYS_L3_INTF_MGMT, kel_l3_mgmtVid_ret()};
    char device[SYS_L3_INTF_TEXT_SIZE];
    SYS_ERR_CHK(sys_l3_intfId2Str(&id, device));

    os_ipv6_address found[CAPACITY];
    int count = os_ipv6_addresses(device, found, CAPACITY);
    if (count < 0)
        return SYS_ERR_FAILED;

    for (int i = 0; i < count && list->count < CAPACITY; i++)
        memcpy(&list->addresses[list->count++], found[i].address, sizeof(sys_ipv6_t));
    return SYS_ERR_OK;
}
