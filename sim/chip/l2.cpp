// The table, and what fills and empties it.
#include "sim/chip/l2.h"

#include <cstring>
#include <span>

#include "sim/chip/trunk.h"

namespace {

constexpr u32 VIDS = 4096;
constexpr u8 FRESH_AGE = 7;
constexpr u32 NO_TRUNK = SYS_MAX_TRUNKS;

struct slot_t {
    u16 vid;
    sys_mac_t mac;
    bool used;
    u8 port; // of a trunk's address: a member
    u8 trunkId;
    u8 flags;
    u8 age;

    bool learned() const { return used && !(flags & QON_L2_FLAG_STATIC); }
    bool flagged_trunk() const { return flags & QON_L2_FLAG_TRUNK; }
};

// All under sim_lock.
slot_t table[SIM_L2_ENTRIES];
// Counts of learned slots by port, and their sum. put and erase keep both in step with the table,
// so a slot in use must not have its port or flags changed in place. An address learned on a trunk
// counts for the member port it came in on.
u32 learned_on[SYS_MAX_CHIP_PORTS];
u32 learned_total;

u32 trunk_of_port(u32 port)
{
    u32 trunk = 0;

    while (trunk != NO_TRUNK && !sim_trunk.members.at(trunk).test(port))
        trunk++;
    return trunk;
}

// A jut slot records its trunk. On the other chips the trunk follows from the port's present
// membership, so a port that joins a trunk takes its addresses along.
u32 trunk_of(const slot_t &slot)
{
    if (sim_board.is_jut())
        return slot.flagged_trunk() ? slot.trunkId : NO_TRUNK;
    return trunk_of_port(slot.port);
}

std::span<slot_t> bucket_of(u32 vid, const sys_mac_t &mac)
{
    // The address goes in as three 16-bit pairs, the last one added without a further
    // multiplication, so addresses that count up in their last two bytes fall in successive
    // buckets. Wrapping at 32 bits does no harm to this, as 2048 divides 2^32.
    u32 hash = vid;

    for (u32 i = 0; i < SYS_MAC_LEN; i += 2)
        hash = hash * 31 + (mac.octet[i] << 8 | mac.octet[i + 1]);
    // A hash of 2051 gives bucket 3, which is slots 24 to 31.
    return {&table[hash % SIM_L2_BUCKETS * SIM_L2_BUCKET_SLOTS], SIM_L2_BUCKET_SLOTS};
}

slot_t *find(u32 vid, const sys_mac_t &mac)
{
    for (slot_t &slot : bucket_of(vid, mac))
        if (slot.used && slot.vid == vid && slot.mac == mac)
            return &slot;
    return nullptr;
}

void erase(slot_t &slot)
{
    // The counters go by the slot's old port and flags, so they are settled before it is blanked.
    // A free slot is not learned and changes no count.
    if (slot.learned()) {
        learned_on[slot.port]--;
        learned_total--;
    }
    slot = {};
}

// False when the bucket is full.
bool put(const slot_t &entry)
{
    // Taking the old entry out first leaves its place free in the same bucket, so a replacement
    // always finds room. The entry passed in must not itself lie in the table, or this would blank
    // it.
    if (slot_t *old = find(entry.vid, entry.mac))
        erase(*old);

    for (slot_t &slot : bucket_of(entry.vid, entry.mac)) {
        if (!slot.used) {
            slot = entry;
            learned_on[slot.port] += slot.learned();
            learned_total += slot.learned();
            return true;
        }
    }
    return false;
}

qon_l2_ucastAddr_t read(const slot_t &slot)
{
    return {.vid = slot.vid,
            .mac = slot.mac,
            .port = slot.flagged_trunk() ? 0u : slot.port,
            .trunkId = slot.trunkId,
            .flags = slot.flags,
            .age = slot.age,
            .index = u32(&slot - table)};
}

qon_err_t key_check(u32 vid, const sys_mac_t &mac)
{
    SIM_SDK_CHK(vid >= VIDS, QON_ERR_VLAN_VID);
    SIM_SDK_CHK(mac.is_multicast(), QON_ERR_MAC);
    return QON_ERR_OK;
}

void notify(drv_l2ntfy_type_t type, const slot_t &slot, drv_l2ntfy_event_t event = DRV_L2NTFY_EVENT_LEARNING)
{
    sim_l2ntfy_post(event, {.type = type,
                            .vid = slot.vid,
                            .mac = slot.mac,
                            .port = slot.flagged_trunk() ? slot.trunkId : slot.port,
                            .isTrunk = slot.flagged_trunk()});
}

// A flush by VLAN or by trunk takes learned addresses only. One by port passes over those flagged
// as a trunk's, and takes static ones too if the port is the CPU's.
bool flush_matches(const qon_l2_flushCfg_t &cfg, const slot_t &slot)
{
    if (cfg.byVid)
        return slot.learned() && slot.vid == cfg.vid;
    if (!cfg.isPort)
        return slot.learned() && trunk_of(slot) == cfg.portOrTrunk;
    return slot.used && !slot.flagged_trunk() && slot.port == cfg.portOrTrunk &&
           (slot.learned() || slot.port == sim_board.device.cpuPort);
}

// ---- Learning

struct verdict_t {
    u32 action = QON_L2_ACTION_FORWARD;
    u32 reason = 0;
    u32 movePort = 0;

