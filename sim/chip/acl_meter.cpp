// Meters and range checkers: tables that rules refer to by index.
#include "sim/chip/acl.h"

namespace {

// `rows` is how many of them the chip has; a family without the table has none.
qon_err_t row_check(u32 index, u32 rows)
{
    // Comes before the index test, so that a missing table answers "not supported" for every index
    // rather than "bad input".
    SIM_SDK_CHK(rows == 0, QON_ERR_CHIP_NOT_SUPPORTED);
    SIM_SDK_CHK(index >= rows, QON_ERR_INPUT);
    return QON_ERR_OK;
}

// Shared by the setters of all tables. Everything is checked before the lock is taken, so a
// refused call leaves the table as it was, and the row is then replaced as a whole.
template <typename Row> qon_err_t row_set(sim_caller caller, Row *table, u32 rows, u32 index, const Row *value)
{
    SIM_SDK_TRY(caller.admit());
    SIM_SDK_TRY(row_check(index, rows));
    SIM_SDK_CHK(value == nullptr, QON_ERR_NULL_POINTER);

    os_spin_guard guard(sim_lock);
    table[index] = *value;
    return QON_ERR_OK;
}

template <typename Row> qon_err_t row_get(sim_caller caller, const Row *table, u32 rows, u32 index, Row *value)
{
    SIM_SDK_TRY(caller.admit());
    SIM_SDK_TRY(row_check(index, rows));

    // The row is copied out under the lock that row_set writes under, so a reader cannot see half
    // of a new row.
    os_spin_guard guard(sim_lock);
    return sim_acl_answer(value, table[index]);
}

// Zero rows make row_check refuse each mode on bruna as not supported, without a family test in
// the callers.
u32 meter_modes()
{
    return sim_acl_is_bruna() ? 0 : u32{QON_METER_MODE_END};
}

} // namespace

qon_err_t qon_pie_meterEntry_set(u32 unit, u32 meter, const qon_pie_meterEntry_t *entry)
{
    return row_set(unit, sim_acl.meter, sim_board.device.max_num_of_metering, meter, entry);
}

qon_err_t qon_pie_meterEntry_get(u32 unit, u32 meter, qon_pie_meterEntry_t *entry)
{
    return row_get(unit, sim_acl.meter, sim_board.device.max_num_of_metering, meter, entry);
}

qon_err_t qon_acl_meterMode_set(u32 unit, u32 index, u32 mode)
{
    const sys_dev_info_t &chip = sim_board.device;
    // On vardo the index is that of a single meter, on selko that of a block of meters, so the
    // limit for `index` differs.
    bool byMeter = sim_board.family() == SIM_FAMILY_VARDO;

    SIM_SDK_ENTER(unit);
    // The mode is checked first. On bruna this already ends the call, before the index is looked
    // at.
    SIM_SDK_TRY(row_check(mode, meter_modes()));
    SIM_SDK_TRY(row_check(index, byMeter ? chip.max_num_of_metering : chip.max_num_of_meter_block));

    sim_acl.meterMode[index] = mode;
    return QON_ERR_OK;
}

qon_err_t qon_acl_meterBurstSize_set(u32 unit, u32 mode, const qon_acl_meterBurst_t *burst)
{
    // The mode itself is the row: all meters of one mode share a burst setting.
    return row_set(unit, sim_acl.meterBurst, meter_modes(), mode, burst);
}

qon_err_t qon_acl_meterBurstSize_get(u32 unit, u32 mode, qon_acl_meterBurst_t *burst)
{
    return row_get(unit, sim_acl.meterBurst, meter_modes(), mode, burst);
}

qon_err_t qon_pie_meterIncludeIfg_set(u32 unit, u32 enable)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(enable > SYS_ENABLED, QON_ERR_INPUT);

    // Kept the other way round, so a stored zero reads back as enabled.
    sim_acl.meterExcludesIfg = !enable;
    return QON_ERR_OK;
}

qon_err_t qon_pie_meterIncludeIfg_get(u32 unit, u32 *enable)
{
    SIM_SDK_ENTER(unit);
    return sim_acl_answer(enable, !sim_acl.meterExcludesIfg);
}

// Row `index` is what ranges_check turns into bit `index` of vidRanges[0]; a rule refers to it by
// masking that bit.
qon_err_t qon_acl_rangeCheckVid_set(u32 unit, u32 index, const qon_acl_vidRange_t *range)
{
    return row_set(unit, sim_acl.vidRange, sim_board.device.max_num_of_range_check_vid, index, range);
}

qon_err_t qon_acl_rangeCheckVid_get(u32 unit, u32 index, qon_acl_vidRange_t *range)
{
    return row_get(unit, sim_acl.vidRange, sim_board.device.max_num_of_range_check_vid, index, range);
}

// These rows also have a direction, which chooses the port that is compared.
qon_err_t qon_acl_rangeCheckL4Port_set(u32 unit, u32 index, const qon_acl_l4PortRange_t *range)
{
    return row_set(unit, sim_acl.portRange, sim_board.device.max_num_of_range_check_l4Port, index, range);
}

qon_err_t qon_acl_rangeCheckL4Port_get(u32 unit, u32 index, qon_acl_l4PortRange_t *range)
{
    return row_get(unit, sim_acl.portRange, sim_board.device.max_num_of_range_check_l4Port, index, range);
}

// The type of the row chooses what is compared: a VID, a port or the frame length. The hits go to
// portRanges, as those of the L4 port checkers do.
qon_err_t qon_pie_rangeCheck_set(u32 unit, u32 index, const qon_pie_rangeCheck_t *range)
{
    return row_set(unit, sim_acl.range, sim_board.device.max_num_of_range_check, index, range);
}

qon_err_t qon_pie_rangeCheck_get(u32 unit, u32 index, qon_pie_rangeCheck_t *range)
{
    return row_get(unit, sim_acl.range, sim_board.device.max_num_of_range_check, index, range);
}
