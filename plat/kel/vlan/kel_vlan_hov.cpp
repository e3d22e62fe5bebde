// The VLAN chip layer, the same for all chip families. The chip forwards by the outer tag, which is
// therefore also where an ordinary 802.1Q tag goes.
#include "plat/kel/qos/kel_qos.h"
#include "plat/kel/sys/kel_chip.h"
#include "plat/kel/vlan/kel_vlan_private.h"

namespace {

constexpr u32 INNER = QON_VLAN_TAG_INNER;
constexpr u32 OUTER = QON_VLAN_TAG_OUTER;
constexpr u32 OFF = SYS_DISABLED;
constexpr u32 ON = SYS_ENABLED;
constexpr u32 BARE = QON_VLAN_TAG_STS_UNTAGGED;
constexpr u32 TAG = QON_VLAN_TAG_STS_BY_VLAN;

constexpr u32 TPID_DOT1Q = 0x8100;
constexpr u32 FIRST = 0;           // the TPID entry that a port sends with
constexpr u32 KNOWN = 1u << FIRST; // the masks of the entries that it recognises
constexpr u32 NONE = 0;

using port_call_t = qon_err_t (*)(u32 unit, u32 port, u32 key, u32 value);

qon_err_t _kel_vlan_chip_igrFilter_write(u32 unit, u32 port, u32, u32 enable)
{
    return qon_vlan_portIgrFilter_set(unit, port, enable);
}

struct port_write_t {
    port_call_t call;
    u32 key;
    u32 value;
};

// Leaves a port as general mode does, accepting every frame and unfiltered.
constexpr port_write_t front_port_start[] = {
    {qon_vlan_portEgrVlanTransparentEnable_set, INNER, ON},
    {qon_vlan_portEgrVlanTransparentEnable_set, OUTER, ON},
    {qon_vlan_portIgrVlanTransparentEnable_set, INNER, OFF},
    {qon_vlan_portIgrVlanTransparentEnable_set, OUTER, OFF},
    {qon_vlan_portFwdVlan_set, QON_VLAN_FRAMES_ALL, OUTER},
    {qon_vlan_portEgrTagSts_set, OUTER, TAG},
    {qon_vlan_portEgrTagSts_set, INNER, BARE},
    {qon_vlan_portEgrTpid_set, OUTER, FIRST},
    {qon_vlan_portEgrTpid_set, INNER, FIRST},
    {qon_vlan_portIgrTpid_set, OUTER, KNOWN},
    {qon_vlan_portIgrTpid_set, INNER, NONE},
    {qon_vlan_portAcceptFrameType_set, OUTER, KEL_VLAN_ACCEPT_ALL},
    {_kel_vlan_chip_igrFilter_write, 0, OFF},
};

// The management VLAN is the default VLAN at start.
constexpr port_write_t cpu_port_start[] = {
    {qon_vlan_portFwdVlan_set, QON_VLAN_FRAMES_ALL, OUTER},
    {qon_vlan_portEgrTagSts_set, INNER, BARE},
    {qon_vlan_portEgrTagSts_set, OUTER, TAG},
    {qon_vlan_portPvid_set, INNER, KEL_VLAN_DEFAULT_VID},
    {qon_vlan_portPvid_set, OUTER, KEL_VLAN_DEFAULT_VID},
};

// A column for each mode, and a last one for trunk mode with the uplink role.
constexpr u32 UPLINK_COLUMN = KEL_VLAN_MODE_END;

struct mode_write_t {
    port_call_t call;
    u32 tag;
    u8 values[UPLINK_COLUMN + 1];
};

// clang-format off
constexpr mode_write_t mode_writes[] = {
    //                                                  general access trunk  tunnel uplink
    {qon_vlan_portEgrVlanTransparentEnable_set, OUTER, {ON,     ON,    ON,    OFF,   OFF}},
    {qon_vlan_portEgrVlanTransparentEnable_set, INNER, {ON,     ON,    ON,    ON,    ON}},
    {qon_vlan_portIgrVlanTransparentEnable_set, OUTER, {OFF,    OFF,   OFF,   ON,    OFF}},
    {qon_vlan_portIgrVlanTransparentEnable_set, INNER, {OFF,    OFF,   OFF,   ON,    ON}},
    {qon_vlan_portEgrTagSts_set,                OUTER, {TAG,    BARE,  TAG,   TAG,   TAG}},
    {qon_vlan_portEgrTpid_set,                  OUTER, {FIRST,  FIRST, FIRST, FIRST, FIRST}},
    {qon_vlan_portIgrTpid_set,                  OUTER, {KNOWN,  KNOWN, KNOWN, NONE,  KNOWN}},
    {qon_vlan_portIgrTpid_set,                  INNER, {NONE,   NONE,  NONE,  KNOWN, KNOWN}},
};
// clang-format on

struct kel_vlan_chip_portState_t {
    u32 mode;          // the last one that was programmed completely
    u32 uplink;        // the last asked for whose programming the chip took; never in tunnel mode
    bool uplinkFailed; // the chip may hold part of a refused role, so the next request must write it
};

kel_vlan_chip_portState_t kel_vlan_chip_portState[SYS_MAX_LOGIC_PORTS];

// Makes `call(chip port)` for every chip port of a logical port, so that a trunk's member that the chip refuses
// costs the other members nothing, and returns the first refusal. A trunk member or an empty trunk has nothing to
// write.
template <typename Call>
sys_err_t _kel_vlan_chip_ports_apply(u32 lport, Call call, sys_site_t site = sys_site_t::here())
{
    sys_physic_portmask_t chipPorts;

    if (sys_err_t err = sys_logic_port_to_physic_portmask(lport, &chipPorts))
        return sys_trunk_skip_ok(sys_check_err(err, site));

    sys_err_t first = SYS_ERR_OK;
    for (u32 port : chipPorts)
        sys_firstErr_keep(first, sys_check_xlate(call(port), site));
    return first;
}

sys_err_t _kel_vlan_chip_port_write(u32 lport, const port_write_t &write, sys_site_t site = sys_site_t::here())
{
    return _kel_vlan_chip_ports_apply(
        lport, [&](u32 port) { return write.call(SYS_UNIT, port, write.key, write.value); }, site);
}

sys_err_t _kel_vlan_chip_frontPort_init(u32 lport)
{
    for (const port_write_t &write : front_port_start)
        if (sys_err_t err = _kel_vlan_chip_port_write(lport, write))
            return err;

    if (kel_chipId_ret() != KEL_CHIP_ID_X3A)
        return SYS_ERR_OK;
    return _kel_vlan_chip_port_write(lport, {qon_vlan_portPvidMode_set, OUTER, QON_VLAN_PVID_UNTAGGED_AND_PRIORITY});
}

sys_err_t _kel_vlan_chip_tpidEntry_find(u16 tpid, u32 &index)
{
    for (index = 0; index < QON_VLAN_TPID_ENTRIES; index++) {
        u32 value = 0;

        SYS_ERR_XLATE_CHK(qon_vlan_tpidEntry_get(SYS_UNIT, OUTER, index, &value));
        if (value == tpid)
            return SYS_ERR_OK;
    }
    return SYS_ERR_FAILED;
}

} // namespace

