/*
 * Checks the settings of mirror groups and stores them in `sim_mirror`. The setters test what
 * depends on the board or on several fields of a struct, then pass unit, group and value on to the
 * setting, so a refused call leaves the stored value as it was.
 */
#include "sim/chip/mirror.h"

#include <tov/vlanmask.h>

#include "siblings/qon/vlan.h"

constinit sim_mirror_t sim_mirror;

qon_err_t qon_mirror_group_set(u32 unit, u32 group, const qon_mirror_entry_t *entry)
{
    SIM_SDK_CHK(entry == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_TRY(sim_port_key::check(entry->dstPort));
    // Both directions are joined first, so a port that is no front port is refused in either mask.
    SIM_SDK_CHK(((entry->igrPorts | entry->egrPorts) - sim_board.frontPorts).any(), QON_ERR_INPUT);
    SIM_SDK_CHK(entry->kind > QON_MIRROR_RULES || entry->egrMode >= KEL_MIRROR_EGR_END || entry->rulesOnly > 1,
                QON_ERR_INPUT);
    return sim_mirror.entry.set(unit, group, entry);
}

qon_err_t qon_mirror_rspanIgrMode_set(u32 unit, u32 group, u32 mode)
{
    SIM_SDK_CHK(sim_board.family() == SIM_FAMILY_BRUNA, QON_ERR_CHIP_NOT_SUPPORTED);
    return sim_mirror.rspanIgrMode.set(unit, group, mode);
}

qon_err_t qon_mirror_rspanEgrMode_set(u32 unit, u32 group, u32 mode)
{
    return sim_mirror.rspanEgrMode.set(unit, group, mode);
}

qon_err_t qon_mirror_rspanTag_set(u32 unit, u32 group, const kel_mirror_rspanTag_t *tag)
{
    SIM_SDK_CHK(tag == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(tag->vid >= SYS_VLAN_IDS, QON_ERR_VLAN_VID);
    // The cast drops what does not fit into 16 bits: 0x18100 becomes 0x8100, differs, and is
    // refused. `egrTpid` is an index into the TPID entries.
    SIM_SDK_CHK(tag->tpid != u16(tag->tpid) || tag->egrTpid >= QON_VLAN_TPID_ENTRIES, QON_ERR_INPUT);
    return sim_mirror.rspanTag.set(unit, group, tag);
}

qon_err_t sim_mirror_entry_get(u32 group, qon_mirror_entry_t *entry)
{
    return sim_mirror.entry.get(0, group, entry);
}
