// Transmission from the CPU: the filters that narrow its ports, the copies for a VLAN, and the transmit tag.
#include <tov/port.h>

#include "plat/common/sys_proc.h"
#include "plat/kel/auth/kel_auth.h"
#include "plat/kel/l2/kel_l2.h"
#include "plat/kel/nic/kel_nic_private.h"
#include "plat/kel/stp/kel_stp.h"
#include "plat/kel/sys/kel_chip.h"
#include "plat/kel/trunk/kel_trunk.h"
#include "plat/kel/vlan/kel_vlan.h"

namespace {

constexpr u32 TAG_AT = offsetof(kel_ether_header_t, type);
constexpr u32 VID_MASK = SYS_VLAN_IDS - 1;

struct kel_nic_completion_t {
    drv_nic_tx_cb_t callback;
    void *cookie;
};

u32 tx_enable = SYS_ENABLED;

// ---- Debug lines

// Every packet passes here several times, so the list is written only when the cache is going to keep the line.
// The format ends in a %s for the list.
template <typename... Arguments>
void _kel_nic_ports_trace(const sys_logic_portmask_t &ports, const char *format, Arguments... arguments)
{
    sys_dbg_comp_config_t config;

    if (sys_dbg_cache_comp_config_get(SYS_COMP_NIC, &config) != SYS_ERR_OK || config.level < SYS_DBG_DETAIL)
        return;

    sys_buffer<char> list(SYS_COMP_NIC, SYS_PORT_LIST_SIZE);
    if (list && sys_port_lPortmask2uStr(&ports, SYS_PORT_FORM_SHORT, false, list.get()) == SYS_ERR_OK)
        KEL_NIC_TRACE(format, arguments..., list.get());
}

#define KEL_NIC_TRY(call, ...)          \
    do {                                \
        if (sys_err_t err_ = (call)) {  \
            KEL_NIC_ERROR(__VA_ARGS__); \
            return err_;                \
        }                               \
    } while (0)

sys_err_t _kel_nic_tx_report(sys_err_t err)
{
    if (err != SYS_ERR_OK)
        KEL_NIC_ERROR("pkt Tx falied! Error Code: %d\n", err);
    return err;
}

// ---- The filters

sys_err_t _kel_nic_auth_filter(sys_logic_portmask_t &ports)
{
    sys_logic_portmask_t unauthorised;

    KEL_NIC_TRY(kel_auth_unauthPortmask_get(&unauthorised), "kel_auth_unauthPortmask_get() failed\n");
    ports -= unauthorised;
    _kel_nic_ports_trace(ports, "After filter by Dot1x/Mac/Web auth Ports = %s\n");
    return SYS_ERR_OK;
}

sys_err_t _kel_nic_stp_filter(sys_logic_portmask_t &ports, u32 vid)
{
    u32 instance;

    KEL_NIC_TRY(kel_vlan_stg_get(vid, &instance), "kel_vlan_stg_get() failed\n");
    for (u32 lport : logic_ports(ports)) {
        u32 state;
        SYS_ERR_CHK(kel_stp_mstpState_get(instance, lport, &state));
        ports.set(lport, state == KEL_PORT_STATE_FORWARDING);
    }
    _kel_nic_ports_trace(ports, "After filter by STP Ports = %s\n");
    return SYS_ERR_OK;
}

sys_err_t _kel_nic_trunk_filter(sys_logic_portmask_t &ports)
{
    KEL_NIC_TRY(kel_trunk_txPortmask_get(&ports, &ports), "kel_trunk_txPortmask_get() failed\n");
    return SYS_ERR_OK;
}

// A jut chip applies the spanning-tree states by itself.
sys_err_t _kel_nic_ports_filter(sys_logic_portmask_t &ports, u32 vid, kel_nic_txFilter_t filters)
{
    _kel_nic_ports_trace(ports, "Original Tx vid %u mask %x Ports = %s\n", vid, filters);

    if (filters & KEL_NIC_TX_FILTER_AUTH)
        SYS_ERR_HDL(_kel_nic_auth_filter(ports));
    if ((filters & KEL_NIC_TX_FILTER_STP) && kel_chip_is_hov())
        SYS_ERR_HDL(_kel_nic_stp_filter(ports, vid));
    if (filters & KEL_NIC_TX_FILTER_TRUNK) {
        SYS_ERR_HDL(_kel_nic_trunk_filter(ports));
        _kel_nic_ports_trace(ports, "After strip by Trunk Ports = %s\n");
    }
    ports = front_ports(ports);
    return SYS_ERR_OK;
}

// ---- Sending

// Takes the packet from its guard when the driver has accepted it.
sys_err_t _kel_nic_driver_tx(kel_nic_pkt_guard &packet, kel_nic_completion_t done)
{
    static_assert(SYS_UNITS == 1, "each further unit needs a packet of its own");

    if (sys_err_t err = kel_nic_driver_check(drv_nic_pkt_tx(SYS_UNIT, packet.get(), done.callback, done.cookie)))
        return err;
    packet.release();
    return SYS_ERR_OK;
}

sys_err_t _kel_nic_txPorts_write(drv_nic_tx_tag_t &tag, const sys_logic_portmask_t &ports)
{
    sys_physic_portmask_t chipPorts;

    KEL_NIC_TRY(sys_logic_to_physic_portmask(&ports, &chipPorts), "sys_logic_to_physic_portmask() failed\n");
    KEL_NIC_TRACE("LOGIC DPM 0x%x 0x%x PHYSIC DPM 0x%x 0x%x\n", ports.words[0], ports.words[1], chipPorts.words[0],
                  chipPorts.words[1]);

    tag.forward = DRV_NIC_FORWARD_PORTMASK;
    tag.portsLow = chipPorts.words[0];
    tag.portsHigh = chipPorts.words[1];
    KEL_NIC_TRACE("DPM 0x%x 0x%x\n", u32(tag.portsLow), u32(tag.portsHigh));
    return SYS_ERR_OK;
}

sys_err_t _kel_nic_send(kel_nic_pkt_guard &packet, const sys_logic_portmask_t *ports, kel_nic_completion_t done)
{
    if (!sys_read_once(tx_enable))
        return SYS_ERR_OK;

    if (ports)
        SYS_ERR_HDL(_kel_nic_txPorts_write(packet->tx, *ports));
    return _kel_nic_driver_tx(packet, done);
}

// Copies a frame with `removed` bytes behind its addresses left out, and a tag, if given, put there.
sys_err_t _kel_nic_frame_copy(kel_nic_pkt_guard &copy, const drv_nic_pkt_t *packet, u32 removed, std::optional<u32> vid)
{
    SYS_PARAM_CHK(packet->length < sizeof(kel_ether_header_t) + removed, SYS_ERR_INPUT);
    KEL_NIC_TRY(copy.alloc(packet->length + sizeof(kel_vlan_tag_t)), "Failed to allocate memory for a tagged pkt\n");

    kel_nic_pkt_append(copy.get(), packet->data, TAG_AT);
    if (vid) {
        const kel_vlan_tag_t tag = {KEL_ETHER_TYPE_VLAN, u16(*vid & VID_MASK)};
        kel_nic_pkt_append(copy.get(), &tag, sizeof(tag));
    }
    kel_nic_pkt_append(copy.get(), packet->data + TAG_AT + removed, packet->length - TAG_AT - removed);
    return SYS_ERR_OK;
}

sys_err_t _kel_nic_copy_send(const drv_nic_pkt_t *packet, u32 removed, std::optional<u32> vid,
                             const sys_logic_portmask_t &ports, kel_nic_completion_t done)
{
    kel_nic_pkt_guard copy;

    SYS_ERR_HDL(_kel_nic_frame_copy(copy, packet, removed, vid));
    copy->hasTxTag = packet->hasTxTag;
    copy->tx = packet->tx;
    return _kel_nic_send(copy, &ports, done);
}

// Sends one copy to the VLAN's tagged members among the ports, and one to its untagged members.
sys_err_t _kel_nic_vlan_send(const drv_nic_pkt_t *packet, const sys_logic_portmask_t &ports, u32 vid,
                             kel_nic_completion_t done)
{
    kel_vlan_operEntry_t vlan;

    KEL_NIC_TRY(kel_vlan_operEntry_get(vid, &vlan), "Failed to get vlan entry of vid %u\n", vid);
    SYS_ERR_HDL(_kel_nic_trunk_filter(vlan.lpmMember));
    SYS_ERR_HDL(_kel_nic_trunk_filter(vlan.lpmUntag));

    auto tag = kel_nic_pktField_ret<kel_vlan_tag_t>(packet, TAG_AT);
    bool hasTag = tag && tag->tpid == KEL_ETHER_TYPE_VLAN;
    if (hasTag)
        KEL_NIC_TRACE("VLAN tag exist in packet tpid 0x%x vid %u\n", u16(tag->tpid), tag->control & VID_MASK);

    if (sys_logic_portmask_t tagged = (vlan.lpmMember - vlan.lpmUntag) & ports; tagged.any()) {
        _kel_nic_ports_trace(tagged, "VLAN %u tagged Tx Ports = %s\n", vid);
        SYS_ERR_HDL(_kel_nic_copy_send(packet, 0, hasTag ? std::nullopt : std::optional(vid), tagged, done));
    } else {
        KEL_NIC_TRACE("no tagged member ports\n");
    }

    if (sys_logic_portmask_t untagged = vlan.lpmUntag & ports; untagged.any()) {
        _kel_nic_ports_trace(untagged, "VLAN %u untagged Tx Ports = %s\n", vid);
        SYS_ERR_HDL(_kel_nic_copy_send(packet, hasTag ? sizeof(*tag) : 0, std::nullopt, untagged, done));
    } else {
        KEL_NIC_TRACE("no untagged member ports\n");
    }
    return SYS_ERR_OK;
}

void _kel_nic_txTag_start(drv_nic_pkt_t *packet, u32 priority)
{
    packet->hasTxTag = true;
    packet->tx.priorityValid = true;
    packet->tx.priority = priority;
    if (kel_chip_is_hov())
        packet->tx.hovAsIs = true;
    else if (kel_chip_is_jut())
        packet->tx.jutAsIs = true;
}

sys_err_t _kel_nic_pipeline_run(kel_nic_pkt_guard &packet, const sys_logic_portmask_t *wanted, u32 priority, u32 vid,
                                kel_nic_txFilter_t filters, kel_nic_completion_t done)
{
    SYS_PARAM_CHK(priority >= KEL_NIC_PRIORITIES, SYS_ERR_PRIORITY);
    if (!sys_vlan_is_valid(vid))
        KEL_NIC_TRY(kel_vlan_defaultVid_get(&vid), "cpu port pvid get failed\n");
    SYS_PARAM_CHK(!sys_vlan_is_valid(vid), SYS_ERR_VLAN_VID);

    _kel_nic_txTag_start(packet.get(), priority);
    if (!wanted && filters == KEL_NIC_TX_FILTER_NONE)
        return _kel_nic_send(packet, nullptr, done);

    sys_logic_portmask_t ports = wanted ? logic_ports(*wanted) : logic_ports();
    if (sys_err_t err = _kel_nic_ports_filter(ports, vid, filters))
        return err;
    if (!(filters & KEL_NIC_TX_FILTER_STP) && kel_chip_is_jut())
        packet->tx.jutBypassStp = true;

    if (filters & KEL_NIC_TX_FILTER_VLAN)
        return _kel_nic_vlan_send(packet.get(), ports, vid, done);
    _kel_nic_ports_trace(ports, "Finally Tx Ports = %s\n");
    return _kel_nic_send(packet, &ports, done);
}

sys_err_t _kel_nic_lookup_send(kel_nic_pkt_guard &packet, u32 vid, kel_nic_completion_t done)
{
    if (kel_chip_is_hov()) {
        kel_nic_pkt_guard copy;

        SYS_ERR_HDL(_kel_nic_frame_copy(copy, packet.get(), 0, vid));
        sys_err_t err = _kel_nic_driver_tx(copy, done);
        if (err != SYS_ERR_OK && kel_nic_pkt_free(copy.release()) != SYS_ERR_OK)
            KEL_NIC_ERROR("clone pkt free falied!\n");
        return err;
    }
    if (kel_chip_is_jut()) {
        packet->hasTxTag = true;
        packet->tx.lookupFilter = true;
        packet->tx.lookupTagging = true;
        packet->tx.vidValid = true;
        packet->tx.vid = vid;
        return _kel_nic_driver_tx(packet, done);
    }
    return SYS_ERR_OK;
}

// Narrows the ports to the one that has learned the frame's destination, if one has.
sys_err_t _kel_nic_dmac_filter(sys_logic_portmask_t &ports, const drv_nic_pkt_t *packet, u32 vid)
{
    kel_l2_macEntry_t entry{.vid = vid, .mac = kel_nic_pktHeader_ret(packet).dmac};

    if (entry.mac.is_multicast() || kel_l2_mac_search(&entry) != SYS_ERR_OK)
        return SYS_ERR_OK;

    sys_physic_port_t phys;
    if (sys_err_t err = sys_logic_to_physic_port(entry.lport, &phys)) {
        KEL_NIC_ERROR("Tx Failed! logic port %u ret %d\n", entry.lport, err);
        return SYS_ERR_FAILED;
    }
    if (entry.type == KEL_L2_TYPE_SYSTEM) {
        KEL_NIC_ERROR("Tx Failed! DMAC is MyMAC\n");
        return SYS_ERR_FAILED;
    }

    ports = sys_logic_portmask_t::of(sys_trunk_portTrunkInfo_ret(entry.lport, SYS_TRUNK_INFO_LPORT));
    return SYS_ERR_OK;
}

// ---- /proc/nic/tx

int _kel_nic_tx_show(seq_file *file)
{
    os_seq_printf(file, "%d\n", sys_read_once(tx_enable));
    return 0;
}

long _kel_nic_tx_write(unsigned long text, size_t length)
{
    char first[2];

    if (long copied = sys_proc_text_get(first, text, length); copied < 0)
        return copied;
    if (first[0] == '0' || first[0] == '1')
        sys_write_once(tx_enable, first[0] == '1');
    return long(length);
}

constexpr os_proc_entry proc_entries[] = {
    sys_proc_dir("nic"), {"nic/tx", SYS_PROC_READ_ONLY, _kel_nic_tx_show, _kel_nic_tx_write}, // only root can write it
};

} // namespace

