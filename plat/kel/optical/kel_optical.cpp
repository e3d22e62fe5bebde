/*
 * Answers reads of single SFP module items and prints a raw dump of the modules to a seq_file. An
 * item read looks up its row in a constant table and puts the listed board fields into consecutive
 * words of the caller's buffer. The dump goes over the logical ports, takes those with fiber or
 * combo media, and prints page A0, whose contents decide whether page A2 follows. Both paths ask
 * the board for presence before they read a module, and nothing is kept between calls.
 */
#include "plat/kel/optical/kel_optical.h"

#include <algorithm>
#include <array>

#include "os/proc.h"
#include "plat/common/sys.h"
#include "plat/linux/board/fiber/board_fiber.h"

namespace {

constexpr u32 MAX_ITEM_FIELDS = 5;

// A row with fewer than MAX_ITEM_FIELDS fields is filled up with zeros by its initializer, and the
// first zero ends it. A board field whose value is 0 can therefore not be listed.
struct item_t {
    kel_optical_item_t item;
    u8 fields[MAX_ITEM_FIELDS]; // where there are several, each is one word
};

constexpr item_t items[] = {
    {KEL_OPTICAL_BR_NOMINAL, {BOARD_FIBER_BR_NOMINAL}},
    {KEL_OPTICAL_VENDOR_NAME, {BOARD_FIBER_VENDOR_NAME}},
    {KEL_OPTICAL_VENDOR_PN, {BOARD_FIBER_VENDOR_PN}},
    {KEL_OPTICAL_CABLE_LENGTH, {BOARD_FIBER_CABLE_LENGTH}},
    {KEL_OPTICAL_IDENTIFIER, {BOARD_FIBER_IDENTIFIER}},
    {KEL_OPTICAL_CONNECTOR, {BOARD_FIBER_CONNECTOR}},
    {KEL_OPTICAL_COMPLIANCE, {BOARD_FIBER_COMPLIANCE}},
    {KEL_OPTICAL_FIBER_TYPE, {BOARD_FIBER_FIBER_TYPE}},
    {KEL_OPTICAL_ETH_COMPLIANCE, {BOARD_FIBER_ETH_COMPLIANCE}},
    {KEL_OPTICAL_DISTANCE, {BOARD_FIBER_DISTANCE}},
    {KEL_OPTICAL_VENDOR_OUI, {BOARD_FIBER_VENDOR_OUI}},
    {KEL_OPTICAL_VENDOR_REV, {BOARD_FIBER_VENDOR_REV}},
    {KEL_OPTICAL_VENDOR_SN, {BOARD_FIBER_VENDOR_SN}},
    {KEL_OPTICAL_WAVELENGTH, {BOARD_FIBER_WAVELENGTH}},
    {KEL_OPTICAL_DATE_CODE, {BOARD_FIBER_DATE_YEAR, BOARD_FIBER_DATE_MONTH, BOARD_FIBER_DATE_DAY}},
    {KEL_OPTICAL_DDM_TYPE, {BOARD_FIBER_DDM_TYPE}},
    {KEL_OPTICAL_ENHANCED_OPTIONS, {BOARD_FIBER_ENHANCED_OPTIONS}},
    {KEL_OPTICAL_TEMPERATURE, {BOARD_FIBER_TEMPERATURE}},
    {KEL_OPTICAL_TEMPERATURE_SLOPE, {BOARD_FIBER_TEMPERATURE_SLOPE}},
    {KEL_OPTICAL_TEMPERATURE_ALARM, {BOARD_FIBER_TEMPERATURE_ALARM}},
    {KEL_OPTICAL_TEMPERATURE_WARN, {BOARD_FIBER_TEMPERATURE_WARN}},
    {KEL_OPTICAL_VOLTAGE, {BOARD_FIBER_VOLTAGE}},
    {KEL_OPTICAL_VOLTAGE_SLOPE, {BOARD_FIBER_VOLTAGE_SLOPE}},
    {KEL_OPTICAL_VOLTAGE_ALARM, {BOARD_FIBER_VOLTAGE_ALARM}},
    {KEL_OPTICAL_VOLTAGE_WARN, {BOARD_FIBER_VOLTAGE_WARN}},
    {KEL_OPTICAL_TX_BIAS, {BOARD_FIBER_TX_BIAS}},
    {KEL_OPTICAL_TX_BIAS_SLOPE, {BOARD_FIBER_TX_BIAS_SLOPE}},
    {KEL_OPTICAL_TX_BIAS_ALARM, {BOARD_FIBER_TX_BIAS_ALARM}},
    {KEL_OPTICAL_TX_BIAS_WARN, {BOARD_FIBER_TX_BIAS_WARN}},
    {KEL_OPTICAL_TX_POWER, {BOARD_FIBER_TX_POWER}},
    {KEL_OPTICAL_TX_POWER_SLOPE, {BOARD_FIBER_TX_POWER_SLOPE}},
    {KEL_OPTICAL_TX_POWER_ALARM, {BOARD_FIBER_TX_POWER_ALARM}},
    {KEL_OPTICAL_TX_POWER_WARN, {BOARD_FIBER_TX_POWER_WARN}},
    {KEL_OPTICAL_RX_POWER, {BOARD_FIBER_RX_POWER}},
    {KEL_OPTICAL_RX_POWER_CALIBRATION,
     {BOARD_FIBER_RX_POWER_0, BOARD_FIBER_RX_POWER_1, BOARD_FIBER_RX_POWER_2, BOARD_FIBER_RX_POWER_3,
      BOARD_FIBER_RX_POWER_4}},
    {KEL_OPTICAL_RX_POWER_ALARM, {BOARD_FIBER_RX_POWER_ALARM}},
    {KEL_OPTICAL_RX_POWER_WARN, {BOARD_FIBER_RX_POWER_WARN}},
    {KEL_OPTICAL_STATUS, {BOARD_FIBER_STATUS}},
    {KEL_OPTICAL_ALARM_FLAGS, {BOARD_FIBER_ALARM_FLAGS}},
    {KEL_OPTICAL_WARN_FLAGS, {BOARD_FIBER_WARN_FLAGS}},
};

// Each line prints 16 full bytes, so DUMP_SIZE must stay a multiple of DUMP_LINE: 128 / 16 gives 8
// lines.
constexpr u32 DUMP_SIZE = 128, DUMP_LINE = 16;
// Bit 6 of byte 92 on page A0 tells that the module has diagnostics: 0x68 & 0x40 is nonzero, so A2
// is dumped too; with 0x00 it is not.
constexpr u32 DDM_TYPE_OFFSET = 92, DDM_IMPLEMENTED = 0x40;

using page_t = std::array<u8, DUMP_SIZE>;

void _kel_optical_line_dump(seq_file *file, u32 offset, std::span<const u8> bytes)
{
    os_seq_printf(file, "%02x : ", offset);
    for (u32 i = 0; i < DUMP_LINE; i++)
        os_seq_printf(file, "%s%02x", i == DUMP_LINE / 2 ? "  " : "", bytes[i]);
    os_seq_printf(file, "           ");
    for (u8 byte : bytes)
        os_seq_printf(file, "%c", byte >= ' ' && byte <= '~' ? byte : '.');
    os_seq_printf(file, "\n");
}

page_t _kel_optical_page_dump(seq_file *file, u32 lport, board_fiber_page_t page)
{
    // Zeroed because the results of the reads are not looked at: a byte that the board does not
    // fill in prints as 00.
    page_t bytes{};

    for (u32 offset = 0; offset < DUMP_SIZE; offset++)
        board_fiber_opticalRaw_get(lport, offset, page, &bytes[offset]);
    for (u32 offset = 0; offset < DUMP_SIZE; offset += DUMP_LINE)
        _kel_optical_line_dump(file, offset, {&bytes[offset], DUMP_LINE});
    return bytes;
}

void _kel_optical_port_dump(seq_file *file, u32 lport)
{
    char name[SYS_PORT_NAME_SIZE];
    u32 present;

    // A port whose presence or name cannot be had is left out, and the dump goes on with the next.
    if (board_fiber_detectStatus_get(lport, &present) || sys_port_lPort2uStr(lport, SYS_PORT_FORM_SHORT, name))
        return;
    if (!present)
        return os_seq_printf(file, "Port %s: SFP is not present\n", name);

    os_seq_printf(file, "\nPort %s:\n", name);
    if (_kel_optical_page_dump(file, lport, BOARD_FIBER_PAGE_A0)[DDM_TYPE_OFFSET] & DDM_IMPLEMENTED) {
        os_seq_printf(file, "Port %s is with DDM:\n", name);
        _kel_optical_page_dump(file, lport, BOARD_FIBER_PAGE_A2);
        os_seq_printf(file, "\n");
    }
}

} // namespace

