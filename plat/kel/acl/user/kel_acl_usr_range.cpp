// The L4 port range checkers that ACEs refer to, on any family. The engine keeps them, under its own mutex.
#include "plat/kel/acl/user/kel_acl_usr_private.h"

namespace {

// Translates port ranges between the record that callers use and the checker record of the chip
// family, then passes them to that family's functions. The hov record takes the direction as it
// is, so the numbers asserted here must agree; the jut record has a type instead, which two
// helpers convert each way. The bound on checker indexes, which the ACE check and the release
// share, also depends on the family.
static_assert(u32(KEL_ACL_L4_SOURCE) == QON_L4_SOURCE && u32(KEL_ACL_L4_DESTINATION) == QON_L4_DESTINATION &&
              u32(KEL_ACL_L4_EITHER) == QON_L4_EITHER);

u32 _kel_acl_rangeType_ret(u32 direction)
{
    if (direction == KEL_ACL_L4_SOURCE)
        return QON_RANGE_L4_SPORT;
    // A direction that is neither source nor destination gives the checker for either port.
    return direction == KEL_ACL_L4_DESTINATION ? QON_RANGE_L4_DPORT : QON_RANGE_L4_PORT;
}

u32 _kel_acl_rangeDirection_ret(u32 type)
{
    if (type == QON_RANGE_L4_SPORT)
        return KEL_ACL_L4_SOURCE;
    return type == QON_RANGE_L4_DPORT ? KEL_ACL_L4_DESTINATION : KEL_ACL_L4_EITHER;
}

// A template, because the two families' records have only `lower` and `upper` in common; the
// caller works out the direction.
void _kel_acl_range_fill(kel_acl_l4portRange_t *range, const auto &checker, u32 direction)
{
    range->lower = checker.lower;
    range->upper = checker.upper;
    range->direction = direction;
}

} // namespace

sys_err_t kel_acl_l4port_range_set(const kel_acl_l4portRange_t *range, u8 *idx)
{
    u32 index = 0;

    SYS_NULL_CHK(range);
    SYS_NULL_CHK(idx);

    if (kel_chip_is_hov()) {
        kel_acl_hovL4Range_t checker{.upper = range->upper, .lower = range->lower, .direction = range->direction};
        SYS_ERR_CHK(kel_acl_hov_l4portRange_add(&checker, &index));
    } else if (kel_chip_is_jut()) {
        // Filled by position: the upper bound comes before the lower one.
        kel_acl_rangeChk_t checker{_kel_acl_rangeType_ret(range->direction), range->upper, range->lower};
        SYS_ERR_CHK(kel_acl_jut_entryRange_add(&checker, &index));
    }
    *idx = index;
    return SYS_ERR_OK;
}

sys_err_t kel_acl_l4port_range_get(kel_acl_l4portRange_t *range, u8 idx)
{
    SYS_NULL_CHK(range);
    SYS_PARAM_CHK(idx >= KEL_ACL_RANGE_CHECKS, SYS_ERR_INPUT);

    if (kel_chip_is_hov()) {
        kel_acl_hovL4Range_t checker;
        SYS_ERR_CHK(kel_acl_hov_l4portRange_get(idx, &checker));
        _kel_acl_range_fill(range, checker, checker.direction);
    } else if (kel_chip_is_jut()) {
        kel_acl_rangeChk_t checker;
        SYS_ERR_CHK(kel_acl_jut_entryRange_get(idx, &checker));
        _kel_acl_range_fill(range, checker, _kel_acl_rangeDirection_ret(checker.type));
    }
    return SYS_ERR_OK;
}

sys_err_t kel_acl_l4port_range_del(u8 idx)
{
    if (kel_chip_is_hov())
        SYS_ERR_CHK(kel_acl_hov_l4portRange_del(idx));
    else if (kel_chip_is_jut())
        SYS_ERR_CHK(kel_acl_jut_entryRange_del(idx));
    return SYS_ERR_OK;
}

u32 _kel_acl_usr_checkers_ret()
{
    return kel_chip_is_jut() ? KEL_ACL_RANGE_CHECKS : KEL_ACL_L4PORT_RANGES;
}

// Source and destination count separately: an ACE that names checker 3 for both gives back two
// references. Results are ignored, so a failure on the first does not keep the second from being
// released.
void _kel_acl_usr_ranges_release(u32 type, const kel_acl_ace_t &ace)
{
    const kel_acl_usr_ipField_t &ip = ace.field.ip;

    if (type == KEL_ACL_USR_MAC)
        return;
    // A refused ACE may name a checker that does not exist.
    if (ip.l4SportRangeCare && ip.l4SportRangeIdx < _kel_acl_usr_checkers_ret())
        kel_acl_l4port_range_del(ip.l4SportRangeIdx);
    if (ip.l4DportRangeCare && ip.l4DportRangeIdx < _kel_acl_usr_checkers_ret())
        kel_acl_l4port_range_del(ip.l4DportRangeIdx);
}
