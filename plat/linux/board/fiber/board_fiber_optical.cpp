// The modules' EEPROMs.
#include <algorithm>

#include "plat/linux/board/fiber/board_fiber_private.h"
#include "plat/linux/board/intf/board_i2c.h"

namespace {

constexpr board_fiber_page_t A0 = BOARD_FIBER_PAGE_A0, A2 = BOARD_FIBER_PAGE_A2;
constexpr u32 A0_ADDRESS = 0x50, A2_ADDRESS = 0x51, ADDRESS_SHIFT = 16;
// Must not be less than the largest `reads` in the table, as it sizes the buffer that
// board_fiber_opticalStatus_get fills.
constexpr u32 MAX_FIELD_WORDS = 4;

// `size` is the number of bytes `get` reads. It also spaces repeated reads, so the two must match.
struct read_t {
    sys_err_t (*get)(const board_i2c_t *, u32, u32 *);
    u32 size;
};

constexpr read_t BYTE = {i2c_byte_get, 1}, HALF = {i2c_halfWord_get, 2}, WORD = {i2c_word_get, 4};

// A field covers `reads` times the read's size in bytes: four WORD reads from offset 20 take bytes
// 20 to 35. `trace` needs a %s for the port and then one %x for each read.
struct field_t {
    board_fiber_field_t id;
    board_fiber_page_t page;
    u32 offset;
    read_t read;
    u32 reads; // each fills one word
    const char *trace;
};

// Entries may overlap. COMPLIANCE takes bytes 3 to 10, which include those of ETH_COMPLIANCE and
// FIBER_TYPE. VENDOR_OUI takes bytes 37 to 40, so its lowest byte is the first of VENDOR_PN.
// Limits such as TEMPERATURE_ALARM are two half words, each returned in a word of its own.
constexpr field_t fields[] = {
    {BOARD_FIBER_BR_NOMINAL, A0, 12, BYTE, 1, "%s get br nominal: %x\n"},
    {BOARD_FIBER_VENDOR_NAME, A0, 20, WORD, 4, "%s get vendor name: %x %x %x %x\n"},
    {BOARD_FIBER_VENDOR_PN, A0, 40, WORD, 4, "%s get vendor pn: %x %x %x %x\n"},
    {BOARD_FIBER_CABLE_LENGTH, A0, 18, BYTE, 1, "%s get cable length: %x\n"},
    {BOARD_FIBER_IDENTIFIER, A0, 0, BYTE, 1, "%s get transceiver: %x\n"},
    {BOARD_FIBER_CONNECTOR, A0, 2, BYTE, 1, "%s get connect type: %x\n"},
    {BOARD_FIBER_COMPLIANCE, A0, 3, WORD, 2, "%s get compliance code: %x %x\n"},
    {BOARD_FIBER_FIBER_TYPE, A0, 9, BYTE, 1, "%s get fiber type: %x\n"},
    {BOARD_FIBER_ETH_COMPLIANCE, A0, 6, BYTE, 1, "%s get eth compliance code: %x\n"},
    {BOARD_FIBER_DISTANCE, A0, 14, HALF, 1, "%s get tx distance: %x\n"},
    {BOARD_FIBER_WAVELENGTH, A0, 60, HALF, 1, "%s get wave length type: %x\n"},
    {BOARD_FIBER_VENDOR_OUI, A0, 37, WORD, 1, "%s get vendor OUI: %x\n"},
    {BOARD_FIBER_VENDOR_REV, A0, 56, WORD, 1, "%s get vendor rev: %x\n"},
    {BOARD_FIBER_VENDOR_SN, A0, 68, WORD, 4, "%s get vendor sn: %x %x %x %x\n"},
    {BOARD_FIBER_DATE_YEAR, A0, 84, HALF, 1, "%s get datecode year: %x\n"},
    {BOARD_FIBER_DATE_MONTH, A0, 86, HALF, 1, "%s get datecode month: %x\n"},
    {BOARD_FIBER_DATE_DAY, A0, 88, HALF, 1, "%s get datecode year day: %x\n"},
    {BOARD_FIBER_TEMPERATURE, A2, 96, HALF, 1, "%s get DDM temperature: %x\n"},
    {BOARD_FIBER_TEMPERATURE_SLOPE, A2, 84, WORD, 1, "%s get DDM temperature slope: %x\n"},
    {BOARD_FIBER_TEMPERATURE_ALARM, A2, 0, HALF, 2, "%s get DDM temperature alarm: %x %x\n"},
    {BOARD_FIBER_TEMPERATURE_WARN, A2, 4, HALF, 2, "%s get DDM temperature warn: %x %x\n"},
    {BOARD_FIBER_DDM_TYPE, A0, 92, BYTE, 1, "%s get DDM: %x\n"},
    {BOARD_FIBER_VOLTAGE, A2, 98, HALF, 1, "%s get DDM voltage: %x\n"},
    {BOARD_FIBER_VOLTAGE_SLOPE, A2, 88, WORD, 1, "%s get DDM voltage slope: %x\n"},
    {BOARD_FIBER_VOLTAGE_ALARM, A2, 8, HALF, 2, "%s get DDM voltage alarm: %x %x\n"},
    {BOARD_FIBER_VOLTAGE_WARN, A2, 12, HALF, 2, "%s get DDM voltage warn: %x %x\n"},
    {BOARD_FIBER_TX_BIAS, A2, 100, HALF, 1, "%s get DDM tx bias: %x\n"},
    {BOARD_FIBER_TX_BIAS_SLOPE, A2, 76, WORD, 1, "%s get DDM tx bias slope: %x\n"},
    {BOARD_FIBER_TX_BIAS_ALARM, A2, 16, HALF, 2, "%s get DDM tx bias alarm: %x %x\n"},
    {BOARD_FIBER_TX_BIAS_WARN, A2, 20, HALF, 2, "%s get DDM tx bias warn: %x %x\n"},
    {BOARD_FIBER_TX_POWER, A2, 102, HALF, 1, "%s get DDM tx power: %x\n"},
    {BOARD_FIBER_TX_POWER_SLOPE, A2, 80, WORD, 1, "%s get DDM tx power slope: %x\n"},
    {BOARD_FIBER_TX_POWER_ALARM, A2, 24, HALF, 2, "%s get DDM tx power alarm: %x %x\n"},
    {BOARD_FIBER_TX_POWER_WARN, A2, 28, HALF, 2, "%s get DDM tx power warn: %x %x\n"},
    {BOARD_FIBER_RX_POWER, A2, 104, HALF, 1, "%s get DDM rx power: %x\n"},
    {BOARD_FIBER_RX_POWER_4, A2, 56, WORD, 1, "%s get DDM rx power4: %x\n"},
    {BOARD_FIBER_RX_POWER_3, A2, 60, WORD, 1, "%s get DDM rx power3: %x\n"},
    {BOARD_FIBER_RX_POWER_2, A2, 64, WORD, 1, "%s get DDM rx power2: %x\n"},
    {BOARD_FIBER_RX_POWER_1, A2, 68, WORD, 1, "%s get DDM rx power1: %x\n"},
    {BOARD_FIBER_RX_POWER_0, A2, 72, WORD, 1, "%s get DDM rx power0: %x\n"},
    {BOARD_FIBER_RX_POWER_ALARM, A2, 32, HALF, 2, "%s get DDM rx power alarm: %x %x\n"},
    {BOARD_FIBER_RX_POWER_WARN, A2, 36, HALF, 2, "%s get DDM rx power warn: %x %x\n"},
    {BOARD_FIBER_ALARM_FLAGS, A2, 112, HALF, 1, "%s get DDM alarm flag: %x\n"},
    {BOARD_FIBER_WARN_FLAGS, A2, 116, HALF, 1, "%s get DDM warn flag: %x\n"},
    {BOARD_FIBER_STATUS, A2, 110, BYTE, 1, "%s get DDM optinal status: %x\n"},
    {BOARD_FIBER_ENHANCED_OPTIONS, A0, 93, BYTE, 1, "%s get enhance option: %x\n"},
};

// Null until the init below has run; port lookups then find no row.
const board_fiber_conf_t *fiber;

const field_t *_fiber_field_find(u32 id)
{
    const field_t *field = std::ranges::find(fields, id, &field_t::id);

    return field == std::end(fields) ? nullptr : field;
}

// Puts the device address in the upper half and the byte offset in the lower: A2 with offset 96
// gives 0x510060. The i2c reads pass on only the low byte, here 0x60, since the device is chosen
// by its board_i2c_t. Any page other than A0 counts as A2.
constexpr u32 _fiber_reg(u32 page, u32 offset)
{
    return (page == A0 ? A0_ADDRESS : A2_ADDRESS) << ADDRESS_SHIFT | offset;
}

} // namespace

