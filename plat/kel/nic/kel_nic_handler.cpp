// The handlers of trapped packets: their list, their matching, and each one's queue and thread.
#include "plat/common/sys_thread.h"
#include "plat/kel/nic/kel_nic_private.h"

namespace {

constexpr u32 RING_SIZE = 160;
constexpr u32 IDLE_MS = 10;

struct kel_nic_entry_t {
    kel_nic_handler_t handler; // with its addresses masked
    // The hook fills and the thread empties the slots without a common lock; a null slot is free.
    drv_nic_pkt_t *ring[RING_SIZE];
    u16 writeIndex;
    u16 readIndex;
    osapi_thread_t thread;
    kel_nic_entry_t *next;
};

// What handlers match on. A field that lies beyond the frame is absent, and equals nothing.
struct kel_nic_fields_t {
    std::optional<sys_mac_t> dmac;
    std::optional<sys_mac_t> smac;
    std::optional<u16> etherType;
    std::optional<u8> ipProtocol;
    std::optional<u16> l4SrcPort;
    std::optional<u16> l4DstPort;
};

struct kel_snap_header_t {
    u8 llc[3];
    u8 oui[3];
    be16 type;
};

// Held for the whole walk of a packet, so an entry that has been unlinked is out of the hook's reach.
constinit sys_mutex g_nicHandlerSem{SYS_COMP_NIC, "g_nicHandlerSem"};
kel_nic_entry_t *entries; // in ascending priority

// ---- Matching

std::optional<u16> _kel_nic_word_ret(const drv_nic_pkt_t *packet, u32 offset)
{
    return kel_nic_pktField_ret<be16>(packet, offset);
}

// An 802.3 frame is known by the type in its SNAP header, or else by its two service access points.
std::optional<u16> _kel_nic_etherType_ret(const drv_nic_pkt_t *packet, u32 offset)
{
    constexpr u8 SNAP_LLC[] = {0xAA, 0xAA, 0x03};

    std::optional<u16> type = _kel_nic_word_ret(packet, offset);
    if (!type || *type >= KEL_ETHER_TYPE_MIN)
        return type;

    offset += sizeof(be16);
    if (packet->length >= offset + sizeof(SNAP_LLC) && memcmp(packet->data + offset, SNAP_LLC, sizeof(SNAP_LLC)) == 0)
        offset += offsetof(kel_snap_header_t, type);
    return _kel_nic_word_ret(packet, offset);
}

kel_nic_fields_t _kel_nic_fields_ret(const drv_nic_pkt_t *packet)
{
    u32 tags = (packet->rx.outerTag + packet->rx.innerTag) * sizeof(kel_vlan_tag_t);

    return {
        .dmac = kel_nic_pktField_ret<sys_mac_t>(packet, offsetof(kel_ether_header_t, dmac)),
        .smac = kel_nic_pktField_ret<sys_mac_t>(packet, offsetof(kel_ether_header_t, smac)),
        .etherType = _kel_nic_etherType_ret(packet, tags + offsetof(kel_ether_header_t, type)),
        .ipProtocol = kel_nic_pktField_ret<u8>(packet, tags + offsetof(kel_ipv4_frame_t, protocol)),
        .l4SrcPort = _kel_nic_word_ret(packet, tags + offsetof(kel_ipv4_frame_t, l4SrcPort)),
        .l4DstPort = _kel_nic_word_ret(packet, tags + offsetof(kel_ipv4_frame_t, l4DstPort)),
    };
}

sys_mac_t _kel_nic_masked_ret(sys_mac_t mac, const sys_mac_t &mask)
{
    for (u32 i = 0; i < SYS_MAC_LEN; i++)
        mac.octet[i] &= mask.octet[i];
    return mac;
}

bool _kel_nic_handler_matches(const kel_nic_handler_t &handler, const kel_nic_fields_t &frame)
{
    auto number = [](auto wanted, const auto &found) { return wanted == 0 || found == wanted; };
    auto address = [](const sys_mac_t &wanted, const sys_mac_t &mask, const std::optional<sys_mac_t> &found) {
        return mask.is_zero() || (found && _kel_nic_masked_ret(*found, mask) == wanted);
    };

    return handler.matchAny ||
           (number(handler.etherType, frame.etherType) && number(handler.ipProtocol, frame.ipProtocol) &&
            number(handler.l4DstPort, frame.l4DstPort) && number(handler.l4SrcPort, frame.l4SrcPort) &&
            address(handler.dmac, handler.dmacMask, frame.dmac) && address(handler.smac, handler.smacMask, frame.smac));
}

// ---- The queue

bool _kel_nic_ring_full(const kel_nic_entry_t &entry)
{
    return sys_read_published(entry.ring[entry.writeIndex]) != nullptr;
}

// The ring must have room.
void _kel_nic_ring_put(kel_nic_entry_t &entry, drv_nic_pkt_t *packet)
{
    if (entry.handler.flags & KEL_NIC_FLAG_TRUNK_PORT)
        packet->rx.port = u8(sys_trunk_portTrunkInfo_ret(packet->rx.port, SYS_TRUNK_INFO_LPORT));

    sys_publish(entry.ring[entry.writeIndex], packet);
    entry.writeIndex = (entry.writeIndex + 1) % RING_SIZE;
}

void _kel_nic_ring_copy(kel_nic_entry_t &entry, const drv_nic_pkt_t *packet)
{
    kel_nic_pkt_guard copy;

    if (_kel_nic_ring_full(entry))
        return;
    if (copy.alloc(packet->length) != SYS_ERR_OK) {
        KEL_NIC_ERROR("alloc packet failed to copy!");
        return;
    }

    kel_nic_pkt_append(copy.get(), packet->data, packet->length);
    copy->reason = packet->reason;
    copy->rx = packet->rx;
    _kel_nic_ring_put(entry, copy.release());
}

// Hands the oldest packet to the handler; false when there is none.
bool _kel_nic_ring_deliver(kel_nic_entry_t &entry)
{
    const kel_nic_handler_t &handler = entry.handler;
    drv_nic_pkt_t *packet = sys_read_published(entry.ring[entry.readIndex]);

    if (!packet)
        return false;

    if (!kel_nic_linkUp_ret(packet->rx.port)) {
        KEL_NIC_TRACE("[%s] dequeue drop packet due to lp %s link down\n", handler.name,
                      sys_port_lPortStr_ret(packet->rx.port));
        kel_nic_pkt_free(packet);
    } else if (handler.receive) {
        handler.receive(packet, handler.cookie);
    } else {
        kel_nic_pkt_free(packet);
    }

    sys_publish(entry.ring[entry.readIndex], nullptr);
    entry.readIndex = (entry.readIndex + 1) % RING_SIZE;
    return true;
}

// Also sleeps after a ring's worth of packets, so that a flood leaves some of the CPU to others.
void _l2g_dequeue_thread(void *input)
{
    auto &entry = *static_cast<kel_nic_entry_t *>(input);

    for (u32 burst = 0; !osapi_thread_should_stop();) {
        if (!_kel_nic_ring_deliver(entry) || ++burst > RING_SIZE) {
            sys_sleep_ms(IDLE_MS);
            burst = 0;
        }
    }
    osapi_thread_exit_track(SYS_COMP_NIC, 0, __FILE_NAME__, __LINE__);
}

// ---- The list

u32 _kel_nic_threadPriority_ret(u32 priority)
{
    constexpr struct {
        u8 first, last, thread;
    } bands[] = {{0, 10, 50}, {12, 16, 100}, {18, 19, 200}};
    constexpr u32 OTHERWISE = 255;

    for (auto [first, last, thread] : bands)
        if (priority >= first && priority <= last)
            return thread;
    return OTHERWISE;
}

kel_nic_handler_t _kel_nic_terminated_ret(kel_nic_handler_t handler)
{
    handler.name[sizeof(handler.name) - 1] = '\0';
    return handler;
}

void _kel_nic_entry_link(kel_nic_entry_t *entry)
{
    kel_nic_entry_t **link = &entries;

    while (*link && (*link)->handler.priority <= entry->handler.priority)
        link = &(*link)->next;
    entry->next = *link;
    *link = entry;

    for (entry = entries; entry; entry = entry->next)
        KEL_NIC_TRACE("%p name %s pri %u", entry, entry->handler.name, entry->handler.priority);
}

// Takes the first entry with that record out of the list; without a record, the first of all.
sys_err_t _kel_nic_entry_unlink(const kel_nic_handler_t *handler, kel_nic_entry_t **entry)
{
    SYS_LOCK(g_nicHandlerSem);

    for (kel_nic_entry_t **link = &entries; *link; link = &(*link)->next) {
        if (!handler || (*link)->handler == _kel_nic_terminated_ret(*handler)) {
            *entry = *link;
            *link = (*link)->next;
            return SYS_ERR_OK;
        }
    }
    return SYS_ERR_ENTRY_NOT_FOUND;
}

// The thread is joined without the lock: the hook must not wait for a slow receive function.
sys_err_t _kel_nic_entry_remove(const kel_nic_handler_t *handler)
{
    kel_nic_entry_t *entry;

    if (sys_err_t err = _kel_nic_entry_unlink(handler, &entry))
        return err;

    osapi_thread_destroy_track(SYS_COMP_NIC, entry->thread, __FILE_NAME__, __LINE__);
    for (drv_nic_pkt_t *packet : entry->ring)
        if (packet)
            kel_nic_pkt_free(packet);
    sys_free(SYS_COMP_NIC, entry);
    return SYS_ERR_OK;
}

void _kel_nic_handlers_stop()
{
    while (_kel_nic_entry_remove(nullptr) == SYS_ERR_OK) {
    }
}

} // namespace

