/*
 * Reads and clears the counters of a logical port by going over the front ports behind it. The
 * getters are generated from kel_mib_counter.def, and each goes to a sum, excess or wide helper.
 * Those share _kel_mib_members_sum, which is handed either the plain port read or the one that
 * extends 32-bit counters. The debug counters go through kel_mapper, which has to be chosen before
 * kel_mib_init runs.
 */
#include <initializer_list>

#include "plat/kel/mib/kel_mib_private.h"
#include "plat/kel/sys/kel_chip.h"

namespace {

using kel_mib_types_t = std::initializer_list<kel_mib_cntrType_t>;

constexpr kel_mib_cntrType_t CPU_PACKET_TYPES[] = {
    QON_STAT_OUT_64,          QON_STAT_OUT_65_TO_127,    QON_STAT_OUT_128_TO_255, QON_STAT_OUT_256_TO_511,
    QON_STAT_OUT_512_TO_1023, QON_STAT_OUT_1024_TO_1518, QON_STAT_OUT_OVERSIZE,   QON_STAT_OUT_UNDERSIZE,
    QON_STAT_JABBERS,         QON_STAT_FRAGMENTS,
};

// With two types and a trunk of three members, six readings are added; a trunk without members
// gives 0. The first failed read ends the sum, and *out then holds the part added so far.
sys_err_t _kel_mib_members_sum(u32 lport, u64 *out, kel_mib_types_t types, decltype(kel_mib_port_read) *read)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(out);

    sys_logic_portmask_t members;
    SYS_ERR_CHK(kel_mib_members_get(lport, &members));

    *out = 0;
    for (kel_mib_cntrType_t type : types) {
        for (u32 member : members) {
            u64 value;
            if (sys_err_t err = read(member, type, &value))
                return err;
            *out += value;
        }
    }
    return SYS_ERR_OK;
}

sys_err_t _kel_mib_sum_get(u32 lport, u64 *out, kel_mib_types_t types)
{
    return _kel_mib_members_sum(lport, out, types, kel_mib_port_read);
}

struct kel_mib_excess_t {
    kel_mib_cntrType_t first, second, less;
};

// Gives first + second - less, as 10 + 5 - 3 = 12. The counters are read one after another, so
// less can come out ahead; the result then stops at 0 and does not wrap round to a huge number.
sys_err_t _kel_mib_excess_get(u32 lport, u64 *out, kel_mib_excess_t types)
{
    u64 less;

    if (sys_err_t err = _kel_mib_sum_get(lport, out, {types.first, types.second}))
        return err;
    if (sys_err_t err = _kel_mib_sum_get(lport, &less, {types.less}))
        return err;
    *out = *out > less ? *out - less : 0;
    return SYS_ERR_OK;
}

struct kel_mib_wide_t {
    kel_mib_cntrType_t hov, jut;
};

sys_err_t _kel_mib_wide_get(u32 lport, u64 *out, kel_mib_wide_t types)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(out);

    // The hov type must be one that kel_mib_wrap_read extends; for others it answers
    // SYS_ERR_INPUT.
    if (kel_chip_is_hov())
        return _kel_mib_members_sum(lport, out, {types.hov}, kel_mib_wrap_read);
    return kel_chip_is_jut() ? _kel_mib_sum_get(lport, out, {types.jut}) : _kel_mapper_unavail();
}

} // namespace

// The braces let one macro serve three parameter types: a list of types for sum, three types for
// excess and two for wide.
#define KEL_MIB_COUNTER(getter, command, reader, ...)              \
    sys_err_t getter(u32 lport, u64 *out)                          \
    {                                                              \
        return _kel_mib_##reader##_get(lport, out, {__VA_ARGS__}); \
    }
#include "plat/kel/mib/kel_mib_counter.def"
#undef KEL_MIB_COUNTER

sys_err_t kel_mib_members_get(u32 lport, sys_logic_portmask_t *members)
{
    *members = {};
    // Trunks are numbered on from the front ports: with 28 of those, logical port 30 is trunk 2.
    if (sys_port_isTrunk_ret(lport))
        return sys_trunk_member_get(lport - sys_front_port_num_ret(), members);

    members->set(lport);
    return SYS_ERR_OK;
}

sys_err_t kel_mib_port_read(u32 lport, kel_mib_cntrType_t type, u64 *value)
{
    sys_physic_port_t phys;

    *value = 0;
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_XLATE_CHK(qon_stat_port_get(phys.unit, phys.port, type, value));
    return SYS_ERR_OK;
}

sys_err_t kel_mib_dot1dTpLearnedEntryDiscards_get(u64 *out)
{
    SYS_NULL_CHK(out);

    SYS_ERR_XLATE_CHK(qon_stat_global_get(SYS_UNIT, QON_STAT_LEARNED_ENTRY_DISCARDS, out));
    return SYS_ERR_OK;
}

sys_err_t kel_mib_cpuStatsPkts_get(u64 *out)
{
    SYS_NULL_CHK(out);

    *out = 0;
    for (kel_mib_cntrType_t type : CPU_PACKET_TYPES) {
        u64 value = 0;
        SYS_ERR_XLATE_CHK(qon_stat_port_get(SYS_UNIT, sys_cpu_port_ret(SYS_UNIT), type, &value));
        *out += value;
    }
    return SYS_ERR_OK;
}

sys_err_t kel_mib_debug_globalCntr_get(u32 index, u64 *out)
{
    return kel_mapper ? kel_mapper->mib_debug_globalCntr_get(index, out) : _kel_mapper_unavail();
}

sys_err_t kel_mib_cntr_clr(u32 lport)
{
    SYS_LPORT_CHK(lport);

    sys_logic_portmask_t members;
    SYS_ERR_CHK(kel_mib_members_get(lport, &members));
    // A failure ends the loop and leaves the members before it cleared.
    for (u32 member : members)
        if (sys_err_t err = kel_mib_wrap_clear(member))
            return err;
    return SYS_ERR_OK;
}

sys_err_t kel_mib_init()
{
    if (kel_mapper == nullptr)
        return _kel_mapper_unavail();

    SYS_ERR_CHK(kel_mib_wrap_start());
    return kel_mapper->mib_init();
}
