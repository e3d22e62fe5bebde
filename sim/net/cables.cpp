// A network device at the far end of each front port's cable.
//
// There is no MAC table behind them: a frame that the chip would look up goes to all members of its VLAN.
#include <cstring>

#include "os/netdev.h"
#include "sim/chip/vlan.h"
#include "sim/net/private.h"

namespace {

// By logical port, under the delivery mutex.
os_netdev *cables[SYS_MAX_CHIP_PORTS];
// Read without the delivery mutex by the transmit call, hence the atomic accesses.
bool plugged;

void peer_send(void *row, const u8 *frame, size_t length)
{
    // Only the port is set, so the arrival has reason 0 and forwarding VLAN 0.
    sim_nic_trap({.port = static_cast<const board_conf_port_t *>(row)->chipPort}, {frame, length}, length);
}

os_netdev *cable_create(u32 lport)
{
    const sys_mac_t mac = {0x02, 0x00, 0x00, 0xCC, 0x00, u8(lport)};
    char name[16];

    os_snprintf(name, sizeof(name), "swp%u", lport);
    return os_netdev_create(name, mac.octet, peer_send, &sim_board.ports[lport]);
}

// After the swap under the mutex, emit can no longer reach the old device, so it is destroyed once
// the guard is gone.
void cable_replace(u32 lport, os_netdev *cable)
{
    {
        sim_nic_delivery_guard guard;
        std::swap(cables[lport], cable);
    }
    if (cable)
        os_netdev_destroy(cable);
}

void emit(const sys_physic_portmask_t &ports, std::span<const u8> frame)
{
    for (u32 lport = 0; lport < std::size(cables); lport++)
        if (cables[lport] && ports.test(sim_board.ports[lport].chipPort))
            os_netdev_receive(cables[lport], frame.data(), frame.size(), {});
}

// Needs SIM_TAG_SIZE writable bytes before the frame: the two MAC addresses move back by four and
// the tag fills the gap. A 60-byte frame becomes 64 bytes long, and VLAN 100 gives the tag 81 00
// 00 64.
std::span<u8> tag_insert(std::span<u8> frame, u32 vid)
{
    const u8 tag[SIM_TAG_SIZE] = {u8(SIM_TPID_CUSTOMER >> 8), u8(SIM_TPID_CUSTOMER), u8(vid >> 8), u8(vid)};
    u8 *start = frame.data() - sizeof(tag);

    memmove(start, frame.data(), SIM_TAG_AT);
    memcpy(start + SIM_TAG_AT, tag, sizeof(tag));
    return {start, frame.size() + sizeof(tag)};
}

} // namespace

bool sim_cables_plugged()
{
    return __atomic_load_n(&plugged, __ATOMIC_RELAXED);
}

void sim_cables_carry(const drv_nic_tx_tag_t &tag, std::span<u8> frame)
{
    if (tag.forward == DRV_NIC_FORWARD_PORTMASK)
        return emit(sim_tx_ports(tag), frame);

    // A VLAN in the transmit tag is put in front of any tag that the frame already has. A frame
    // with neither goes to SYS_VLAN_MIN, so the lookup below always finds a tag.
    if (tag.vidValid)
        frame = tag_insert(frame, tag.vid);
    else if (sim_frame_vid(frame) < 0)
        frame = tag_insert(frame, SYS_VLAN_MIN);

    sim_vlan_entry_t vlan;
    sim_vlan_entry_get(sim_frame_vid(frame), &vlan);
    // The tagged copies must go out first, because sim_frame_untag overwrites the tag in this same
    // buffer.
    emit(vlan.member - vlan.untag, frame);
    emit(vlan.member & vlan.untag, sim_frame_untag(frame));
}

bool sim_nic_cables_set(u32 enable)
{
    if (__atomic_exchange_n(&plugged, enable != 0, __ATOMIC_RELAXED) == (enable != 0))
        return true;

    for (u32 lport = 0; lport < sim_board.frontPorts.count(); lport++) {
        os_netdev *cable = enable ? cable_create(lport) : nullptr;

        if (enable && !cable) {
            // The flag is still set here, so this call gets past the exchange above and removes
            // the cables made so far.
            sim_nic_cables_set(SYS_DISABLED);
            return false;
        }
        cable_replace(lport, cable);
    }
    return true;
}