sys_err_t kel_nic_handlers_init()
{
    SYS_ERR_CHK(g_nicHandlerSem.create());
    sys_at_stop<_kel_nic_handlers_stop>();
    return SYS_ERR_OK;
}

bool kel_nic_handlers_offer(drv_nic_pkt_t *packet, void *cookie)
{
    const kel_nic_fields_t fields = _kel_nic_fields_ret(packet);
    sys_mutex_guard guard(g_nicHandlerSem);

    // A packet that the handlers could not judge must not get past them.
    if (!guard) {
        kel_nic_pkt_free(packet);
        return true;
    }

    for (kel_nic_entry_t *entry = entries; entry; entry = entry->next) {
        const kel_nic_handler_t &handler = entry->handler;
        if (!_kel_nic_handler_matches(handler, fields))
            continue;

        kel_nic_action_t action = handler.classify ? handler.classify(packet, cookie) : handler.action;
        if (action == KEL_NIC_ACTION_COPY) {
            _kel_nic_ring_copy(*entry, packet);
        } else if (action == KEL_NIC_ACTION_TAKE && !_kel_nic_ring_full(*entry)) {
            _kel_nic_ring_put(*entry, packet);
            return true;
        } else if (action == KEL_NIC_ACTION_TAKE || action == KEL_NIC_ACTION_DROP) {
            kel_nic_pkt_free(packet);
            return true;
        }
    }
    return false;
}

