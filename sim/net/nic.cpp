// The chip core driver's receive thread and transmit call.
#include <cstring>

#include "sim/net/private.h"
#include "sim/system/ring.h"

// Carries frames between the ports and the CPU through one queue and one thread. Trapped frames,
// and sent ones while cables are plugged, are copied into jobs under sim_lock; the thread then
// hands each job, with the delivery mutex held, to the registered callback or to the cables.
// Transmission also records each accepted frame for sim_nic_sent_read, with or without cables. The
// mutex and the event must exist before the thread starts and outlive it.
os_mutex *sim_nic_delivery_mutex;

namespace {

// A frame that waits for the thread: trapped, or on its way to the cables.
struct job_t {
    bool trapped;
    sim_nic_arrival_t arrival;
    drv_nic_tx_tag_t tag;
    // The full length of the frame, which may exceed the bytes handed to job_queue.
    u32 length;

    // Behind the record, and behind room for a tag.
    std::span<u8> frame() { return {reinterpret_cast<u8 *>(this + 1) + SIM_TAG_SIZE, length}; }
};

constexpr u32 MAX_JOBS = 1024;

sim_ring<job_t *, MAX_JOBS> jobs;
sim_ring<sim_nic_tx_t, 256> sent;
os_event *work;
os_thread *thread;

// Under the delivery mutex.
drv_nic_rx_cb_t hook;
void *hook_cookie;

bool job_queue(const job_t &record, std::span<const u8> frame)
{
    // One allocation holds the record, the room for a tag and the frame, so a single os_free
    // releases it all.
    size_t size = sizeof(job_t) + SIM_TAG_SIZE + record.length;
    os_spin_guard guard(sim_lock);

    void *memory = jobs.size() < MAX_JOBS ? os_alloc(size) : nullptr;
    if (!memory)
        return false;

    // The job is in the ring before it is filled, which works because job_take needs the same
    // lock. The memset also supplies the missing end of a shortened frame: of an injected length
    // of 2000, 1600 bytes are copied and 400 stay zero.
    job_t *job = jobs.push() = static_cast<job_t *>(memset(memory, 0, size));
    *job = record;
    std::ranges::copy(frame, job->frame().begin());
    os_event_signal(work);
    return true;
}

bool job_take(job_t **job)
{
    os_spin_guard guard(sim_lock);
    return jobs.pop(job);
}

void rx_tag_write(drv_nic_pkt_t *packet, const sim_nic_arrival_t &arrival, std::span<const u8> frame)
{
    packet->reason = arrival.reason;
    packet->rx.port = u8(arrival.port);
    packet->rx.aclIndex = arrival.aclIndex;
    packet->rx.forwardVid = arrival.vid;
    if (sim_board.family() == SIM_FAMILY_BRUNA)
        packet->rx.movePort = u8(arrival.movePort);

    // VLAN id 0 still counts as a tag; only a negative result means that there is none.
    if (i32 vid = sim_frame_vid(frame); vid >= 0) {
        packet->rx.outerTag = true;
        packet->rx.tagVid = vid;
        packet->rx.innerTag = sim_frame_vid(frame, 1) >= 0;
    }
}

void receive(job_t &job)
{
    // Without a registered callback no packet is made and the frame is dropped, so the management
    // interface does not see it either.
    drv_nic_pkt_t *packet = hook ? sim_packet_create(job.frame()) : nullptr;
    if (!packet)
        return;

    rx_tag_write(packet, job.arrival, job.frame());
    // After DRV_NIC_RX_OWNED the packet belongs to the callback and must not be touched here.
    // Otherwise it is checked before use, and one that fails the check is neither offered nor
    // freed.
    if (hook(0, packet, hook_cookie) != DRV_NIC_RX_OWNED && sim_packet_check(packet, "return")) {
        sim_svi_offer(packet);
        sim_packet_free(packet);
    }
}

void thread_run(void *)
{
    while (os_event_wait(work)) {
        // Empties the queue at each wake-up, so that jobs which piled up need no wake-up of their
        // own.
        for (job_t *job; job_take(&job); os_free(job)) {
            // Taken anew for each job, so that registering, unregistering or changing cables can
            // get in between two frames.
            sim_nic_delivery_guard guard;

            if (job->trapped)
                receive(*job);
            else
                sim_cables_carry(job->tag, job->frame());
        }
    }
}

void sent_record(const drv_nic_pkt_t *packet, const drv_nic_tx_tag_t &tag)
{
    os_spin_guard guard(sim_lock);
    sim_nic_tx_t &record = sent.push();

    memset(static_cast<void *>(&record), 0, sizeof(record));
    record.ports = sim_tx_ports(tag);
    record.hasTag = packet->hasTxTag;
    record.tag = tag;
    record.length = packet->length;
    // The copy stops at SIM_NIC_FRAME_SIZE, while the recorded length stays that of the whole
    // packet.
    memcpy(record.frame, packet->data, std::min(packet->length, SIM_NIC_FRAME_SIZE));
}

} // namespace