void kel_nic_tx_proc_init()
{
    sys_proc_create(proc_entries);
}

sys_err_t kel_nic_pkt_txcb(drv_nic_pkt_t *packet, const sys_logic_portmask_t *ports, u32 priority, u32 vid,
                           kel_nic_txFilter_t filters, drv_nic_tx_cb_t callback, void *cookie)
{
    SYS_NULL_CHK(packet);

    kel_nic_pkt_guard owned(packet);
    SYS_ERR_CHK(_kel_nic_tx_report(_kel_nic_pipeline_run(owned, ports, priority, vid, filters, {callback, cookie})));
    return SYS_ERR_OK;
}

sys_err_t kel_nic_pkt_tx(drv_nic_pkt_t *packet, const sys_logic_portmask_t *ports, u32 priority, u32 vid,
                         kel_nic_txFilter_t filters)
{
    return kel_nic_pkt_txcb(packet, ports, priority, vid, filters, nullptr, nullptr);
}

sys_err_t kel_nic_pktBlkPM_flood(drv_nic_pkt_t *packet, u32 vid, sys_logic_portmask_t blocked, u32 priority)
{
    sys_logic_portmask_t ports = logic_ports() - blocked;

    _kel_nic_ports_trace(logic_ports(blocked), "Packet Block Ports = %s\n");
    _kel_nic_ports_trace(ports, "Packet flood to Ports = %s\n");
    return kel_nic_pkt_tx(packet, &ports, priority, vid, KEL_NIC_TX_FILTER_ALL);
}