sys_err_t kel_nic_handler_register(const kel_nic_handler_t *handler)
{
    SYS_NULL_CHK(handler);
    SYS_ERR_CHK(kel_nic_handlers_init());

    sys_buffer<kel_nic_entry_t> entry(SYS_COMP_NIC);
    if (!entry) {
        KEL_NIC_ERROR("debug(Out of memory)");
        return SYS_ERR_NO_MEMORY;
    }

    kel_nic_handler_t &own = entry->handler = _kel_nic_terminated_ret(*handler);
    own.dmac = _kel_nic_masked_ret(own.dmac, own.dmacMask);
    own.smac = _kel_nic_masked_ret(own.smac, own.smacMask);

    SYS_LOCK(g_nicHandlerSem);
    entry->thread =
        osapi_thread_create_track(SYS_COMP_NIC, own.name, OSAPI_STACK_SIZE, _kel_nic_threadPriority_ret(own.priority),
                                  _l2g_dequeue_thread, entry.get(), __FILE_NAME__, __LINE__);
    if (!entry->thread) {
        KEL_NIC_ERROR("%s create failed", own.name);
        return SYS_ERR_FAILED;
    }

    _kel_nic_entry_link(entry.release());
    return SYS_ERR_OK;
}

sys_err_t kel_nic_handler_unregister(const kel_nic_handler_t *handler)
{
    SYS_NULL_CHK(handler);

    return _kel_nic_entry_remove(handler);
}
