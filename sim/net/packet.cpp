// The chip core driver's packet pool. Each packet is an allocation of its exact size, which sanitizers can watch.
#include <cstring>

#include <tov/vlanmask.h>

#include "sim/net/private.h"

namespace {

// Keeps the packets that are out in a dense array of pointers, from which every check and release
// starts. Allocation by the driver and packets made for received frames both go through
// packet_take, so they share the limits on size and number. The array and its count change only
// under sim_lock, which the public functions take themselves.
constexpr u32 POOL_SIZE = 1024;
constexpr u8 UNWRITTEN = 0xA5;

// Those that are out, the latest last.
drv_nic_pkt_t *packets[POOL_SIZE];
u32 packet_count;

// The caller holds sim_lock. Compares addresses only, so it may be given a pointer to a packet
// that has already been freed.
drv_nic_pkt_t **slot_of(const drv_nic_pkt_t *packet)
{
    for (u32 index = packet_count; index-- > 0;)
        if (packets[index] == packet)
            return &packets[index];
    return nullptr;
}

drv_nic_pkt_t *packet_take(u32 room)
{
    os_spin_guard guard(sim_lock);
    if (room > SIM_NIC_PACKET_MAX || packet_count == POOL_SIZE)
        return nullptr;

    auto *packet = static_cast<drv_nic_pkt_t *>(os_alloc(sizeof(drv_nic_pkt_t) + room));
    if (!packet)
        return nullptr;

    // The data area lies right behind the record and starts out empty, with data and tail both at
    // head. Bytes that nobody writes read as 0xA5, not as zero.
    u8 *area = static_cast<u8 *>(memset(static_cast<void *>(packet + 1), UNWRITTEN, room));
    *packet = {.head = area, .data = area, .tail = area, .end = area + room};
    sim_resource_add("packet", 1);
    return packets[packet_count++] = packet;
}

u32 word_at(std::span<const u8> frame, u32 offset)
{
    return frame[offset] << 8 | frame[offset + 1];
}

} // namespace

drv_nic_pkt_t *sim_packet_create(std::span<const u8> frame)
{
    drv_nic_pkt_t *packet = packet_take(frame.size());

    if (packet) {
        packet->tail = std::ranges::copy(frame, packet->data).out;
        packet->length = frame.size();
    }
    return packet;
}

bool sim_packet_check(const drv_nic_pkt_t *packet, const char *use)
{
    os_spin_guard guard(sim_lock);

    // The lookup comes first because a packet that is out of the array may no longer be read. The
    // pointers agree when, for example, data is head + 4, length is 60 and tail is head + 64.
    if (!slot_of(packet))
        sim_complain("%s of a packet that is not out of the pool", use);
    else if (packet->data < packet->head || packet->tail > packet->end || packet->data + packet->length != packet->tail)
        sim_complain("%s of a packet whose pointers and length disagree", use);
    else
        return true;
    return false;
}

bool sim_packet_free(drv_nic_pkt_t *packet)
{
    os_spin_guard guard(sim_lock);
    // Found before anything is freed. The last pointer then fills the slot, so the first
    // packet_count entries stay in use without a gap.
    drv_nic_pkt_t **slot = slot_of(packet);

    if (!slot) {
        sim_complain("a packet was freed twice");
        return false;
    }

    *slot = packets[--packet_count];
    sim_resource_add("packet", -1);
    os_free(packet);
    return true;
}

u32 sim_nic_packets_ret()
{
    os_spin_guard guard(sim_lock);
    return packet_count;
}

qon_err_t drv_nic_pkt_alloc(u32 unit, u32 length, u32, drv_nic_pkt_t **packet)
{
    SIM_SDK_TRY(sim_caller(unit).admit());
    SIM_SDK_CHK(packet == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(length > SIM_NIC_PACKET_MAX, QON_ERR_OUT_OF_RANGE);

    *packet = packet_take(length);
    return *packet ? QON_ERR_OK : QON_ERR_FAILED;
}

// An injected fault is reported, but the packet goes back all the same: the caller could do nothing else with it.
qon_err_t drv_nic_pkt_free(u32 unit, drv_nic_pkt_t *packet)
{
    qon_err_t fault = sim_caller(unit).admit();

    SIM_SDK_CHK(packet == nullptr, QON_ERR_NULL_POINTER);
    return sim_packet_free(packet) ? fault : QON_ERR_INPUT;
}

i32 sim_frame_vid(std::span<const u8> frame, u32 tag)
{
    // The outer tag starts at byte 12 and the next one at byte 16, so finding an inner tag takes
    // at least 20 bytes.
    u32 at = SIM_TAG_AT + tag * SIM_TAG_SIZE;

    if (frame.size() < at + SIM_TAG_SIZE ||
        (word_at(frame, at) != SIM_TPID_CUSTOMER && word_at(frame, at) != SIM_TPID_SERVICE))
        return -1;
    // The remainder drops the priority bits above the id: with 4096 ids, 0x6064 gives 0x064, which
    // is VLAN 100.
    return word_at(frame, at + sizeof(u16)) % SYS_VLAN_IDS;
}

std::span<u8> sim_frame_untag(std::span<u8> frame)
{
    // The MAC addresses move forward over the tag, so the old start of the frame is no longer
    // valid. The caller must know that there is a tag.
    memmove(frame.data() + SIM_TAG_SIZE, frame.data(), SIM_TAG_AT);
    return frame.subspan(SIM_TAG_SIZE);
}