    bool forwards() const { return action == QON_L2_ACTION_FORWARD || action == QON_L2_ACTION_COPY; }
};

// The action is that of the port where the address is known, not of the one where the frame came
// in. For a static address jut has one action for the whole chip.
verdict_t move_verdict(const slot_t &known)
{
    if (known.learned())
        return {sim_l2.moveAction.at(known.port), DRV_NIC_REASON_PORT_MOVE, known.port};
    return {sim_board.is_jut() ? sim_l2.jutStaticMoveAction.at() : sim_l2.hovStaticMoveAction.at(known.port),
            DRV_NIC_REASON_PORT_MOVE | DRV_NIC_REASON_STATIC_MOVE, known.port};
}

verdict_t source_seen(u32 port, u32 vid, const sys_mac_t &mac)
{
    os_spin_guard guard(sim_lock);

    if (sim_front_port_key::check(port) || key_check(vid, mac))
        return {QON_L2_ACTION_DROP};

    const u32 trunk = trunk_of_port(port);
    const slot_t *known = find(vid, mac);
    verdict_t verdict;

    if (known) {
        // Tested before the place is compared, so that a blocked source is dropped even on its own
        // port.
        if (known->flags & QON_L2_FLAG_SA_BLOCK)
            return {QON_L2_ACTION_DROP};
        // Two members of one trunk are the same place. Outside trunks both sides are NO_TRUNK,
        // which proves nothing, so there the ports must match. A hit changes nothing, not even the
        // age.
        if (trunk_of(*known) == trunk && (trunk != NO_TRUNK || known->port == port))
            return verdict;

        verdict = move_verdict(*known);
        // A static address never moves here, whatever its action. A learned one stays put if the
        // frame is trapped or dropped.
        if (!known->learned() || !verdict.forwards())
            return verdict;
    }
    // A move must fit the new port's limit as well; if it does not, the address stays where it
    // was. With a limit of 2, the third address is refused.
    if (learned_on[port] >= sim_l2.limit.at(port))
        return {sim_l2.exceedAction.at(port), DRV_NIC_REASON_LEARN_LIMIT};

    slot_t entry{.vid = u16(vid), .mac = mac, .used = true, .port = u8(port), .age = FRESH_AGE};
    if (sim_board.is_jut() && trunk != NO_TRUNK) {
        entry.flags = QON_L2_FLAG_TRUNK;
        entry.trunkId = u8(trunk);
    }
    // For a move, put has emptied the slot that known points at and may have refilled it, so known
    // is only tested for null from here on.
    notify(!put(entry) ? DRV_L2NTFY_HASH_FULL : known ? DRV_L2NTFY_PORT_MOVE : DRV_L2NTFY_NEW_LEARN, entry);
    return verdict;
}

} // namespace

qon_err_t qon_l2_addr_add(u32 unit, const qon_l2_ucastAddr_t *entry)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(entry == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_TRY(key_check(entry->vid, entry->mac));

    slot_t slot{u16(entry->vid), entry->mac, true, u8(entry->port), 0, u8(entry->flags), u8(entry->age)};
    if (slot.flagged_trunk()) {
        SIM_SDK_TRY(sim_trunk_key::check(entry->trunkId));

        const sys_physic_portmask_t &members = sim_trunk.members.at(entry->trunkId);
        // The lowest member stands for the trunk: with ports 3 and 5 it is 3. Chips other than jut
        // keep nothing else of the trunk, as the flag is cleared below.
        slot.port = members.any() ? u8(members.lowest()) : 0;
        if (sim_board.is_jut())
            slot.trunkId = u8(entry->trunkId);
        else
            slot.flags &= ~QON_L2_FLAG_TRUNK;
    } else {
        SIM_SDK_TRY(sim_port_key::check(entry->port));
    }
    return put(slot) ? QON_ERR_OK : QON_ERR_L2_FULL;
}

qon_err_t qon_l2_addr_del(u32 unit, u32 vid, const sys_mac_t *mac)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(mac == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_TRY(key_check(vid, *mac));

    slot_t *slot = find(vid, *mac);
    if (!slot)
        return QON_ERR_L2_NOT_FOUND;
    erase(*slot);
    return QON_ERR_OK;
}

