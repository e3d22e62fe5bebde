#include "plat/common/sys_log.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "os/console.h"
#include "plat/common/sys.h"
#include "plat/common/sys_area.h"
#include "plat/common/sys_features.h"
#include "plat/common/sys_log_private.h"
#include "plat/common/sys_util.h"

#define LOG_DBG(level, ...) SYS_DBG(SYS_COMP_LOG, level, __VA_ARGS__)

namespace {

constexpr u32 TEXT_SIZE = 960;
constexpr u32 LINE_SIZE = 1024;

// The log daemon knows our lines by these.
constexpr char TAG_BEFORE_SEVERITY[] = "<TULKA>";
constexpr char TAG_AFTER_SEVERITY[] = "<QONLOG>";

struct sys_log_cat_info_t {
    sys_log_cat_t *category;
    std::span<sys_log_msg_t> messages;
};

// The blocks of <tov/error.def> whose codes are logged in their feature's own category.
constexpr struct {
    sys_err_t first;
    sys_err_t last;
    sys_log_category_t category;
} error_ranges[] = {
    {219, 239, SYS_LOG_CAT_L2},   {354, 378, SYS_LOG_CAT_PORT},  {395, 422, SYS_LOG_CAT_QOS},
    {432, 440, SYS_LOG_CAT_RATE}, {515, 535, SYS_LOG_CAT_TRUNK}, {539, 580, SYS_LOG_CAT_VLAN},
};

sys_log_db_t *log_db;
constinit sys_log_cat_info_t current_category{};
bool system_ready;

template <size_t Size> bool _sys_log_text_fits(const char (&)[Size], const char *text)
{
    return strnlen(text, Size) < Size;
}

sys_err_t sys_log_cat_info_get(u32 category, sys_log_cat_info_t *info)
{
    *info = {};
    if (!log_db) {
        LOG_DBG(SYS_DBG_CRITICAL, "Invalid SYSLOG database.");
        return SYS_ERR_FAILED;
    }
    if (category >= SYS_LOG_CAT_END || SYS_LOG_SLOTS.count[category] == 0)
        return SYS_ERR_FAILED;

    *info = {&log_db->categories[category],
             {&log_db->messages[SYS_LOG_SLOTS.first[category]], SYS_LOG_SLOTS.count[category]}};
    return SYS_ERR_OK;
}

sys_err_t _sys_log_db_fill(u8 *memory, u32 size)
{
    log_db = reinterpret_cast<sys_log_db_t *>(memory);
    log_db->dbSize = size;

    LOG_DBG(SYS_DBG_DETAIL, "SYSLOG registration starts (sz: %u, vma: %u)", u32(sizeof(*log_db)), size);
    sys_err_t err = sys_log_register();
    LOG_DBG(SYS_DBG_DETAIL, "SYSLOG registration done (ret: %d, cat: %u, log: %u)", err, log_db->catNum,
            log_db->logNum);
    return err;
}

void _sys_log_db_forget()
{
    log_db = nullptr;
    current_category = {};
}

constinit sys_area area{{
    .component = SYS_COMP_LOG,
    .name = "syslog",
    .major = SYS_LOG_MAJOR,
    .writable = false,
    .mmap = sys_area_mmap<area>,
    .fill = _sys_log_db_fill,
    .forget = _sys_log_db_forget,
    .majorError = "Unable to get major device %d",
}};

// Once the system has been ready, the log stays on whatever its status becomes.
sys_err_t _sys_log_ready_get(bool *ready)
{
    if (!sys_read_once(system_ready)) {
        u32 status;

        SYS_ERR_CHK(kel_sys_status_get(&status));
        if (status != KEL_SYS_STATUS_INIT)
            sys_write_once(system_ready, true);
    }
    *ready = sys_read_once(system_ready);
    return SYS_ERR_OK;
}

// Removes the control characters, so that no argument can start a line of its own.
void _sys_log_condense(char *text)
{
    *std::remove_if(text, text + strlen(text), [](u8 c) { return c < ' ' || c == '\x7f'; }) = '\0';
}

bool _sys_log_mnemonic_shown(const char *mnemonic)
{
    auto plain = [](char c) { return (c >= 'A' && c <= 'Z') || sys_is_digit(c) || c == '_'; };

    return mnemonic && *mnemonic && std::ranges::all_of(std::string_view(mnemonic), plain);
}

sys_err_t _sys_log_write(const char *category, u32 severity, const char *mnemonic, char *text)
{
    sys_buffer<char> line(SYS_COMP_LOG, LINE_SIZE + 1);
    if (!line) {
        LOG_DBG(SYS_DBG_ERROR, "Allocate memory failed.");
        return SYS_ERR_FAILED;
    }

    _sys_log_condense(text);
    if (_sys_log_mnemonic_shown(mnemonic))
        os_snprintf(line.get(), LINE_SIZE, "%s<%u>%s%%%s-%u-%s: %s", TAG_BEFORE_SEVERITY, severity, TAG_AFTER_SEVERITY,
                    category, severity, mnemonic, text);
    else
        os_snprintf(line.get(), LINE_SIZE, "%s<%u>%s%%%s-%u: %s", TAG_BEFORE_SEVERITY, severity, TAG_AFTER_SEVERITY,
                    category, severity, text);

    os_printk(OS_KERN_INFO "%s\n", line.get());
    LOG_DBG(SYS_DBG_DETAIL, "%s", line.get());
    return SYS_ERR_OK;
}

sys_log_category_t _sys_log_errCategory_ret(sys_err_t code)
{
    for (const auto &[first, last, category] : error_ranges)
        if (code >= first && code <= last)
            return category;
    return SYS_LOG_CAT_SYSTEM;
}

void _sys_log_cat_dump(const sys_log_cat_info_t &info)
{
    os_printk("[%s]\n", info.category->name);
    for (u32 index = 0; index < info.messages.size(); index++) {
        const sys_log_msg_t &slot = info.messages[index];

        if (*slot.format)
            os_printk("  #%.2u-<%d>-%-25s  %s\n", index, slot.severity, slot.mnemonic, slot.format);
    }
    os_printk("\n");
}

} // namespace

