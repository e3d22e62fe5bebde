// The counters' start-up and the debug counters of each chip family.
#include <span>

#include "plat/kel/mib/kel_mib_private.h"
#include "siblings/qoncore/ioal.h"

namespace {

constexpr u32 VARDO_CONTROL_REG = 0x3108;
constexpr u32 VARDO_CONTROL_START = 0x3;
constexpr u32 VARDO_CONTROL_DEBUG_CLEAR = 0x2;

constexpr u32 DEBUG_COUNTER_LOW_BIT = 0;
constexpr u32 DEBUG_COUNTER_MASK = 0xFFFF;
// Marks an index without a register; it reads 0 and the chip is not accessed.
constexpr u16 NO_REG = 0;

// By debug counter index: 0 to 8 are in both families, 9 to 38 only in vardo, 39 to 74 only in selko.
// clang-format off
constexpr u16 g_vardo_globalCntr_reg[] = {
    0x6A00, 0x6A18, 0x6A10, 0x6A20, 0x6A1C, 0x6A5C, 0x6A60, 0x6A34, 0x6A84,

    0x6A04, 0x6A08, 0x6A0C, 0x6A14, 0x6A24, 0x6A28, 0x6A2C, 0x6A30, 0x6A38, 0x6A3C,
    0x6A40, 0x6A44, 0x6A48, 0x6A4C, 0x6A50, 0x6A54, 0x6A58, 0x6A64, 0x6A68, 0x6A6C,
    0x6A70, 0x6A74, 0x6A78, 0x6A7C, 0x6A80, 0x6A88, 0x6A8C, 0x6A90, 0x6A94, 0x6A98,
};

// The gap of 30 entries keeps the indexes in step with vardo's table: index 38 is still empty, and
// index 39 reads 0x3E04.
constexpr u16 g_selko_globalCntr_reg[] = {
    0x3E00, 0x3E20, 0x3E30, 0x3E4C, 0x3E50, 0x3E54, 0x3E70, 0x3E58, 0x3E80,

    NO_REG, NO_REG, NO_REG, NO_REG, NO_REG, NO_REG, NO_REG, NO_REG, NO_REG, NO_REG,
    NO_REG, NO_REG, NO_REG, NO_REG, NO_REG, NO_REG, NO_REG, NO_REG, NO_REG, NO_REG,
    NO_REG, NO_REG, NO_REG, NO_REG, NO_REG, NO_REG, NO_REG, NO_REG, NO_REG, NO_REG,

    0x3E04, 0x3E08, 0x3E0C, 0x3E10, 0x3E14, 0x3E18, 0x3E1C, 0x3E24, 0x3E28, 0x3E2C, 0x3E34, 0x3E38,
    0x3E3C, 0x3E40, 0x3E44, 0x3E48, 0x3E5C, 0x3E60, 0x3E64, 0x3E68, 0x3E6C, 0x3E74, 0x3E78, 0x3E7C,
    0x3E84, 0x3E88, 0x3E8C, 0x3E90, 0x3E94, 0x3E98, 0x3E9C, 0x3EA0, 0x3EA4, 0x3EA8, 0x3EAC, 0x3EB0,
};
// clang-format on
static_assert(std::size(g_selko_globalCntr_reg) == KEL_MIB_DEBUG_COUNTERS);

// An index from KEL_MIB_DEBUG_COUNTERS up is an error, whereas one below it that the family lacks
// succeeds with 0. Vardo's table ends after index 38, so index 40 stops at the size test, before
// the table is read; in selko's, index 20 stops at NO_REG.
sys_err_t _kel_mib_debug_read(std::span<const u16> registers, u32 index, u64 *out)
{
    SYS_PARAM_CHK(index >= KEL_MIB_DEBUG_COUNTERS, SYS_ERR_OUT_OF_RANGE);
    SYS_NULL_CHK(out);

    u32 value = 0;
    if (index < registers.size() && registers[index] != NO_REG)
        SYS_ERR_XLATE_CHK(
            ioal_mem32_field_read(SYS_UNIT, registers[index], DEBUG_COUNTER_LOW_BIT, DEBUG_COUNTER_MASK, &value));
    *out = value;
    return SYS_ERR_OK;
}

// Adds to the bits already set, as 0x10 with 0x3 gives 0x13, so the register's other settings
// survive.
sys_err_t _kel_vardo_mib_control_set(u32 bits)
{
    u32 value = 0;

    SYS_ERR_XLATE_CHK(ioal_mem32_read(SYS_UNIT, VARDO_CONTROL_REG, &value));
    SYS_ERR_XLATE_CHK(ioal_mem32_write(SYS_UNIT, VARDO_CONTROL_REG, value | bits));
    return SYS_ERR_OK;
}

sys_err_t kel_vardo_mib_init()
{
    return _kel_vardo_mib_control_set(VARDO_CONTROL_START);
}

sys_err_t kel_selko_mib_init()
{
    return SYS_ERR_OK;
}

sys_err_t kel_bruna_mib_init()
{
    return SYS_ERR_OK;
}

sys_err_t kel_vardo_mib_debug_globalCntr_get(u32 index, u64 *out)
{
    return _kel_mib_debug_read(g_vardo_globalCntr_reg, index, out);
}

sys_err_t kel_selko_mib_debug_globalCntr_get(u32 index, u64 *out)
{
    return _kel_mib_debug_read(g_selko_globalCntr_reg, index, out);
}

sys_err_t kel_bruna_mib_debug_globalCntr_get(u32 index, u64 *out)
{
    // The empty span makes each index in range read 0.
    return _kel_mib_debug_read({}, index, out);
}

} // namespace

// The extern declarations in the private header give these tables external linkage; constexpr
// alone would keep them inside this file, and kel_mapper_init could not link to them.
constexpr kel_mapper_t kel_vardo_mapper = {kel_vardo_mib_init, kel_vardo_mib_debug_globalCntr_get};
constexpr kel_mapper_t kel_selko_mapper = {kel_selko_mib_init, kel_selko_mib_debug_globalCntr_get};
constexpr kel_mapper_t kel_bruna_mapper = {kel_bruna_mib_init, kel_bruna_mib_debug_globalCntr_get};

sys_err_t kel_vardo_mib_cntrDebug_clr()
{
    if (sys_err_t err = _kel_vardo_mib_control_set(0))
        return err;
    return _kel_vardo_mib_control_set(VARDO_CONTROL_DEBUG_CLEAR);
}

// Reading a counter is what clears it.
sys_err_t kel_selko_mib_cntrDebug_clr()
{
    for (u32 index = 0; index < KEL_MIB_DEBUG_COUNTERS; index++) {
        // The value is thrown away, as only the read matters. The loop can run across the gap in
        // the table, since an index without a register succeeds.
        u64 value;
        // This goes through kel_mapper, so kel_mapper_init must have chosen the selko table first;
        // with no table the call fails.
        SYS_ERR_CHK(kel_mib_debug_globalCntr_get(index, &value));
    }
    return SYS_ERR_OK;
}

// The bruna getter has no registers behind it, so there is nothing to clear.
sys_err_t kel_bruna_mib_cntrDebug_clr()
{
    return SYS_ERR_OK;
}

sys_err_t kel_vardo_mib_debug_portCntr_get()
{
    return sys_check_param(SYS_ERR_OUT_OF_RANGE);
}

sys_err_t kel_selko_mib_debug_portCntr_get()
{
    return sys_check_param(SYS_ERR_OUT_OF_RANGE);
}

sys_err_t kel_bruna_mib_debug_portCntr_get()
{
    return sys_check_param(SYS_ERR_OUT_OF_RANGE);
}