qon_err_t qon_l2_addr_get(u32 unit, qon_l2_ucastAddr_t *entry)
{
    // sim_l2_peek takes sim_lock itself, so this call is only admitted and does not enter with the
    // lock held.
    SIM_SDK_TRY(sim_caller(unit).admit());
    SIM_SDK_CHK(entry == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_TRY(key_check(entry->vid, entry->mac));

    return sim_l2_peek(entry) ? QON_ERR_OK : QON_ERR_L2_NOT_FOUND;
}

qon_err_t qon_l2_nextValidAddr_get(u32 unit, i32 *index, u32 includeStatic, qon_l2_ucastAddr_t *entry)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(index == nullptr || entry == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(*index < QON_L2_SCAN_START, QON_ERR_ENTRY_INDEX);

    // The scan starts after the given index, so 7 resumes at slot 8. At the end of the table index
    // and entry are left as they were.
    for (u32 next = u32(*index) + 1; next < SIM_L2_ENTRIES; next++) {
        if (includeStatic ? table[next].used : table[next].learned()) {
            *index = i32(next);
            *entry = read(table[next]);
            return QON_ERR_OK;
        }
    }
    return sim_board.is_jut() ? QON_ERR_ENTRY_NOT_FOUND : QON_ERR_L2_NOT_FOUND;
}

qon_err_t qon_l2_addr_delAll(u32 unit, u32 includeStatic)
{
    SIM_SDK_ENTER(unit);

    for (slot_t &slot : table)
        if (includeStatic || slot.learned())
            erase(slot);
    return QON_ERR_OK;
}

qon_err_t qon_l2_ucastAddr_flush(u32 unit, const qon_l2_flushCfg_t *cfg)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(cfg == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(cfg->action != (sim_board.is_jut() ? QON_L2_FLUSH_JUT_DYNAMIC : QON_L2_FLUSH_HOV), QON_ERR_INPUT);
    if (cfg->byVid)
        SIM_SDK_CHK(cfg->vid >= VIDS, QON_ERR_VLAN_VID);
    else
        SIM_SDK_TRY(cfg->isPort ? sim_port_key::check(cfg->portOrTrunk) : sim_trunk_key::check(cfg->portOrTrunk));

    // Every VLAN change flushes its port; the chip does that in no time, and mostly there is nothing to find.
    const bool byPort = !cfg->byVid && cfg->isPort;
    // A reference, so that it counts down as erase works and ends the loop once no learned address
    // is left. Static addresses are not counted, which is why the CPU port needs the full scan.
    const u32 &candidates = byPort ? learned_on[cfg->portOrTrunk] : learned_total;
    const bool cpu = byPort && cfg->portOrTrunk == sim_board.device.cpuPort;

    for (u32 index = 0; index < SIM_L2_ENTRIES && (cpu || candidates > 0); index++)
        if (flush_matches(*cfg, table[index]))
            erase(table[index]);
    return QON_ERR_OK;
}

qon_err_t qon_l2_macLearningCnt_get(u32 unit, u32 scope, qon_l2_value_t *count)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(count == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(scope > QON_L2_SCOPE_PORT, QON_ERR_INPUT);

    if (scope == QON_L2_SCOPE_SYSTEM) {
        count->ofSystem = learned_total;
    } else {
        SIM_SDK_TRY(sim_port_key::check(count->ofPort.port));
        count->ofPort.value = learned_on[count->ofPort.port];
    }
    return QON_ERR_OK;
}

u32 sim_l2_learn(u32 port, u32 vid, const sys_mac_t *mac)
{
    return source_seen(port, vid, *mac).action;
}

u32 sim_l2_receive(const sim_nic_rx_t *rx)
{
    const u32 port = rx->arrival.port, vid = rx->arrival.vid;
    sys_mac_t source;

    memcpy(&source, rx->frame + SYS_MAC_LEN, sizeof(source));
    const auto [action, reason, movePort] = source_seen(port, vid, source);

    if (action == QON_L2_ACTION_TRAP || action == QON_L2_ACTION_COPY)
        sim_nic_trap({.port = port, .reason = reason, .movePort = movePort, .vid = vid},
                     {rx->frame, std::min(rx->length, SIM_NIC_FRAME_SIZE)}, rx->length);
    return action;
}

bool sim_l2_age_out(u32 vid, const sys_mac_t *mac)
{
    os_spin_guard guard(sim_lock);
    slot_t *slot = find(vid, *mac);

    if (!slot || !slot->learned())
        return false;
    // Comes before the erase, which blanks the slot that the notice is made from.
    notify(DRV_L2NTFY_GONE, *slot);
    erase(*slot);
    return true;
}

bool sim_l2_peek(qon_l2_ucastAddr_t *entry)
{
    os_spin_guard guard(sim_lock);
    const slot_t *slot = find(entry->vid, entry->mac);

    if (slot)
        *entry = read(*slot);
    return slot != nullptr;
}

void sim_l2_link_lost(u32 port)
{
    os_spin_guard guard(sim_lock);

    // The count drops with each erase, so the scan stops after the port's last learned address,
    // and does not start if there is none or the setting is off. A trunk's address goes too if
    // this port is the member kept in its slot.
    for (u32 index = 0; index < SIM_L2_ENTRIES && sim_l2.linkDownFlush.at() && learned_on[port] > 0; index++) {
        if (slot_t &slot = table[index]; slot.learned() && slot.port == port) {
            notify(DRV_L2NTFY_GONE, slot, DRV_L2NTFY_EVENT_LINK_DOWN_FLUSH);
            erase(slot);
        }
    }
}
