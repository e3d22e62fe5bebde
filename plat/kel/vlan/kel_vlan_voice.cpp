// The ACL entries of the voice VLAN. Selko remarks in the egress phase only, so there a CoS entry has a twin.
#include <algorithm>
#include <array>

#include "plat/common/sys.h"
#include "plat/common/sys_log.h"
#include "plat/common/sys_notifier.h"
#include "plat/common/sys_undo.h"
#include "plat/kel/acl/kel_acl.h"
#include "plat/kel/sys/kel_chip.h"
#include "plat/kel/trunk/kel_trunk.h"
#include "plat/kel/vlan/kel_vlan_private.h"

namespace {

// The engine keeps the entries in the order of these numbers.

constexpr u16 member_key(u32 index)
{
    return u16(2 * index);
}

constexpr u16 cos_source_key(u32 index)
{
    return u16(2 * index + 1);
}

constexpr u16 COS_ALL_KEY = member_key(KEL_VLAN_VOICE_OUIS);

// The ports of each placed entry as the caller named them. The chip has a trunk's members in place of the trunk, and
// a member is acted on as its trunk is, so an entry that names a trunk or a port that joins or leaves one is written
// again when the members change. Written under g_vlan_lock.
struct voice_ports_t {
    bool placed;
    sys_logic_portmask_t lports;
};

constexpr u32 VOICE_PROTOS[] = {KEL_ACL_PROTO_VOICE_VLAN, KEL_ACL_PROTO_VOICE_REMARK};

std::array<std::array<voice_ports_t, COS_ALL_KEY + 1>, std::size(VOICE_PROTOS)> placed_ports;

// An index beyond the OUI table has no row, and its entry does not follow trunks.
void _kel_vlan_voice_ports_note(u32 proto, u16 number, const sys_logic_portmask_t *lports)
{
    auto &rows = placed_ports[proto == KEL_ACL_PROTO_VOICE_VLAN ? 0 : 1];

    if (number < rows.size())
        rows[number] = {lports != nullptr, lports ? *lports : sys_logic_portmask_t{}};
}

// What the chip is given for the ports named: a member that is named by itself waits until it leaves its trunk.
// Called under g_vlan_lock.
sys_logic_portmask_t _kel_vlan_voice_written_ret(const sys_logic_portmask_t &named)
{
    sys_logic_portmask_t written = named;

    for (u32 lport : front_ports(named))
        if (sys_port_isTrunkMember_ret(lport))
            written.reset(lport);
    return written;
}

sys_err_t _kel_vlan_voice_trunkEvent_handler(u32, void *data)
{
    SYS_NULL_CHK(data);
    const auto &change = *static_cast<const kel_trunk_event_t *>(data);
    SYS_PARAM_CHK(change.trunkId >= sys_trunk_num_ret(), SYS_ERR_TRUNK_ID);
    const sys_logic_portmask_t concerned =
        change.portmask | sys_logic_portmask_t::of(sys_trunk_lport_ret(change.trunkId));
    SYS_LOCK(g_vlan_lock);
    sys_err_t first = SYS_ERR_OK;

    // An entry that the chip refuses costs the others nothing.
    for (u32 row = 0; row < std::size(VOICE_PROTOS); row++) {
        for (u32 number = 0; number < placed_ports[row].size(); number++) {
            const voice_ports_t &entry = placed_ports[row][number];
            const auto key = kel_acl_entryKey_t::of(u16(number));

            if (!entry.placed || (entry.lports & concerned).none())
                continue;
            const sys_logic_portmask_t written = _kel_vlan_voice_written_ret(entry.lports);
            sys_firstErr_keep(first, SYS_ERR_NORET(kel_acl_entrySpm_set(VOICE_PROTOS[row], &key, &written)));
        }
    }
    return first;
}

sys_err_t _kel_vlan_voice_acl_add(u32 proto, u16 number, const kel_acl_entryField_t &named,
                                  const kel_acl_entryAction_t &action)
{
    const auto key = kel_acl_entryKey_t::of(number);
    SYS_LOCK(g_vlan_lock);
    kel_acl_entryField_t fields = named;
    kel_acl_entry_t stored;

    fields.spm = _kel_vlan_voice_written_ret(named.spm);

    // A refused add leaves no entry behind, but a refused rewrite leaves the entry in the chip, and it must go on
    // following the trunks that its ports name. Which ports those are is known only if they are written on their
    // own first: refused, the entry keeps those that it had; taken, it has the new ones whatever is refused after.
    const bool placed = kel_acl_entry_get(proto, &key, &stored) == SYS_ERR_OK;
    sys_err_t err = placed ? kel_acl_entrySpm_set(proto, &key, &fields.spm) : SYS_ERR_OK;
    if (err == SYS_ERR_OK) {
        err = kel_acl_entry_add(proto, &key, &action, &fields, SYS_ENABLED);
        _kel_vlan_voice_ports_note(proto, number, placed || err == SYS_ERR_OK ? &named.spm : nullptr);
    }
    if (err != SYS_ERR_OK) {
        SYS_DBG(SYS_COMP_VOICE, SYS_DBG_ERROR, "Add ACL info fail");
        if (err == SYS_ERR_ACL_BLOCK_FULL)
            SYS_LOG(SYS_LOG_VLAN_VOICE_RESOURCE_LACK);
        else
            SYS_LOG(SYS_LOG_VLAN_VOICE_CONFIG_FAIL);
    }
    return err;
}

sys_err_t _kel_vlan_voice_acl_del(u32 proto, u16 number)
{
    const auto key = kel_acl_entryKey_t::of(number);
    SYS_LOCK(g_vlan_lock);
    const sys_err_t err = kel_acl_entry_del(proto, &key);

    if (err != SYS_ERR_OK) {
        SYS_DBG(SYS_COMP_VOICE, SYS_DBG_ERROR, "Remove ACL info fail");
        SYS_LOG(SYS_LOG_VLAN_VOICE_CONFIG_FAIL);
        return err;
    }
    _kel_vlan_voice_ports_note(proto, number, nullptr);
    return SYS_ERR_OK;
}

kel_acl_entryField_t _kel_vlan_voice_vlanMatch_ret(const kel_vlan_voice_entry_t &entry,
                                                   const sys_logic_portmask_t &lports)
{
    kel_acl_entryField_t fields{.spm = lports, .vid = u16(entry.vid)};

    fields.select(KEL_ACL_FIELD_SPM, KEL_ACL_FIELD_VID);
    return fields;
}

kel_acl_entryField_t _kel_vlan_voice_ouiMatch_ret(const kel_vlan_voice_entry_t &entry,
                                                  const sys_logic_portmask_t &lports)
{
    kel_acl_entryField_t fields = _kel_vlan_voice_vlanMatch_ret(entry, lports);

    fields.select(KEL_ACL_FIELD_SMAC);
    std::ranges::copy(entry.oui, fields.smac.octet);
    std::ranges::copy(entry.ouiMask, fields.smacMask.octet);
    return fields;
}

sys_err_t _kel_vlan_voice_cosEntry_add(u16 number, const kel_vlan_voice_entry_t &entry,
                                       const kel_acl_entryField_t &fields)
{
    const bool remarks = entry.remarkEnable == SYS_ENABLED;
    const bool twin = kel_chip_is_selko();
    kel_acl_entryAction_t remark{};

    if (remarks)
        remark = {.actionMask = KEL_ACL_ACTION_OUTER_REMARK, .remark = u8(entry.vpt)};

    kel_acl_entryAction_t action = twin ? kel_acl_entryAction_t{} : remark;
    action.actionMask |= KEL_ACL_ACTION_PRIORITY;
    action.pri = u8(entry.cos);

    sys_err_t err = _kel_vlan_voice_acl_add(KEL_ACL_PROTO_VOICE_VLAN, number, fields, action);
    if (err != SYS_ERR_OK || !twin)
        return err;

    // A twin without an action shields its frames from the twins behind it. The last has none to shield them from.
    if (number == COS_ALL_KEY && !remarks)
        return _kel_vlan_voice_acl_del(KEL_ACL_PROTO_VOICE_REMARK, number);
    return _kel_vlan_voice_acl_add(KEL_ACL_PROTO_VOICE_REMARK, number, fields, remark);
}

sys_err_t _kel_vlan_voice_cosEntry_del(u16 number)
{
    sys_err_t err = _kel_vlan_voice_acl_del(KEL_ACL_PROTO_VOICE_VLAN, number);

    if (err != SYS_ERR_OK || !kel_chip_is_selko())
        return err;
    return _kel_vlan_voice_acl_del(KEL_ACL_PROTO_VOICE_REMARK, number);
}

} // namespace