sys_err_t board_fiber_optical_init(const board_fiber_conf_t *conf)
{
    if (!conf->optical)
        return SYS_ERR_FAILED;

    for (const board_fiber_opticalConf_t &row : std::span(conf->optical, conf->count))
        for (const board_i2c_t *device : {row.a0, row.a2})
            if (device)
                i2c_dev_init(device);
    // Published after the loop because i2c_dev_init creates the mutex that the reads take. A
    // device that fails to initialise does not stop the others or the start.
    sys_publish(fiber, conf);
    return SYS_ERR_OK;
}

const board_i2c_t *board_fiber_pageDevice_ret(u32 lport, u32 page)
{
    const board_fiber_opticalConf_t *row =
        fiber_row_find(sys_read_published(fiber), &board_fiber_conf_t::optical, lport);

    // Callers get null for an unknown port, before the init, and also when the row has no device
    // for the page.
    if (!row)
        return nullptr;
    return page == A0 ? row->a0 : row->a2;
}

u32 board_fiber_fieldReg_ret(board_fiber_field_t id)
{
    const field_t *field = _fiber_field_find(id);

    // 0 is free to mean an unknown field, since a real result has 0x50 or 0x51 in its upper half.
    return field ? _fiber_reg(field->page, field->offset) : 0;
}