sys_err_t kel_nic_pktBlkPort_flood(drv_nic_pkt_t *packet, u32 vid, u32 blocked, u32 priority)
{
    return kel_nic_pktBlkPM_flood(packet, vid, sys_logic_portmask_t::of(blocked), priority);
}

sys_err_t kel_nic_pktByDmacBlkPM_tx(drv_nic_pkt_t *packet, u32 priority, u32 vid, sys_logic_portmask_t blocked)
{
    SYS_NULL_CHK(packet);

    sys_logic_portmask_t ports = logic_ports();
    if (sys_err_t err = _kel_nic_dmac_filter(ports, packet, vid)) {
        kel_nic_pkt_free(packet);
        return err;
    }

    ports -= blocked;
    _kel_nic_ports_trace(ports, "TxByDmac Ports = %s\n");
    return kel_nic_pkt_tx(packet, &ports, priority, vid, KEL_NIC_TX_FILTER_ALL);
}

sys_err_t kel_nic_pktByDmacBlkPort_tx(drv_nic_pkt_t *packet, u32 priority, u32 vid, u32 blocked)
{
    return kel_nic_pktByDmacBlkPM_tx(packet, priority, vid, sys_logic_portmask_t::of(blocked));
}

sys_err_t kel_nic_pktByVlanDmac_txcb(drv_nic_pkt_t *packet, u32 vid, drv_nic_tx_cb_t callback, void *cookie)
{
    SYS_NULL_CHK(packet);

    kel_nic_pkt_guard owned(packet);
    if (!sys_read_once(tx_enable))
        return SYS_ERR_OK;
    return _kel_nic_tx_report(_kel_nic_lookup_send(owned, vid, {callback, cookie}));
}

u32 kel_nic_isPortSTPForwad_ret(u32 lport, u32 vid)
{
    SYS_PARAM_CHK_RET(lport >= sys_logic_port_num_ret() || !sys_vlan_is_valid(vid), false);

    sys_logic_portmask_t port = sys_logic_portmask_t::of(lport);
    return _kel_nic_stp_filter(port, vid) == SYS_ERR_OK && port.any();
}