// An earlier load of the driver may have left its VLANs in the chip.
void kel_vlan_chip_vlans_reset()
{
    constexpr u32 NO_INSTANCE = 0; // as kel_vlan_stg_init leaves every VLAN
    constexpr u32 NO_GROUP = 0;    // as the chip's reset leaves every VLAN

    for (u32 vid = KEL_VLAN_DEFAULT_VID + 1; vid < KEL_VLAN_VID_NONE; vid++)
        if (qon_err_t err = qon_vlan_destroy(SYS_UNIT, vid); err != QON_ERR_VLAN_NOT_FOUND)
            SYS_ERR_XLATE(err);
    SYS_ERR_XLATE(qon_vlan_stg_set(SYS_UNIT, KEL_VLAN_DEFAULT_VID, NO_INSTANCE));
    SYS_ERR_XLATE(qon_vlan_profileIdx_set(SYS_UNIT, KEL_VLAN_DEFAULT_VID, KEL_VLAN_PROFILE_NORMAL));
    if (kel_chip_is_jut())
        SYS_ERR_XLATE(qon_vlan_groupMask_set(SYS_UNIT, KEL_VLAN_DEFAULT_VID, NO_GROUP));
}

sys_err_t kel_vlan_chip_init()
{
    SYS_LOCK(g_vlan_lock);
    u32 cpu = sys_cpu_port_ret(SYS_UNIT);

    for (u32 lport : front_ports())
        if (sys_err_t err = _kel_vlan_chip_frontPort_init(lport))
            return err;
    for (const port_write_t &write : cpu_port_start)
        SYS_ERR_XLATE_CHK(write.call(SYS_UNIT, cpu, write.key, write.value));

    for (u32 index = 0; index < QON_VLAN_TPID_ENTRIES; index++)
        for (u32 tag : {INNER, OUTER})
            SYS_ERR_XLATE_CHK(qon_vlan_tpidEntry_set(SYS_UNIT, tag, index, TPID_DOT1Q));
    SYS_ERR_XLATE_CHK(qon_vlan_tpidEntry_set(SYS_UNIT, QON_VLAN_TAG_EXTRA, FIRST, TPID_DOT1Q));

    SYS_ERR_XLATE_CHK(qon_vlan_portEgrFilterEnable_set(SYS_UNIT, cpu, OFF));
    SYS_ERR_XLATE_CHK(qon_vlan_portIgrFilter_set(SYS_UNIT, cpu, OFF));
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_chip_vlanEntry_set(u32 vid, sys_logic_portmask_t member, sys_logic_portmask_t untag)
{
    sys_physic_portmask_t chipMember;
    sys_physic_portmask_t chipUntag;

    SYS_ERR_CHK(sys_logic_to_physic_portmask(&member, &chipMember));
    SYS_ERR_CHK(sys_logic_to_physic_portmask(&untag, &chipUntag));
    SYS_ERR_XLATE_CHK(qon_vlan_port_set(SYS_UNIT, vid, &chipMember, &chipUntag));
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_chip_vlanEntry_get(u32 vid, sys_logic_portmask_t *member, sys_logic_portmask_t *untag)
{
    sys_physic_portmask_t chipMember{};
    sys_physic_portmask_t chipUntag{};

    SYS_ERR_XLATE_CHK(qon_vlan_port_get(SYS_UNIT, vid, &chipMember, &chipUntag));
    if (member)
        SYS_ERR_CHK(sys_physic_to_logic_portmask(&chipMember, member));
    if (untag)
        SYS_ERR_CHK(sys_physic_to_logic_portmask(&chipUntag, untag));
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_chip_portAcceptFrameType_set(u32 lport, u32 type)
{
    KEL_VLAN_DBG("port = %u, type = %u", lport, type);
    return _kel_vlan_chip_port_write(lport, {qon_vlan_portAcceptFrameType_set, OUTER, type});
}

sys_err_t kel_vlan_chip_portIgrFilterEnable_set(u32 lport, u32 enable)
{
    KEL_VLAN_DBG("port = %u, enable = %u", lport, enable);
    return _kel_vlan_chip_ports_apply(
        lport, [enable](u32 port) { return qon_vlan_portIgrFilter_set(SYS_UNIT, port, enable); });
}

sys_err_t kel_vlan_chip_portPvid_set(u32 lport, u32 pvid)
{
    KEL_VLAN_DBG("port = %u, pvid = %u", lport, pvid);
    return _kel_vlan_chip_port_write(lport, {qon_vlan_portPvid_set, OUTER, pvid});
}

sys_err_t kel_vlan_chip_portPvid_get(u32 lport, u32 *pvid)
{
    sys_physic_port_t phys;

    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_XLATE_CHK(qon_vlan_portPvid_get(phys.unit, phys.port, OUTER, pvid));
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_chip_dot1qTunnelTpid_set(u32 index, u16 tpid)
{
    SYS_LOCK(g_vlan_lock);
    KEL_VLAN_DBG("index = %u, tpid = 0x%04X", index, tpid);

    SYS_ERR_XLATE_CHK(qon_vlan_tpidEntry_set(SYS_UNIT, OUTER, index, tpid));
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_chip_dot1qTunnelTpid_get(u32 index, u16 *tpid)
{
    u32 value = 0;

    SYS_ERR_XLATE_CHK(qon_vlan_tpidEntry_get(SYS_UNIT, OUTER, index, &value));
    *tpid = u16(value);
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_chip_portDot1qTunnelTpid_set(u32 lport, u16 tpid)
{
    SYS_LOCK(g_vlan_lock);
    KEL_VLAN_DBG("port = %u, tpid = 0x%04X", lport, tpid);

    u32 index;
    if (sys_err_t err = _kel_vlan_chip_tpidEntry_find(tpid, index))
        return err;
    if (sys_err_t err = _kel_vlan_chip_port_write(lport, {qon_vlan_portIgrTpid_set, OUTER, 1u << index}))
        return err;
    return _kel_vlan_chip_port_write(lport, {qon_vlan_portEgrTpid_set, OUTER, index});
}

sys_err_t kel_vlan_chip_portMode_set(u32 lport, u32 mode)
{
    KEL_VLAN_DBG("port = %u, mode = %u", lport, mode);
    if (mode >= KEL_VLAN_MODE_END)
        return SYS_ERR_INPUT;

    kel_vlan_chip_portState_t &state = kel_vlan_chip_portState[lport];

    // A tunnel port has no uplink role, also when the chip refuses to drop it. Whatever this fails to write is
    // written again below.
    if (mode == KEL_VLAN_MODE_TUNNEL) {
        kel_vlan_chip_portRoleUplinkEnable_set(lport, SYS_DISABLED);
        state.uplink = SYS_DISABLED;
    }

    u32 column = mode == KEL_VLAN_MODE_TRUNK && state.uplink == SYS_ENABLED ? UPLINK_COLUMN : mode;

    for (const mode_write_t &write : mode_writes)
        if (sys_err_t err = _kel_vlan_chip_port_write(lport, {write.call, write.tag, write.values[column]}))
            return err;
    SYS_ERR_CHK(kel_qos_portVlanTunnel_set(lport, mode == KEL_VLAN_MODE_TUNNEL));

    state.mode = mode;
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_chip_portRoleUplinkEnable_set(u32 lport, u32 enable)
{
    kel_vlan_chip_portState_t &state = kel_vlan_chip_portState[lport];

    KEL_VLAN_DBG("port = %u, enable = %u", lport, enable);
    if (state.uplink == enable && !state.uplinkFailed)
        return SYS_ERR_OK;

    const u32 held = sys_exchange(state.uplink, enable);
    state.uplinkFailed = false; // first, because tunnel mode comes back here
    if (sys_err_t err = kel_vlan_chip_portMode_set(lport, state.mode)) {
        // The port keeps the role that it had, as its setting does, so that the same request writes again.
        state.uplink = held;
        state.uplinkFailed = true;
        return sys_check_err(err);
    }
    return SYS_ERR_OK;
}
