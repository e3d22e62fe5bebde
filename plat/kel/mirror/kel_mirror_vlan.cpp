// VLANs as mirror sources. Each session has a reserved rule that sends what it matches to the session's group.
#include <algorithm>
#include <optional>

#include <tov/vlanmask.h>

#include "plat/kel/acl/rsvd/kel_acl_rsv.h"
#include "plat/kel/mirror/kel_mirror_private.h"
#include "plat/kel/sys/kel_chip.h"

namespace {

using checker_t = std::optional<u32>;

// The range checker that a session's rule holds a reference to.
constinit checker_t g_mirrorVlanRangeIdx[KEL_MIRROR_SESSIONS];
// The sessions whose rule may be on: from the first step of a start until a stop has switched it off.
constinit bool g_mirrorVlanSourceOn[KEL_MIRROR_SESSIONS];

static_assert(ACL_RSV_VLAN_MIR4 - ACL_RSV_VLAN_MIR1 + 1 == KEL_MIRROR_SESSIONS);

u32 _mirror_rule_ret(u32 session)
{
    return ACL_RSV_VLAN_MIR1 + session;
}

// Call it once the rule no longer uses the old checker, which somebody else may be given at once.
sys_err_t _mirror_checker_replace(u32 session, checker_t checker)
{
    const checker_t old = g_mirrorVlanRangeIdx[session];

    g_mirrorVlanRangeIdx[session] = checker;
    if (old)
        SYS_ERR_CHK(kel_acl_hov_vlanRange_del(*old));
    return SYS_ERR_OK;
}

// Takes over the reference to the key's range checker, also when it fails.
sys_err_t _mirror_vlanSource_start(u32 session, const kel_acl_rsv_key_t &key)
{
    const kel_acl_entryAction_t action{.actionMask = KEL_ACL_ACTION_MIRROR, .mirrorIdx = u8(session)};
    const checker_t checker = key.has(KEL_ACL_RSV_VLAN_RANGE) ? checker_t(key.vlanRangeIdx) : std::nullopt;

    g_mirrorVlanSourceOn[session] = true;
    if (sys_err_t err = kel_acl_rsv_rule_update(_mirror_rule_ret(session), &key, &action, nullptr)) {
        if (checker)
            SYS_ERR_NORET(kel_acl_hov_vlanRange_del(*checker));
        return sys_check_err(err);
    }
    SYS_ERR_CHK(_mirror_checker_replace(session, checker));
    SYS_ERR_CHK(kel_acl_rsv_ruleEnable_set(_mirror_rule_ret(session), SYS_ENABLED));
    return SYS_ERR_OK;
}

sys_err_t _mirror_vlanSource_stop(u32 session)
{
    SYS_ERR_CHK(kel_acl_rsv_ruleEnable_set(_mirror_rule_ret(session), SYS_DISABLED));
    g_mirrorVlanSourceOn[session] = false;
    return _mirror_checker_replace(session, std::nullopt);
}

sys_err_t _mirror_vlanSource_check(u32 session, u32 lowVid, u32 highVid, u32 enable)
{
    KEL_MIRROR_INIT_CHK();
    SYS_PARAM_CHK(!sys_vlan_is_valid(lowVid) || !sys_vlan_is_valid(highVid), SYS_ERR_VLAN_VID);
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    KEL_MIRROR_SESSION_CHK(session);
    return SYS_ERR_OK;
}

} // namespace

void _mirror_vlanSource_reset()
{
    std::ranges::fill(g_mirrorVlanRangeIdx, std::nullopt);
    std::ranges::fill(g_mirrorVlanSourceOn, false);
}

sys_err_t _mirror_vlanSource_end(u32 session)
{
    return g_mirrorVlanSourceOn[session] ? _mirror_vlanSource_stop(session) : SYS_ERR_OK;
}

sys_err_t kel_mirror_srcVlan_set(u32 session, u32 vid, u32 enable)
{
    if (sys_err_t err = _mirror_vlanSource_check(session, vid, vid, enable))
        return err;
    SYS_LOCK(_mdbMutex);

    if (!enable)
        return _mirror_vlanSource_stop(session);
    return _mirror_vlanSource_start(session, {.flags = KEL_ACL_RSV_VID, .vid = u16(vid)});
}

sys_err_t kel_mirror_srcVlanRange_set(u32 session, kel_mirror_vlanRange_t range, u32 enable)
{
    if (sys_err_t err = _mirror_vlanSource_check(session, range.low, range.high, enable))
        return err;
    SYS_PARAM_CHK(enable && kel_chip_is_jut(), SYS_ERR_CHIP_NOT_SUPPORTED);
    SYS_LOCK(_mdbMutex);

    if (!enable)
        return _mirror_vlanSource_stop(session);

    const kel_acl_vlanRange_t vids{.lower = range.low, .upper = range.high};
    kel_acl_rsv_key_t key{.flags = KEL_ACL_RSV_VLAN_RANGE};

    SYS_ERR_CHK(kel_acl_hov_vlanRange_add(&vids, &key.vlanRangeIdx));
    return _mirror_vlanSource_start(session, key);
}