sys_err_t kel_optical_data_get(u32 lport, u32 item, u32 *data)
{
    // The search only compares, so it may run before the checks; `row` is not dereferenced until
    // the end of the table has been ruled out.
    const item_t *row = std::ranges::find(items, item, &item_t::item);
    u32 present;

    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK(row == std::end(items), SYS_ERR_INPUT);
    SYS_NULL_CHK(data);

    SYS_ERR_CHK(board_fiber_detectStatus_get(lport, &present));
    // Ends at the first zero field or after five: KEL_OPTICAL_DATE_CODE writes year, month and day
    // to data[0] to data[2] and stops at fields[3], while KEL_OPTICAL_RX_POWER_CALIBRATION fills
    // all five. If a read fails, the words before it have already been written.
    for (u32 i = 0; present && i < MAX_ITEM_FIELDS && row->fields[i]; i++)
        SYS_ERR_CHK(board_fiber_opticalStatus_get(lport, row->fields[i], &data[i]));
    return SYS_ERR_OK;
}

int kel_optical_proc_dump(seq_file *file)
{
    for (u32 lport : logic_ports())
        if (u32 media = sys_port_lPortMedia_ret(lport); media == SYS_PORT_MEDIA_FIBER || media == SYS_PORT_MEDIA_COMBO)
            _kel_optical_port_dump(file, lport);
    return SYS_ERR_OK;
}