sys_err_t sys_log_init()
{
    sys_err_t err = area.create(SYS_LOG_AREA_SIZE);

    if (err)
        LOG_DBG(SYS_DBG_CRITICAL, "SYSLOG initialize failed.");
    return err;
}

sys_err_t sys_log_cat_register(u32 category, const char *name)
{
    SYS_PARAM_CHK(category >= SYS_LOG_CAT_END, SYS_ERR_INPUT);
    SYS_NULL_CHK(name);
    SYS_PARAM_CHK(*name == '\0', SYS_ERR_INPUT);
    SYS_NULL_CHK(log_db);

    sys_log_cat_t &record = log_db->categories[category];
    if (!_sys_log_text_fits(record.name, name)) {
        LOG_DBG(SYS_DBG_ERROR, "Invalid name of SYSLOG category %u", category);
        return SYS_ERR_FAILED;
    }
    if (*record.name) {
        LOG_DBG(SYS_DBG_ERROR, "SYSLOG category %s has been register", record.name);
        return SYS_ERR_FAILED;
    }
    if (sys_err_t err = sys_log_cat_info_get(category, &current_category))
        return err;

    std::ranges::transform(std::string_view(name), record.name, sys_to_upper);
    log_db->catNum++;
    return SYS_ERR_OK;
}

sys_err_t sys_log_msg_register(u32 index, u32 severity, const char *mnemonic, const char *format)
{
    SYS_PARAM_CHK(severity >= SYS_LOG_SEV_END, SYS_ERR_INPUT);
    SYS_NULL_CHK(format);
    SYS_NULL_CHK(log_db);

    if (!current_category.category) {
        LOG_DBG(SYS_DBG_ERROR, "SYSLOG category is NOT assigned");
        return SYS_ERR_OK;
    }
    const char *name = current_category.category->name;
    if (index >= current_category.messages.size()) {
        LOG_DBG(SYS_DBG_ERROR, "Invalid SYSLOG message %u of category %s", index, name);
        return SYS_ERR_OK;
    }

    sys_log_msg_t &slot = current_category.messages[index];
    if (mnemonic && !_sys_log_text_fits(slot.mnemonic, mnemonic)) {
        LOG_DBG(SYS_DBG_ERROR, "Invalid SYSLOG mnemonic string of message %u of category %s", index, name);
    } else if (!_sys_log_text_fits(slot.format, format)) {
        LOG_DBG(SYS_DBG_ERROR, "Invalid SYSLOG message format of message %u of category %s", index, name);
    } else if (*slot.format) {
        LOG_DBG(SYS_DBG_ERROR, "SYSLOG message %u of category %s has been registered", index, name);
    } else {
        slot.severity = severity;
        os_snprintf(slot.mnemonic, sizeof(slot.mnemonic), "%s", mnemonic ? mnemonic : "");
        os_snprintf(slot.format, sizeof(slot.format), "%s", format);
        log_db->logNum++;
    }
    return SYS_ERR_OK;
}