sys_err_t kel_vlan_voice_init()
{
    SYS_ERR_CHK((sys_notifier_observer_keep<SYS_NT_TRUNK, _kel_vlan_voice_trunkEvent_handler>(
        "voice", SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE, SYS_NT_PRI_MID)));
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_voice_chip_mbrEntry_set(u32 index, const kel_vlan_voice_entry_t *entry)
{
    SYS_NULL_CHK(entry);

    kel_acl_entryField_t fields = _kel_vlan_voice_ouiMatch_ret(*entry, entry->mbrPortmask);
    fields.select(KEL_ACL_FIELD_STAG_STATUS);
    fields.stagStatus = KEL_ACL_TAG_TAGGED;

    return _kel_vlan_voice_acl_add(KEL_ACL_PROTO_VOICE_VLAN, member_key(index), fields,
                                   {.actionMask = KEL_ACL_ACTION_COPY2CPU | KEL_ACL_ACTION_SKIP_VLAN_FILTER});
}

sys_err_t kel_vlan_voice_entry_del(u32 index)
{
    return _kel_vlan_voice_acl_del(KEL_ACL_PROTO_VOICE_VLAN, member_key(index));
}

sys_err_t kel_vlan_voice_chip_cosSrcEntry_set(u32 index, const kel_vlan_voice_entry_t *entry)
{
    SYS_NULL_CHK(entry);

    return _kel_vlan_voice_cosEntry_add(cos_source_key(index), *entry,
                                        _kel_vlan_voice_ouiMatch_ret(*entry, entry->cosSrcPortmask));
}

sys_err_t kel_vlan_voice_chip_cosSrcEntry_del(u32 index)
{
    return _kel_vlan_voice_cosEntry_del(cos_source_key(index));
}

sys_err_t kel_vlan_voice_chip_cosAllEntry_set(const kel_vlan_voice_entry_t *entry)
{
    SYS_NULL_CHK(entry);

    return _kel_vlan_voice_cosEntry_add(COS_ALL_KEY, *entry,
                                        _kel_vlan_voice_vlanMatch_ret(*entry, entry->cosAllPortmask));
}

sys_err_t kel_vlan_voice_chip_cosAllEntry_del()
{
    return _kel_vlan_voice_cosEntry_del(COS_ALL_KEY);
}
