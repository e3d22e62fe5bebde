#include <array>

#include "os/console.h"
#include "plat/common/sys_check.h"

namespace {

struct sys_err_entry_t {
    qon_err_t chipCode; // QON_ERR_END in a row that stands for no chip code
    sys_err_t code;
    const char *text;
};

constexpr sys_err_entry_t error_table[] = {
#define SYS_ERROR(name, value, text) {QON_ERR_END, name, text},
#define SYS_CHIP_ERROR(name, value, text, chip) {chip, name, text},
#define SYS_BARE_ERROR(name, value)
#include <tov/error.def>
};

// Failures of devices, files and locks mean nothing to an operator, who is shown only their number.
constexpr sys_err_t FIRST_INTERNAL = SYS_ERR_DEV_ID;
constexpr sys_err_t LAST_INTERNAL = SYS_ERR_SOCKET;

struct internal_text_t {
    char text[sizeof("Unspecified error(0x000)")] = "Unspecified error(0x000)";
};

constexpr auto internal_texts = [] {
    std::array<internal_text_t, LAST_INTERNAL - FIRST_INTERNAL + 1> texts{};
    u32 code = FIRST_INTERNAL;

    for (auto &[text] : texts) {
        char *digit = text + sizeof(text) - sizeof(")");
        for (u32 rest = code++; rest; rest /= 16)
            *--digit = "0123456789ABCDEF"[rest % 16];
    }
    return texts;
}();

} // namespace

const char *sys_errStr_ret(sys_err_t code)
{
    if (code < SYS_ERR_FAILED || code >= SYS_ERR_END)
        return "Unspecified error(0xFFFF)";
    if (code >= FIRST_INTERNAL && code <= LAST_INTERNAL)
        return internal_texts[code - FIRST_INTERNAL].text;

    for (const sys_err_entry_t &row : error_table)
        if (row.code == code)
            return row.text;
    return "Unspecified error(0xFFFE)";
}

sys_err_t sys_errXlate_ret(u32 chipCode)
{
    if (chipCode == QON_ERR_OK)
        return SYS_ERR_OK;
    SYS_PARAM_CHK(chipCode >= QON_ERR_END && qon_err_t(chipCode) != QON_ERR_FAILED, SYS_ERR_OUT_OF_RANGE);

    for (const sys_err_entry_t &row : error_table)
        if (row.chipCode == qon_err_t(chipCode))
            return row.code;

    os_printk("unknown qon error code %x\n", chipCode);
    return SYS_ERR_UNKNOWN_CHIP_CODE;
}
