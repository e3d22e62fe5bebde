// Packet buffers, and what can be asked about a packet.
#include "plat/kel/nic/kel_nic_private.h"
#include "plat/kel/vlan/kel_vlan.h"

sys_err_t kel_nic_pkt_alloc(u32 length, drv_nic_pkt_t **packet)
{
    SYS_NULL_CHK(packet);

    return kel_nic_driver_check(drv_nic_pkt_alloc(SYS_UNIT, length, 0, packet));
}

sys_err_t kel_nic_pkt_free(drv_nic_pkt_t *packet)
{
    SYS_NULL_CHK(packet);

    qon_err_t err = drv_nic_pkt_free(SYS_UNIT, packet);
    if (err != QON_ERR_OK)
        SYS_DBG(SYS_COMP_NIC, SYS_DBG_CRITICAL, "pkt free falied error code %d!\n", err);
    return err;
}

sys_err_t kel_nic_pkt_clone(u32 length, drv_nic_pkt_t **copy, const drv_nic_pkt_t *source)
{
    constexpr u32 MIN_LENGTH = 60, MAX_LENGTH = 1600;

    SYS_NULL_CHK(copy);
    SYS_NULL_CHK(source);
    SYS_PARAM_CHK(length < MIN_LENGTH || length > MAX_LENGTH || length < source->length, SYS_ERR_FAILED);

    if (kel_nic_pkt_alloc(length, copy) != SYS_ERR_OK)
        return SYS_ERR_FAILED;
    kel_nic_pkt_append(*copy, source->data, source->length);
    return SYS_ERR_OK;
}

sys_err_t kel_nic_pktVid_get(const drv_nic_pkt_t *packet, u32 *vid)
{
    SYS_NULL_CHK(packet);
    SYS_NULL_CHK(vid);

    const drv_nic_rx_tag_t &rx = packet->rx;
    u32 found = rx.forwardVid;

    if (found == 0 && rx.outerTag)
        found = rx.tagVid;
    if (found == 0)
        SYS_ERR_CHK(kel_vlan_portOperPvid_get(sys_trunk_portTrunkInfo_ret(rx.port, SYS_TRUNK_INFO_LPORT), &found));

    *vid = found ? found : SYS_VLAN_MIN;
    KEL_NIC_TRACE("rx lport %s fvid %u\n", sys_port_lPortStr_ret(rx.port), *vid);
    return SYS_ERR_OK;
}

sys_err_t kel_nic_checksum_get(const u16 *data, i32 length, u16 *sum)
{
    constexpr u32 WORD_BITS = 16, WORD_MASK = 0xFFFF;

    SYS_NULL_CHK(data);
    SYS_NULL_CHK(sum);

    u32 total = 0;
    for (const void *next = data; length > 0; length -= sizeof(u16), next = ++data) {
        u16 word = 0; // an odd last byte is followed by a zero
        memcpy(&word, next, length > 1 ? sizeof(word) : 1);
        total += word;
        total = (total & WORD_MASK) + (total >> WORD_BITS);
    }
    *sum = u16(~total);
    return SYS_ERR_OK;
}
