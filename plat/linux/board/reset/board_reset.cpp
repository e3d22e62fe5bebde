#include "plat/linux/board/reset/board_reset.h"

#include <algorithm>

#include "os/console.h"
#include "plat/common/sys.h"
#include "plat/common/sys_util.h"
#include "plat/linux/board/intf/board_gpio.h"
#include "plat/linux/tov/tov_util.h"
#include "siblings/qon/hook.h"

namespace {

constexpr i32 REASON_NORMAL = 0, REASON_ABNORMAL = -1;
constexpr u32 TEXT_SIZE = 4096, PATH_SIZE = 32;

// User space writes the reason here before it asks for a restart.
constexpr char REASON_PATH[] = "/mntlog/_sys_restart";
constexpr char COUNT_PATH[] = "/mntlog/abnreboot_cnt";
constexpr char KERNEL_LOG_PATH[] = "/mntlog/abnreboot_krnlog";

struct debug_log_t {
    const char *name;
    bool (*wants)(const sys_dbg_entry_t &);
};

constexpr debug_log_t debug_logs[] = {
    {"abnreboot_dbglog", [](auto &entry) { return entry.level <= SYS_DBG_ERROR; }},
    {"abnreboot_applog", [](auto &entry) { return entry.component == SYS_COMP_APPM; }},
};

const board_reset_gpio_t *reset_gpio;

// False when the file cannot be opened.
template <typename Write> bool _reset_file_write(const char *path, int flags, Write write)
{
    tov_open_file output(path, OS_O_RDWR | OS_O_CREAT | OS_O_SYNC | flags);

    if (output)
        write(output);
    else
        os_printk("Open debug file error (%s)\n", path);
    return output != nullptr;
}

void _reset_count_raise(file *output, char *text)
{
    u32 size = std::min(tov_util_file_size(output), TEXT_SIZE - 1);
    u32 count = 0;

    text[size ? std::max(tov_util_file_read(output, 0, text, size), 0) : 0] = '\0';
    for (const char *digit = text; *digit >= '0' && *digit <= '9'; digit++)
        count = count * 10 + (*digit - '0');

    tov_util_file_write(output, 0, text, os_snprintf(text, TEXT_SIZE, "%u", count + 1));
}

void _reset_kernelLog_write(file *output, char *text)
{
    memset(text, 0, TEXT_SIZE);
    dump_log_buf(text, TEXT_SIZE - 1);
    tov_util_file_write(output, 0, text, strlen(text));
}

void _reset_debugLog_write(file *output, char *text, const debug_log_t &log)
{
    sys_dbg_entry_t entry;
    i64 position = 0;

    while (sys_dbg_cache_getnext(&entry) == SYS_ERR_OK) {
        if (!log.wants(entry))
            continue;

        i32 length = os_snprintf(text, TEXT_SIZE, "%s <%d> %s (%s,%u)\n", entry.time, entry.level, entry.text,
                                 entry.file, entry.line);
        if (tov_util_file_write(output, position, text, length) == length)
            position += length;
    }
}

// The lines are gathered in /tmp, to spare the flash a synchronous write for each.
bool _reset_debugLog_save(char *text, const debug_log_t &log)
{
    char scratch[PATH_SIZE], lasting[PATH_SIZE];

    os_snprintf(scratch, sizeof(scratch), "/tmp/%s", log.name);
    os_snprintf(lasting, sizeof(lasting), "/mntlog/%s", log.name);
    if (!_reset_file_write(scratch, OS_O_TRUNC, [&](file *output) { _reset_debugLog_write(output, text, log); }))
        return false;

    tov_util_file_copy(scratch, lasting);
    return true;
}

void _reset_abnormal_log_save(i32 reason)
{
    os_printk("\n<<< System reboot(reason: %s) >>>\n", sys_util_rebootReasonStr_ret(reason));

    sys_buffer<char> text(SYS_COMP_SYS, TEXT_SIZE);
    auto writeReason = [&](file *output) { tov_util_file_write(output, 0, &reason, sizeof(reason)); };

    if (!text || (reason == REASON_ABNORMAL && !_reset_file_write(REASON_PATH, OS_O_TRUNC, writeReason)))
        return;
    if (!_reset_file_write(COUNT_PATH, 0, [&](file *output) { _reset_count_raise(output, text.get()); }))
        return;
    if (!_reset_file_write(KERNEL_LOG_PATH, OS_O_TRUNC,
                           [&](file *output) { _reset_kernelLog_write(output, text.get()); }))
        return;
    for (const debug_log_t &log : debug_logs)
        if (!_reset_debugLog_save(text.get(), log))
            return;
}

i32 _reset_reason_ret()
{
    tov_open_file input(REASON_PATH, OS_O_RDONLY);
    i32 reason;

    return input && tov_util_file_read(input, 0, &reason, sizeof(reason)) == sizeof(reason) ? reason : REASON_ABNORMAL;
}

void _reset_restart_hook()
{
    if (i32 reason = _reset_reason_ret(); reason != REASON_NORMAL)
        _reset_abnormal_log_save(reason);
    gpio_known_active_set(reset_gpio->line, true);
}

void _reset_stop()
{
    qon_hook_restart_function(nullptr);
}

} // namespace

sys_err_t board_reset_init(const board_conf_t *conf)
{
    SYS_NULL_CHK(conf);
    if (!conf->reset || conf->reset->type != BOARD_RESET_GPIO)
        return SYS_ERR_OK;

    reset_gpio = conf->reset->gpio;
    gpio_init(reset_gpio->line);
    qon_hook_restart_function(_reset_restart_hook);
    sys_at_stop<_reset_stop>();
    return SYS_ERR_OK;
}