sys_err_t sys_log(u32 category, u32 message, const char *function, u32 line, ...)
{
    SYS_PARAM_CHK(category >= SYS_LOG_CAT_END, SYS_ERR_INPUT);

    sys_log_cat_info_t info;
    if (sys_log_cat_info_get(category, &info)) {
        LOG_DBG(SYS_DBG_ERROR, "Unknown SYSLOG category %u msg: %d (%s,%d)", category, message, function, line);
        return SYS_ERR_FAILED;
    }
    const char *name = info.category->name;
    if (message >= info.messages.size()) {
        LOG_DBG(SYS_DBG_ERROR, "Unknown SYSLOG category %s msg: %d (%s, %d)", name, message, function, line);
        return SYS_ERR_OUT_OF_RANGE;
    }
    const sys_log_msg_t &slot = info.messages[message];
    if (!*slot.format) {
        LOG_DBG(SYS_DBG_ERROR, "Invalid SYSLOG category %s msg: %d (%s, %d)", name, message, function, line);
        return SYS_ERR_FAILED;
    }

    char text[TEXT_SIZE];
    va_list args;
    va_start(args, line);
    int length = os_vsnprintf(text, sizeof(text), slot.format, args);
    va_end(args);
    if (length < 0) {
        LOG_DBG(SYS_DBG_ERROR, "Construct SYSLOG message failed. (category:%s, message:%d)", name, message);
        return SYS_ERR_FAILED;
    }

    bool ready;
    if (sys_err_t err = _sys_log_ready_get(&ready))
        return err;
    if (ready)
        _sys_log_write(name, slot.severity, slot.mnemonic, text);
    else
        LOG_DBG(SYS_DBG_DETAIL, "(Dropped) %%%s-%u: %s", name, slot.severity, text);
    return SYS_ERR_OK;
}

sys_err_t sys_log_errStr_set(sys_err_t code, const char *text)
{
    SYS_PARAM_CHK(code < SYS_ERR_FAILED || code >= SYS_ERR_END, SYS_ERR_OUT_OF_RANGE);
    SYS_NULL_CHK(text);

    u32 category = _sys_log_errCategory_ret(code);
    sys_log_cat_info_t info;
    if (sys_log_cat_info_get(category, &info)) {
        LOG_DBG(SYS_DBG_ERROR, "Get SYSLOG category %d info failed.", category);
        return SYS_ERR_FAILED;
    }

    char message[TEXT_SIZE];
    int length = *text ? os_snprintf(message, sizeof(message), "[%s] %s", text, sys_errStr_ret(code))
                       : os_snprintf(message, sizeof(message), "%s", sys_errStr_ret(code));
    if (length < 0) {
        LOG_DBG(SYS_DBG_ERROR, "Construct SYSLOG message failed. (errCode: %d)", code);
        return SYS_ERR_FAILED;
    }

    bool ready;
    if (sys_err_t err = _sys_log_ready_get(&ready))
        return err;
    if (ready)
        _sys_log_write(info.category->name, SYS_LOG_SEV_ERR, nullptr, message);
    else
        LOG_DBG(SYS_DBG_DETAIL, "%s\n", message);
    return SYS_ERR_OK;
}

sys_err_t sys_log_dump(const char *category)
{
    if (!log_db)
        return SYS_ERR_OK;

    os_printk("\n");
    os_printk("dbSize          : %u Bytes\n", log_db->dbSize);
    os_printk("Num of Category : %u\n", log_db->catNum);
    os_printk("Num of Logs     : %u\n", log_db->logNum);
    os_printk("********************************************************\n");

    for (u32 id = 0; id < SYS_LOG_CAT_END; id++) {
        sys_log_cat_info_t info;
        if (sys_log_cat_info_get(id, &info))
            continue;

        std::string_view name = info.category->name;
        if (!name.empty() && (!category || std::ranges::equal(std::string_view(category), name, {}, sys_to_upper)))
            _sys_log_cat_dump(info);
    }
    return SYS_ERR_OK;
}

sys_err_t sys_log_get_categroy_text(u32 category, char *buffer, u32 size)
{
    SYS_PARAM_CHK(category >= SYS_LOG_CAT_END, SYS_ERR_INPUT);
    SYS_NULL_CHK(buffer);

    sys_log_cat_info_t info;
    SYS_ERR_CHK(sys_log_cat_info_get(category, &info));
    os_snprintf(buffer, size, "%s", info.category->name);
    return SYS_ERR_OK;
}
