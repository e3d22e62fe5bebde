// The reserved multicast addresses 01:80:C2:00:00:00 to 2F. Each has an ACL entry, which is disabled while
// its frames are left to the chip.
#include <tov/l2.h>

#include "os/console.h"
#include "plat/common/sys.h"
#include "plat/kel/acl/kel_acl.h"
#include "plat/kel/l2/kel_l2.h"
#include "plat/kel/sys/kel_chip.h"
#include "siblings/qon/trap.h"

#define RMA_ENTRY_TEXT "hw-idx %u use for RMA MAC 01:80:C2:00:00:%02x Action %s"

namespace {

// An address is known by its last byte, which as a u16 is its entry's key.
using rma_t = u16;

constexpr rma_t RMA_PAUSE = 0x01; // has no entry
constexpr rma_t RMA_END = 0x30;

constexpr char BRIDGE_TEXT[] = "Bridge(Flood in VLAN)";
constexpr char FORWARD_TEXT[] = "Forward";

i32 _l2_rma_acl_entry_dump(const kel_acl_entry_t *entry)
{
    SYS_NULL_CHK(entry);

    const char *action = entry->action.has(KEL_ACL_ACTION_FLOOD)  ? BRIDGE_TEXT
                         : entry->action.has(KEL_ACL_ACTION_DROP) ? "drop"
                                                                  : FORWARD_TEXT;
    SYS_DBG(SYS_COMP_L2, SYS_DBG_DETAIL, RMA_ENTRY_TEXT, entry->hwIdx, entry->key.as<rma_t>(), action);
    return SYS_ERR_OK;
}

i32 _l2_rma_acl_entry2Str_get(const kel_acl_entry_t *entry, char *buf, u32 size)
{
    SYS_NULL_CHK(entry);
    SYS_NULL_CHK(buf);

    const char *action = entry->status == SYS_DISABLED             ? FORWARD_TEXT
                         : entry->action.has(KEL_ACL_ACTION_FLOOD) ? BRIDGE_TEXT
                         : entry->action.has(KEL_ACL_ACTION_DROP)  ? "Drop"
                                                                   : nullptr;
    if (action)
        os_snprintf(buf, size, RMA_ENTRY_TEXT, entry->hwIdx, entry->key.as<rma_t>(), action);
    return SYS_ERR_OK;
}

constexpr kel_acl_cb_t callbacks = {kel_acl_entryPrio_cmp, _l2_rma_acl_entry_dump, _l2_rma_acl_entry2Str_get};

sys_err_t _l2_rma_jutFlood_init()
{
    const sys_logic_portmask_t lports = front_ports();
    sys_physic_portmask_t ports;

    SYS_ERR_CHK(sys_logic_to_physic_portmask(&lports, &ports));
    SYS_ERR_XLATE_CHK(qon_trap_rmaFloodPortmask_set(SYS_UNIT, &ports));
    SYS_ERR_XLATE_CHK(qon_trap_bpduFloodPortmask_set(SYS_UNIT, &ports));
    SYS_ERR_XLATE_CHK(qon_trap_eapolFloodPortmask_set(SYS_UNIT, &ports));
    SYS_ERR_XLATE_CHK(qon_trap_lldpFloodPortmask_set(SYS_UNIT, &ports));
    return SYS_ERR_OK;
}

sys_err_t _l2_rma_entry_add(rma_t address)
{
    const auto key = kel_acl_entryKey_t::of(address);
    const kel_acl_entryAction_t drop = {.actionMask = KEL_ACL_ACTION_DROP};
    kel_acl_entryField_t fields = {
        .dmac = {0x01, 0x80, 0xC2, 0x00, 0x00, u8(address)},
        .dmacMask = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    };

    fields.select(KEL_ACL_FIELD_DMAC);
    return kel_acl_entry_add(KEL_ACL_PROTO_L2RMA, &key, &drop, &fields, SYS_DISABLED);
}

} // namespace

sys_err_t kel_l2_rma_init()
{
    if (kel_chip_is_jut())
        SYS_ERR_CHK(_l2_rma_jutFlood_init());
    SYS_ERR_CHK(kel_acl_cb_register(KEL_ACL_PROTO_L2RMA, &callbacks));

    for (rma_t address = 0; address < RMA_END; address++)
        if (address != RMA_PAUSE)
            SYS_ERR_CHK(_l2_rma_entry_add(address));
    return SYS_ERR_OK;
}

sys_err_t kel_l2_rma_set(const sys_mac_t *mac, u32 action)
{
    SYS_NULL_CHK(mac);

    // An address that has no entry is no error, so the engine's results are not passed on.
    const auto key = kel_acl_entryKey_t::of(rma_t(mac->octet[SYS_MAC_LEN - 1]));

    if (action == KEL_L2_RMA_FORWARD) {
        kel_acl_entryEnable_set(KEL_ACL_PROTO_L2RMA, &key, SYS_DISABLED);
    } else if (action == KEL_L2_RMA_DROP || action == KEL_L2_RMA_BRIDGE) {
        kel_acl_entryAction_t record = {.actionMask =
                                            action == KEL_L2_RMA_DROP ? KEL_ACL_ACTION_DROP : KEL_ACL_ACTION_FLOOD};

        kel_acl_entryEnable_set(KEL_ACL_PROTO_L2RMA, &key, SYS_ENABLED);
        kel_acl_entryAction_set(KEL_ACL_PROTO_L2RMA, &key, &record);
    }
    return SYS_ERR_OK;
}