qon_err_t drv_nic_rx_register(u32 unit, u32, drv_nic_rx_cb_t callback, void *cookie, u32)
{
    SIM_SDK_TRY(sim_caller(unit).admit());
    SIM_SDK_CHK(callback == nullptr, QON_ERR_NULL_POINTER);

    sim_nic_delivery_guard guard;
    SIM_SDK_CHK(hook != nullptr, QON_ERR_ENTRY_EXISTS);
    hook = callback;
    hook_cookie = cookie;
    sim_resource_add("receive hook", 1);
    return QON_ERR_OK;
}

qon_err_t drv_nic_rx_unregister(u32 unit, u32, drv_nic_rx_cb_t callback)
{
    SIM_SDK_CHK(unit != 0, QON_ERR_DEV_ID);

    // Waits until a callback in progress has returned; after this function the thread does not
    // call it again.
    sim_nic_delivery_guard guard;
    SIM_SDK_CHK(hook == nullptr || hook != callback, QON_ERR_ENTRY_NOT_FOUND);
    hook = nullptr;
    sim_resource_add("receive hook", -1);
    return QON_ERR_OK;
}

qon_err_t drv_nic_pkt_tx(u32 unit, drv_nic_pkt_t *packet, drv_nic_tx_cb_t callback, void *cookie)
{
    SIM_SDK_TRY(sim_caller(unit).admit());
    SIM_SDK_CHK(packet == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(!sim_packet_check(packet, "transmission") || packet->length < SIM_HEADER_SIZE, QON_ERR_INPUT);

    const drv_nic_tx_tag_t tag = packet->hasTxTag ? packet->tx : drv_nic_tx_tag_t{};
    // Refuses a port mask that names anything but front ports. Other kinds of forwarding give an
    // empty mask and pass.
    SIM_SDK_CHK((sim_tx_ports(tag) - sim_board.frontPorts).any(), QON_ERR_PORT_ID);

    sent_record(packet, tag);
    // The job gets its own copy, since the packet may be gone as soon as the code below has run. A
    // full queue loses the frame on the cables but does not fail the call.
    if (sim_cables_plugged())
        job_queue({.tag = tag, .length = packet->length}, {packet->data, packet->length});

    // With a callback the packet passes to it, before this call returns; without one it is freed
    // here. On the error returns above, the caller still has it.
    if (callback)
        callback(unit, packet, cookie);
    else
        sim_packet_free(packet);
    return QON_ERR_OK;
}

bool sim_nic_trap(const sim_nic_arrival_t &arrival, std::span<const u8> frame, u32 length)
{
    return length <= SIM_NIC_PACKET_MAX && job_queue({.trapped = true, .arrival = arrival, .length = length}, frame);
}

bool sim_nic_inject(const sim_nic_rx_t *rx)
{
    return sim_nic_trap(rx->arrival, {rx->frame, std::min(rx->length, SIM_NIC_FRAME_SIZE)}, rx->length);
}

bool sim_nic_sent_read(sim_nic_tx_t *tx)
{
    os_spin_guard guard(sim_lock);
    return sent.pop(tx);
}

bool sim_nic_start()
{
    sim_nic_delivery_mutex = os_mutex_create("sim_nic_delivery");
    work = os_event_create();
    return sim_nic_delivery_mutex && work && (thread = os_thread_create("sim nic", thread_run, nullptr));
}

void sim_nic_stop()
{
    // A running thread implies that the delivery mutex exists, which unplugging the cables needs.
    // Jobs can be freed and the event destroyed only after the thread has stopped.
    if (thread) {
        sim_nic_cables_set(SYS_DISABLED);
        os_thread_stop(thread);
    }
    for (job_t *job; job_take(&job);)
        os_free(job);
    if (work)
        os_event_destroy(work);
    if (sim_nic_delivery_mutex)
        os_mutex_destroy(sim_nic_delivery_mutex);
}
