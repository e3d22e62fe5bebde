// VLAN ingress rate limits. Each is one metered ACL entry, and the ACL engine is the only list of them; of a trunk's
// only the VLANs are kept, so that its entries follow the members.
#include <algorithm>
#include <iterator>

#include <tov/vlanmask.h>

#include "os/console.h"
#include "plat/common/sys_notifier.h"
#include "plat/kel/acl/kel_acl.h"
#include "plat/kel/rate/kel_rate_private.h"
#include "plat/kel/trunk/kel_trunk.h"
#include "plat/kel/vlan/kel_vlan.h"

namespace {

constexpr u32 HOV_MAX_UNITS = 0xFFFF;
constexpr u32 JUT_MAX_DEFAULT_BURST = 0x1FFFF;

struct limit_key_t {
    u32 vid;
    u32 lport; // or KEL_RATE_ALL_PORTS
};

// On vardo, entries ahead of the limits let control frames pass unmetered.
struct bypass_t {
    sys_mac_t dmac;
    u16 ethertype = 0; // 0 for any
};

constexpr u16 ETHERTYPE_SWITCH_CONTROL = 0x8899;
constexpr sys_mac_t WHOLE_MAC = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

constexpr bypass_t bypasses[] = {
    {{{0x01, 0x80, 0xC2, 0x00, 0x00, 0x00}}}, // spanning tree
    {{{0x01, 0x80, 0xC2, 0x00, 0x00, 0x02}}}, // LACP
    {{{0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E}}}, // LLDP
    {{{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}, ETHERTYPE_SWITCH_CONTROL},
    {{{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}, ETHERTYPE_SWITCH_CONTROL},
};

constinit sys_mutex g_rate_vlanLock{SYS_COMP_RATE, "g_rate_vlanLock"};
u32 bypass_users; // the limits that exist; vardo only

// The VLANs in which each port and each trunk has a limit of its own. The chip has a trunk's members in place of the
// trunk, so a trunk's entries are written again when the members change; a member is limited as its trunk is, so its
// own entries wait, disabled, until it leaves. Written under g_vlan_lock.
sys_vlanmask_t g_rate_portVlans[SYS_MAX_LOGIC_PORTS];

// Their keys have VLAN ids that no limit can have.
kel_acl_entryKey_t _kel_rate_bypassKey_ret(u32 index)
{
    return kel_acl_entryKey_t::of(limit_key_t{SYS_VLAN_IDS + index, KEL_RATE_ALL_PORTS});
}

sys_err_t _kel_rate_bypass_add(u32 index)
{
    static constexpr kel_acl_entryAction_t permit{.actionMask = KEL_ACL_ACTION_PERMIT};
    const bypass_t &bypass = bypasses[index];
    kel_acl_entryKey_t key = _kel_rate_bypassKey_ret(index);
    kel_acl_entryField_t fields{.dmac = bypass.dmac, .dmacMask = WHOLE_MAC, .ethertype = bypass.ethertype};

    fields.select(KEL_ACL_FIELD_DMAC);
    if (bypass.ethertype)
        fields.select(KEL_ACL_FIELD_ETHERTYPE);
    return kel_acl_entry_add(KEL_ACL_PROTO_RATE_VLAN, &key, &permit, &fields, SYS_ENABLED);
}

sys_err_t _kel_rate_igrVlanCtrlByPassPDU_set(bool enable)
{
    for (u32 index = 0; index < std::size(bypasses); index++) {
        kel_acl_entryKey_t key = _kel_rate_bypassKey_ret(index);

        SYS_ERR_CHK(enable ? _kel_rate_bypass_add(index) : kel_acl_entry_del(KEL_ACL_PROTO_RATE_VLAN, &key));
    }
    return SYS_ERR_OK;
}

kel_acl_entryAction_t _kel_rate_limitAction_ret(u32 units, u32 burst)
{
    if (!kel_chip_is_jut())
        return {.rateIdx = KEL_ACL_RATE_NEW, .rate = u16(units), .actionMask = KEL_ACL_ACTION_RATE_LIMIT};

    if (burst == 0)
        burst = std::min(units, JUT_MAX_DEFAULT_BURST);
    return {.rateIdx = KEL_ACL_RATE_NEW,
            .meter = {.type = QON_METER_TYPE_DLB,
                      .lb0Rate = units,
                      .lb1Rate = units,
                      .lb0Burst = burst,
                      .lb1Burst = burst,
                      .mode = QON_METER_MODE_BYTE},
            .actionMask = KEL_ACL_ACTION_RATE_LIMIT | KEL_ACL_ACTION_LOG_COUNTER};
}

// A trunk's limit matches every member that the trunk has now; a port's, the port.
kel_acl_entryField_t _kel_rate_limitMatch_ret(const limit_key_t &limit)
{
    kel_acl_entryField_t fields{.vid = u16(limit.vid)};

    fields.select(KEL_ACL_FIELD_VID);
    if (sys_port_isTrunk_ret(limit.lport)) {
        fields.select(KEL_ACL_FIELD_SPM);
        fields.spm = sys_logic_portmask_t::of(limit.lport);
    } else if (limit.lport != KEL_RATE_ALL_PORTS) {
        fields.select(KEL_ACL_FIELD_SPN);
        fields.spn = limit.lport;
    }
    return fields;
}

// A port's own limit meters the port while it is in no trunk.
u32 _kel_rate_limitEnable_ret(const limit_key_t &limit)
{
    return limit.lport != KEL_RATE_ALL_PORTS && sys_port_isTrunkMember_ret(limit.lport) ? SYS_DISABLED : SYS_ENABLED;
}

// Adds or changes a limit; without an action, deletes it. Called under g_vlan_lock.
sys_err_t _kel_rate_limit_set(const limit_key_t &limit, const kel_acl_entryAction_t *action)
{
    const kel_acl_entryKey_t key = kel_acl_entryKey_t::of(limit);
    const kel_acl_entryField_t fields = _kel_rate_limitMatch_ret(limit);
    const u32 enable = _kel_rate_limitEnable_ret(limit);
    kel_acl_entry_t stored;
    sys_err_t err = SYS_ERR_OK;

    // hov rewrites an entry without disabling it, and a member's entry that its join could not disable is enabled.
    if (action && enable == SYS_DISABLED && kel_acl_entry_get(KEL_ACL_PROTO_RATE_VLAN, &key, &stored) == SYS_ERR_OK)
        err = kel_acl_entryEnable_set(KEL_ACL_PROTO_RATE_VLAN, &key, SYS_DISABLED);
    if (err == SYS_ERR_OK)
        err = action ? kel_acl_entry_add(KEL_ACL_PROTO_RATE_VLAN, &key, action, &fields, enable)
                     : kel_acl_entry_del(KEL_ACL_PROTO_RATE_VLAN, &key);

    // Whatever the result: a refused rewrite leaves the entry in the chip, and a refused delete keeps it there.
    if (limit.lport != KEL_RATE_ALL_PORTS)
        g_rate_portVlans[limit.lport].set(limit.vid,
                                          kel_acl_entry_get(KEL_ACL_PROTO_RATE_VLAN, &key, &stored) == SYS_ERR_OK);
    return err;
}

// Called under g_vlan_lock, once the trunk's members and the ports' roles have changed. Every entry is written,
// whatever fails before.
sys_err_t _kel_rate_trunkEvent_handler(u32, void *data)
{
    SYS_NULL_CHK(data);
    const auto &change = *static_cast<const kel_trunk_event_t *>(data);
    SYS_PARAM_CHK(change.trunkId >= sys_trunk_num_ret(), SYS_ERR_TRUNK_ID);
    const u32 trunkPort = sys_trunk_lport_ret(change.trunkId);
    const sys_logic_portmask_t ports = sys_logic_portmask_t::of(trunkPort);
    SYS_LOCK(g_vlan_lock);
    sys_err_t first = SYS_ERR_OK;

    for (u32 vid : g_rate_portVlans[trunkPort]) {
        const auto key = kel_acl_entryKey_t::of(limit_key_t{vid, trunkPort});

        sys_firstErr_keep(first, SYS_ERR_NORET(kel_acl_entrySpm_set(KEL_ACL_PROTO_RATE_VLAN, &key, &ports)));
    }
    // The ports that joined put their own limits aside, and those that left take them up again.
    for (u32 lport : front_ports(change.portmask)) {
        for (u32 vid : g_rate_portVlans[lport]) {
            const limit_key_t limit{vid, lport};
            const auto key = kel_acl_entryKey_t::of(limit);

            sys_firstErr_keep(first, SYS_ERR_NORET(kel_acl_entryEnable_set(KEL_ACL_PROTO_RATE_VLAN, &key,
                                                                           _kel_rate_limitEnable_ret(limit))));
        }
    }
    return first;
}

// The same, keeping the bypass entries for exactly as long as there is a limit.
sys_err_t _kel_rate_vardo_limit_set(const limit_key_t &limit, const kel_acl_entryAction_t *action)
{
    kel_acl_entryKey_t key = kel_acl_entryKey_t::of(limit);
    kel_acl_entry_t entry;

    SYS_LOCK(g_rate_vlanLock);
    sys_err_t found = kel_acl_entry_get(KEL_ACL_PROTO_RATE_VLAN, &key, &entry);
    if (found != SYS_ERR_OK && found != SYS_ERR_ENTRY_NOT_FOUND)
        return found;

    sys_scope_exit dropUnusedBypass([] {
        if (bypass_users == 0)
            _kel_rate_igrVlanCtrlByPassPDU_set(false);
    });

    // The bypass goes in first, as entries are looked up in the order in which they took their slots.
    if (action && bypass_users == 0)
        SYS_ERR_CHK(_kel_rate_igrVlanCtrlByPassPDU_set(true));
    if (sys_err_t err = _kel_rate_limit_set(limit, action))
        return err;

    if (action && found != SYS_ERR_OK)
        bypass_users++;
    else if (!action && found == SYS_ERR_OK)
        bypass_users--;
    return SYS_ERR_OK;
}

sys_err_t _kel_rate_aclEntry2Str_get(const kel_acl_entry_t *entry, char *text, u32 size)
{
    SYS_NULL_CHK(entry);
    SYS_NULL_CHK(text);

    auto [vid, lport] = entry->key.as<limit_key_t>();
    const kel_acl_entryAction_t &action = entry->action;
    u32 kbps = (kel_chip_is_jut() ? action.meter.lb0Rate : action.rate) * KEL_RATE_UNIT_KBPS;

    if (lport != KEL_RATE_ALL_PORTS)
        os_snprintf(text, size, "vid %u port %u rate(%d) %uKbps", vid, lport, action.meterIdx, kbps);
    else if (vid < SYS_VLAN_IDS)
        os_snprintf(text, size, "vid %u rate(%d) %uKbps", vid, action.meterIdx, kbps);
    else
        os_snprintf(text, size, "pdu bypass for X1A");
    return SYS_ERR_OK;
}

} // namespace

sys_err_t _kel_rate_vlan_init()
{
    static constexpr kel_acl_cb_t callbacks{.entry2str = _kel_rate_aclEntry2Str_get};

    SYS_ERR_CHK(g_rate_vlanLock.create());
    SYS_ERR_CHK(kel_acl_cb_register(KEL_ACL_PROTO_RATE_VLAN, &callbacks));
    SYS_ERR_CHK((sys_notifier_observer_keep<SYS_NT_TRUNK, _kel_rate_trunkEvent_handler>(
        "rate vlan", SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE, SYS_NT_PRI_MID)));
    return SYS_ERR_OK;
}

sys_err_t kel_rate_igrVlanCtrl_set(kel_rate_igrVlanCtrl_t *request)
{
    SYS_NULL_CHK(request);

    bool perPort = request->perPort == SYS_ENABLED;
    limit_key_t limit{request->vid, perPort ? request->lport : KEL_RATE_ALL_PORTS};

    SYS_PARAM_CHK(request->rate > _kel_rate_maxRate_ret(limit.lport), SYS_ERR_OUT_OF_RANGE);
    SYS_PARAM_CHK(limit.vid >= SYS_VLAN_IDS, SYS_ERR_VLAN_VID);
    if (perPort)
        SYS_LPORT_CHK(limit.lport);

    u32 units = kel_rate_kbps2Units_ret(request->rate);
    if (!kel_chip_is_jut())
        units = std::min(units, HOV_MAX_UNITS);

    kel_acl_entryAction_t action = _kel_rate_limitAction_ret(units, request->burst);
    const kel_acl_entryAction_t *wanted = request->enable == SYS_ENABLED ? &action : nullptr;
    // A trunk's entry matches the members that it has, so none may join or leave until the entry is noted.
    SYS_LOCK(g_vlan_lock);
    SYS_ERR_CHK(kel_chip_is_vardo() ? _kel_rate_vardo_limit_set(limit, wanted) : _kel_rate_limit_set(limit, wanted));

    request->rate = units * KEL_RATE_UNIT_KBPS;
    return SYS_ERR_OK;
}
