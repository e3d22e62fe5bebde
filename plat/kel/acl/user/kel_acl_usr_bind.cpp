// Binds user ACLs to ports. A bound ACL has one engine entry for each ACE and one for its closing deny,
// which all its ports share: only the first binding adds entries, and only the last unbinding deletes them.
#include "os/console.h"
#include "plat/common/sys_notifier.h"
#include "plat/kel/acl/user/kel_acl_usr_private.h"
#include "plat/kel/qos/kel_qos_adv.h"
#include "plat/kel/trunk/kel_trunk.h"

// Keeps two records of each binding in step under g_user_acl_sem: the port's row here holds the
// ACL's name by type, and the ACL holds the mask of its ports. The public calls check their
// arguments, take the lock and hand over to the internal functions, which change the engine first
// and the records only once that has worked. The mask keeps logical ports, trunks included; it is
// expanded to the ports where frames arrive whenever entries are written. A trunk event therefore
// only has to rewrite the entries' ports.
kel_acl_binded_t g_acl_binded_head[SYS_MAX_LOGIC_PORTS];

namespace {

// ---- The engine's entries

constexpr u32 DENY_ALL_SEQ = 0;

// Two ACLs may use the same sequence, so the key needs the ACL's pool index as well.
struct ace_key_t {
    u32 seq;
    u32 aclIdx;
};

kel_acl_entryKey_t _kel_acl_usr_entryKey_pack(const kel_acl_usr_acl_t &acl, const kel_acl_usr_ace_t &ace)
{
    return kel_acl_entryKey_t::of(ace_key_t{ace.seq, acl.idx});
}

// The ACLs of one type interleave, which is harmless: no port has two of them.
i32 _kel_acl_usr_prio_cmp(const kel_acl_entry_t *entry, const kel_acl_entry_t *stored)
{
    u32 seq = entry->key.as<ace_key_t>().seq;
    u32 storedSeq = stored->key.as<ace_key_t>().seq;

    // Nonzero ranks the new entry ahead of the stored one. The closing deny has the lowest number
    // but ranks last: 10 goes ahead of 20 and of 0, while 0 goes ahead of nothing.
    return seq != DENY_ALL_SEQ && (storedSeq == DENY_ALL_SEQ || seq < storedSeq);
}

i32 _kel_acl_usr_entryInfo_dump(const kel_acl_entry_t *entry)
{
    auto key = entry->key.as<ace_key_t>();

    ACL_USR_TRACE("hw-idx %u aclIdx:%d prio:%x", entry->hwIdx, key.aclIdx, key.seq);
    return SYS_ERR_OK;
}

i32 _kel_acl_entry2Str_get(const kel_acl_entry_t *entry, char *buf, u32 size)
{
    auto key = entry->key.as<ace_key_t>();

    os_snprintf(buf, size, "aclIdx %u priority %u", key.aclIdx, key.seq);
    return SYS_ERR_OK;
}

constexpr kel_acl_cb_t callbacks = {_kel_acl_usr_prio_cmp, _kel_acl_usr_entryInfo_dump, _kel_acl_entry2Str_get};

u32 _kel_acl_usr_actionMask_ret(u32 action)
{
    // The handler of trapped frames looks for the shutdown bit in the action of the entry that was
    // hit, so the bit must stay in this mask.
    if (action == KEL_ACL_USR_SHUTDOWN)
        return KEL_ACL_ACTION_PORT_SHUTDOWN | (kel_chip_is_vardo() ? u32(KEL_ACL_ACTION_BYPASS_STP) : 0);
    return action == KEL_ACL_USR_DENY ? KEL_ACL_ACTION_DROP : KEL_ACL_ACTION_PERMIT;
}

sys_err_t _kel_acl_usr_ace_add(const kel_acl_usr_acl_t &acl, const kel_acl_usr_ace_t &ace,
                               const sys_logic_portmask_t &spm)
{
    kel_acl_entryKey_t key = _kel_acl_usr_entryKey_pack(acl, ace);
    kel_acl_entryAction_t action{.actionMask = _kel_acl_usr_actionMask_ret(ace.action)};
    kel_acl_entryField_t fields = _kel_acl_usr_entryInfo_pack(ace, spm);

    return kel_acl_entry_add(acl.type, &key, &action, &fields, SYS_ENABLED);
}

sys_err_t _kel_acl_usr_aceSpm_set(const kel_acl_usr_acl_t &acl, const kel_acl_usr_ace_t &ace,
                                  const sys_logic_portmask_t &spm)
{
    kel_acl_entryKey_t key = _kel_acl_usr_entryKey_pack(acl, ace);

    return kel_acl_entrySpm_set(acl.type, &key, &spm);
}

sys_err_t _kel_acl_usr_ace_del(const kel_acl_usr_acl_t &acl, const kel_acl_usr_ace_t &ace)
{
    kel_acl_entryKey_t key = _kel_acl_usr_entryKey_pack(acl, ace);

    return kel_acl_entry_del(acl.type, &key);
}

// Adds all the entries or none.
sys_err_t _kel_acl_usr_entries_add(const kel_acl_usr_acl_t &acl, const sys_logic_portmask_t &ports)
{
    sys_logic_portmask_t spm;
    u32 available;

    SYS_ERR_CHK(_kel_acl_usr_portmask_expand(ports, &spm));
    SYS_ERR_CHK(kel_acl_typeAvailable_get(acl.type, &available));
    // The closing deny takes an entry too: an ACL with 3 ACEs needs 4 free ones.
    SYS_PARAM_CHK(available < acl.aceNum(), SYS_ERR_ACL_ENTRIES_INSUFFICIENT);

    // Runs on every early return below until it is dismissed. It walks the whole list, also past
    // the ACE that failed, and its own errors do not replace the one that the caller gets.
    sys_scope_exit undo([&] {
        for (const kel_acl_usr_ace_t &ace : acl.aceList)
            SYS_ERR_NORET(_kel_acl_usr_ace_del(acl, ace));
    });
    for (const kel_acl_usr_ace_t &ace : acl.aceList) {
        ACL_USR_TRACE("apply ace %u for acl name %s idx %u enable %u to chip", ace.seq, acl.name, acl.idx, SYS_ENABLED);
        SYS_ERR_CHK(_kel_acl_usr_ace_add(acl, ace, spm));
    }
    ACL_USR_TRACE("apply deny all ace %u for acl name %s idx %u to chip", acl.denyAce.seq, acl.name, acl.idx);
    // Added last, so the undo has to cover only the ACEs.
    SYS_ERR_CHK(_kel_acl_usr_ace_add(acl, acl.denyAce, spm));
    undo.dismiss();
    return SYS_ERR_OK;
}

// Every entry is written, also after one that the chip refuses: that one alone keeps its old ports.
sys_err_t _kel_acl_usr_entryPort_update(const kel_acl_usr_acl_t &acl, const sys_logic_portmask_t &ports)
{
    sys_logic_portmask_t spm;
    sys_firstErr_t first;

    SYS_ERR_CHK(_kel_acl_usr_portmask_expand(ports, &spm));
    for (const kel_acl_usr_ace_t &ace : acl.aceList) {
        ACL_USR_TRACE("update ace %u for acl name %s idx %u", ace.seq, acl.name, acl.idx);
        first.note(_kel_acl_usr_aceSpm_set(acl, ace, spm));
    }
    ACL_USR_TRACE("update default deny %u for acl name %s idx %u", acl.denyAce.seq, acl.name, acl.idx);
    first.note(_kel_acl_usr_aceSpm_set(acl, acl.denyAce, spm));
    return first.code;
}

// From the back, so that fewer entries have to close up. After a failure it can be run again.
sys_err_t _kel_acl_usr_entries_del(const kel_acl_usr_acl_t &acl)
{
    const kel_acl_usr_ace_t *ace = acl.aceList.head;

    do {
        // The ring is closed, so the first step back from the head reaches the last ACE: 10, 20,
        // 30 are deleted as 30, 20, 10. The head is followed unchecked, so the list must not be
        // empty.
        ace = ace->prev;
        ACL_USR_TRACE("remove ace %u for acl name %s idx %u", ace->seq, acl.name, acl.idx);
        SYS_ERR_CHK(_kel_acl_usr_ace_del(acl, *ace));
    } while (ace != acl.aceList.head);

    ACL_USR_TRACE("remove deny all ace %u for acl name %s idx %u to chip", acl.denyAce.seq, acl.name, acl.idx);
    // The deny outlasts the ACEs. If a deletion fails midway, frames that have lost their permit
    // still meet the deny.
    SYS_ERR_CHK(_kel_acl_usr_ace_del(acl, acl.denyAce));
    return SYS_ERR_OK;
}

// ---- Bindings

// Gives an ACL that has ACEs other ports. After a failure it has the ones that it had.
sys_err_t _kel_acl_usr_ports_set(kel_acl_usr_acl_t &acl, const sys_logic_portmask_t &ports)
{
    // An empty mask stands for an ACL without entries in the engine. Going from no ports to {1}
    // adds entries, from {1} to {1, 2} rewrites their ports, and from {2} to none deletes them.
    if (acl.portmask.none()) {
        SYS_ERR_CHK(_kel_acl_usr_entries_add(acl, ports));
    } else if (ports.none()) {
        SYS_ERR_CHK(_kel_acl_usr_entries_del(acl));
    } else if (sys_err_t err = _kel_acl_usr_entryPort_update(acl, ports)) {
        // Some entries may have taken the new ports already, so the old ones are written back to
        // all. The caller gets the error of the first attempt.
        SYS_ERR_NORET(_kel_acl_usr_entryPort_update(acl, acl.portmask));
        return sys_check_err(err);
    }
    acl.portmask = ports;
    return SYS_ERR_OK;
}

bool _kel_acl_usr_portHas_ret(u32 lport, u32 type)
{
    // The empty name means "no ACL of this type", which is why kel_acl_entry_bind must refuse an
    // empty name.
    return g_acl_binded_head[lport].aclName[type][0] != '\0';
}

sys_err_t _kel_acl_entry_bind(const char *name, u32 type, const sys_logic_portmask_t &ports)
{
    kel_acl_usr_acl_t *acl;

    ACL_USR_TRACE("type %d name %s", type, name);
    // All ports are checked before anything changes. A port that already has this very ACL is
    // refused as well.
    for (u32 lport : ports)
        SYS_PARAM_CHK(_kel_acl_usr_portHas_ret(lport, type), SYS_ERR_ACL_SAME_TYPE_BOUND);
    SYS_ERR_CHK(_acl_entry_get(&acl, name, type));
    if (ports.none())
        return SYS_ERR_OK;

    SYS_PARAM_CHK(acl->aceList.empty(), SYS_ERR_ACL_EMPTY);
    SYS_ERR_CHK(_kel_acl_usr_ports_set(*acl, acl->portmask | ports));
    // No step from here on can fail, so the rows and the ACL's mask change together.
    for (u32 lport : ports) {
        g_acl_binded_head[lport].aclNum++;
        sys_text_copy(g_acl_binded_head[lport].aclName[type], name);
    }
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_entry_unbind(u32 type, const sys_logic_portmask_t &ports)
{
    for (u32 lport : ports) {
        kel_acl_binded_t &row = g_acl_binded_head[lport];
        kel_acl_usr_acl_t *acl;

        if (!_kel_acl_usr_portHas_ret(lport, type))
            continue;
        ACL_USR_TRACE("unbind port %u", lport);
        SYS_ERR_CHK(_acl_entry_get(&acl, row.aclName[type], type));
        // One port at a time: for an ACL on {1, 2}, taking off 1 rewrites the entries for {2}, and
        // taking off 2 deletes them.
        SYS_ERR_CHK(_kel_acl_usr_ports_set(*acl, acl->portmask - sys_logic_portmask_t::of(lport)));
        // The row is cleared only after the engine has followed. A port that failed still shows
        // its ACL, and the unbinding can be repeated.
        row.aclNum--;
        sys_text_copy(row.aclName[type], "");
    }
    return SYS_ERR_OK;
}

// ---- Trunks

sys_err_t _kel_acl_usr_aclPorts_refresh(u32 lport, u32 type)
{
    kel_acl_usr_acl_t *acl;

    SYS_ERR_CHK(_acl_entry_get(&acl, g_acl_binded_head[lport].aclName[type], type));
    // The mask itself is unchanged; what differs is the trunk membership that its expansion reads.
    SYS_ERR_CHK(_kel_acl_usr_entryPort_update(*acl, acl->portmask));
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_usr_port_refresh(u32 lport)
{
    const kel_acl_binded_t &row = g_acl_binded_head[lport];
    sys_firstErr_t first;

    for (u32 type = KEL_ACL_USR_MAC; type < KEL_ACL_USR_END; type++)
        if (_kel_acl_usr_portHas_ret(lport, type))
            first.note(_kel_acl_usr_aclPorts_refresh(lport, type));
    if (row.qosPolicy)
        first.note(_kel_acl_usr_qosPmapPort_update(*row.qosPolicy, lport));
    return first.code;
}

// Nobody hears the result, so an entry that the chip refuses keeps the others from nothing: each port's ACLs and
// policy are written, and the first failure is the result.
sys_err_t _trunkEvent_handler(u32 event, void *data)
{
    SYS_NULL_CHK(data);

    const auto &change = *static_cast<const kel_trunk_event_t *>(data);
    u32 trunkPort = sys_trunk_lport_ret(change.trunkId);
    sys_firstErr_t first;

    ACL_USR_TRACE("event %x id %u lp %u", event, change.trunkId, trunkPort);
    SYS_LOCK(g_user_acl_sem);
    // Both sides need the rewrite. When port 5 joins a trunk, an ACL bound to 5 itself has to lose
    // it and the trunk's ACL has to gain it; when 5 leaves, the reverse.
    for (u32 lport : logic_ports(change.portmask | sys_logic_portmask_t::of(trunkPort)))
        first.note(_kel_acl_usr_port_refresh(lport));
    return first.code;
}

} // namespace

// `in` and `out` must be different objects, since `out` is cleared before `in` is read. If a trunk
// has members 3 and 4, then the trunk, 3 and 7 give {3, 4, 7}: 3 gets there through the trunk, not
// by its own bit. After a failure `out` is incomplete.
sys_err_t _kel_acl_usr_portmask_expand(const sys_logic_portmask_t &in, sys_logic_portmask_t *out)
{
    *out = {};
    for (u32 lport : in) {
        sys_logic_portmask_t members;

        if (sys_port_isTrunk_ret(lport)) {
            SYS_ERR_CHK(sys_trunk_member_get(sys_trunk_portTrunkInfo_ret(lport, SYS_TRUNK_INFO_ID), &members));
            *out |= members;
        } else if (!sys_port_isTrunkMember_ret(lport)) {
            out->set(lport);
        }
    }
    return SYS_ERR_OK;
}

sys_err_t kel_acl_entry_bind(const kel_acl_binding_t *binding, sys_logic_portmask_t ports)
{
    SYS_NULL_CHK(binding);
    SYS_PARAM_CHK(!_kel_acl_usr_isType_ret(binding->aclType), SYS_ERR_ACL_NOT_FOUND);

    // The type serves as an index here, so it has to be checked before.
    const char *name = binding->aclName[binding->aclType];
    KEL_ACL_NAME_CHK(name);
    SYS_PARAM_CHK(name[0] == '\0', SYS_ERR_FAILED);
    return sys_locked(g_user_acl_sem, [&] { return _kel_acl_entry_bind(name, binding->aclType, logic_ports(ports)); });
}

sys_err_t kel_acl_entry_unbind(u32 type, sys_logic_portmask_t ports)
{
    ACL_USR_TRACE("type %d", type);
    ports = logic_ports(ports);
    // Comes before the type check, so an empty set of ports succeeds with any type.
    if (ports.none())
        return SYS_ERR_OK;

    SYS_PARAM_CHK(!_kel_acl_usr_isType_ret(type), SYS_ERR_FAILED);
    return sys_locked(g_user_acl_sem, [&] { return _kel_acl_entry_unbind(type, ports); });
}

sys_err_t kel_acl_entry_portBinding_get(kel_acl_binding_t *binding, u32 lport)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(binding);

    // Copies only the kel_acl_binding_t part of the row; the QoS policy pointer is left out.
    return sys_locked(g_user_acl_sem, [&] {
        *binding = g_acl_binded_head[lport];
        return SYS_ERR_OK;
    });
}

sys_err_t kel_acl_usr_init()
{
    // Has to exist before the trunk observer is registered, because the handler locks it.
    SYS_ERR_CHK(g_user_acl_sem.create());
    SYS_ERR_CHK(sys_notifier_observer_register("user acl", SYS_NT_TRUNK, SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE,
                                               _trunkEvent_handler, SYS_NT_PRI_MID));
    SYS_ERR_CHK(_kel_acl_usr_shutdown_init());
    for (u32 proto : {KEL_ACL_PROTO_USER_MAC, KEL_ACL_PROTO_USER_IPV4, KEL_ACL_PROTO_USER_IPV6})
        SYS_ERR_CHK(kel_acl_cb_register(proto, &callbacks));
    SYS_ERR_CHK(kel_acl_cb_register(KEL_ACL_PROTO_QOS_ADV, &g_qos_adv_aclCallbacks));
    return SYS_ERR_OK;
}
