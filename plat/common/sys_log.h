// The system log: events for the operator, written to the kernel log for the log daemon.
#pragma once

#include <tov/error.h>
#include <tov/syslog.h>

struct sys_log_message_t {
    u32 category;
    u32 number;
    sys_log_severity_t severity;
    const char *mnemonic;
    const char *format;
};

// The messages of <tov/syslog.def> by name: SYS_LOG_<category>_<message>.
#define SYS_LOG_CATEGORY(...)
#define SYS_LOG_MESSAGE_AS(category, message, number, severity, mnemonic, format)                     \
    inline constexpr sys_log_message_t SYS_LOG_##category##_##message{SYS_LOG_CAT_##category, number, \
                                                                      SYS_LOG_SEV_##severity, mnemonic, format};
#include <tov/syslog.def>

// Logs a message, its arguments checked against its format: SYS_LOG(SYS_LOG_POE_PORT_POWER_UP, portName).
// For a message that is chosen at run time, call sys_log.
#define SYS_LOG(message, ...)                                                  \
    (false ? sys_log_format_check((message).format __VA_OPT__(, ) __VA_ARGS__) \
           : sys_log((message).category, (message).number, __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__))

[[gnu::format(printf, 1, 2)]] sys_err_t sys_log_format_check(const char *format, ...); // never called

// Any context; takes about 1 KiB of stack. Until the system is ready, lines only reach the debug message cache.
extern "C" sys_err_t sys_log(u32 category, u32 message, const char *function, u32 line, ...);
// Logs the text of an error code, after `text` in brackets unless that is empty.
sys_err_t sys_log_errStr_set(sys_err_t code, const char *text);

// Prints one category of the catalogue to the kernel log, or all of them for null.
sys_err_t sys_log_dump(const char *category);
sys_err_t sys_log_get_categroy_text(u32 category, char *buffer, u32 size);

// Creates the area and its device, and registers the catalogue. After a failure every log request fails.
sys_err_t sys_log_init();
