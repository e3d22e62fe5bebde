/*
 * Expands the message list into two constant tables and hands them to the log area one category at
 * a time, stopping at the first failure.
 */
#include "plat/common/sys_check.h"
#include "plat/common/sys_log.h"
#include "plat/common/sys_log_private.h"

namespace {

constexpr struct {
    u32 id;
    const char *name;
} categories[] = {
#define SYS_LOG_CATEGORY(category, id, name, slots) {id, name},
#define SYS_LOG_MESSAGE_AS(...)
#include <tov/syslog.def>
};

constexpr sys_log_message_t catalogue[] = {
#define SYS_LOG_CATEGORY(...)
#define SYS_LOG_MESSAGE_AS(category, message, ...) SYS_LOG_##category##_##message,
#include <tov/syslog.def>
};

} // namespace

sys_err_t sys_log_register()
{
    for (const auto &[id, name] : categories) {
        SYS_ERR_CHK(sys_log_cat_register(id, name));
        // The call below names no category and fills the one registered last, so this loop must
        // finish before the next category.
        for (const sys_log_message_t &message : catalogue)
            if (message.category == id)
                SYS_ERR_CHK(sys_log_msg_register(message.number, message.severity, message.mnemonic, message.format));
    }
    return SYS_ERR_OK;
}