sys_err_t board_fiber_opticalStatus_get(u32 lport, u32 id, u32 *words)
{
    const field_t *field = _fiber_field_find(id);
    // An unknown field is looked up on page A0, so that a port without a device fails whatever the
    // id. With a device, an unknown id returns SYS_ERR_OK and leaves `words` untouched.
    const board_i2c_t *device = board_fiber_pageDevice_ret(lport, field ? field->page : A0);
    u32 seen[MAX_FIELD_WORDS] = {};

    if (!device)
        return SYS_ERR_FAILED;
    if (!field)
        return SYS_ERR_OK;

    for (u32 i = 0; i < field->reads; i++) {
        // The offset advances by the read size: the fourth word of VENDOR_NAME is at 20 + 3 * 4 =
        // 32. These getters turn a failed transfer into 0 with SYS_ERR_OK, so a module that does
        // not answer yields zeros, not an error.
        SYS_ERR_CHK(field->read.get(device, _fiber_reg(field->page, field->offset + i * field->read.size), &seen[i]));
        // Copied word by word, so the caller's array needs only as many words as the field has
        // reads, while `seen` always has the four that the trace call passes.
        words[i] = seen[i];
    }
    SYS_DBG(SYS_COMP_FIBER, SYS_DBG_DETAIL, field->trace, sys_port_lPortStr_ret(lport), seen[0], seen[1], seen[2],
            seen[3]);
    return SYS_ERR_OK;
}

sys_err_t board_fiber_opticalRaw_get(u32 lport, u32 offset, u32 page, u8 *byte)
{
    const board_i2c_t *device = board_fiber_pageDevice_ret(lport, page);
    u32 value;

    if (!device)
        return SYS_ERR_FAILED;

    // Read into a full word first, as i2c_byte_get needs a u32 to write to. Only the low byte of
    // `offset` reaches the device.
    SYS_ERR_CHK(i2c_byte_get(device, _fiber_reg(page, offset), &value));
    *byte = u8(value);
    return SYS_ERR_OK;
}
