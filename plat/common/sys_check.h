// Error texts, debug lines and the check macros. All of it is safe in any context.
#pragma once

#include <tov/error.h>

#include "siblings/debug.h"
#include "siblings/qon/error.h"

extern "C" {
// Never null; the text stays valid for the life of the module.
const char *sys_errStr_ret(sys_err_t code);
// The system code for a result of the chip SDK.
sys_err_t sys_errXlate_ret(u32 chipCode);
}

// A place in the source. As a default argument, here() is the place of the call.
struct sys_site_t {
    const char *file;
    const char *function;
    u32 line;

    static constexpr sys_site_t here(const char *file = __builtin_strrchr(__builtin_FILE(), '/') + 1,
                                     const char *function = __builtin_FUNCTION(), u32 line = __builtin_LINE())
    {
        return {file, function, line};
    }
};

// One line for the debug message cache.
#define SYS_DBG(component, level, ...) \
    sys_dbg_cache_printf(component, SYS_DBG_NO_UNIT, level, __FILE_NAME__, __func__, __LINE__, __VA_ARGS__)

// The arguments for the six numbers of a MAC address in a format.
#define SYS_MAC_OCTETS(mac) \
    (mac).octet[0], (mac).octet[1], (mac).octet[2], (mac).octet[3], (mac).octet[4], (mac).octet[5]

// Makes a component's lines up to SYS_DBG_INFO known to the cache, until the module stops.
void sys_dbg_component_start(sys_comp_t component);
// Has the cache record the component's packets too.
void sys_dbg_component_sniff(sys_comp_t component);

// The bodies of the macros below. Each writes its line if one is due and returns the system code.
sys_err_t sys_check_param(sys_err_t code, sys_site_t site = sys_site_t::here());
sys_err_t sys_check_err(sys_err_t code, sys_site_t site = sys_site_t::here());
sys_err_t sys_check_hdl(sys_err_t code, sys_site_t site = sys_site_t::here());
sys_err_t sys_check_noret(sys_err_t code, sys_site_t site = sys_site_t::here());
sys_err_t sys_check_xlate(qon_err_t chipCode, sys_site_t site = sys_site_t::here());
sys_err_t sys_check_xlate_strict(qon_err_t chipCode, sys_site_t site = sys_site_t::here());

// For a chip read whose value is kept: whether the chip told it. A refusal is logged as SYS_ERR_XLATE_CHK logs it;
// "invalid port", which that takes for success, tells no value either.
inline bool sys_check_told(qon_err_t chipCode, sys_site_t site = sys_site_t::here())
{
    return sys_check_xlate(chipCode, site) == SYS_ERR_OK && chipCode == QON_ERR_OK;
}

// For steps that must all be tried, such as the writes that follow a trunk's members: keeps the first failure.
inline void sys_firstErr_keep(sys_err_t &first, sys_err_t err)
{
    if (first == SYS_ERR_OK)
        first = err;
}

// The same, as a value that also logs each failure.
struct sys_firstErr_t {
    sys_err_t code = SYS_ERR_OK;

    void note(sys_err_t err, sys_site_t site = sys_site_t::here())
    {
        if (sys_check_err(err, site) && !code)
            code = err;
    }
};

// Argument check: when the condition holds, logs and returns the code.
#define SYS_PARAM_CHK(condition, code)    \
    do {                                  \
        if (condition)                    \
            return sys_check_param(code); \
    } while (0)

#define SYS_NULL_CHK(pointer) SYS_PARAM_CHK((pointer) == nullptr, SYS_ERR_NULL_POINTER)

// The same in a function whose result is not an error code.
#define SYS_PARAM_CHK_RET(condition, value)                                 \
    do {                                                                    \
        if (condition) {                                                    \
            SYS_DBG(SYS_COMP_DEBUG, SYS_DBG_ERROR, "SYS_PARAM_CHK: error"); \
            return value;                                                   \
        }                                                                   \
    } while (0)

// Passes a failure on. The two differ only in their log text; guards do the cleaning up.
#define SYS_ERR_CHK(...)                    \
    do {                                    \
        if (sys_err_t err_ = (__VA_ARGS__)) \
            return sys_check_err(err_);     \
    } while (0)

#define SYS_ERR_HDL(...)                    \
    do {                                    \
        if (sys_err_t err_ = (__VA_ARGS__)) \
            return sys_check_hdl(err_);     \
    } while (0)

// Logs a failure and goes on. Its value is the code.
#define SYS_ERR_NORET(...) sys_check_noret(__VA_ARGS__)

// Passes a chip SDK failure on. A port that the chip does not have counts as success.
#define SYS_ERR_XLATE_CHK(...)                             \
    do {                                                   \
        if (sys_err_t err_ = sys_check_xlate(__VA_ARGS__)) \
            return err_;                                   \
    } while (0)

// Logs any chip SDK failure, SYS_ERR_PORT_ID included, and goes on. Its value is the system code.
#define SYS_ERR_XLATE(...) sys_check_xlate_strict(__VA_ARGS__)

enum sys_init_state_t : u32 {
    SYS_INIT_NOT_COMPLETED,
    SYS_INIT_COMPLETED,
};

#define SYS_INIT_CHK(state)                                                                      \
    do {                                                                                         \
        if ((state) != SYS_INIT_COMPLETED) {                                                     \
            SYS_DBG(SYS_COMP_DEBUG, SYS_DBG_ERROR, "SYS_INIT_CHK: state != SYS_INIT_COMPLETED"); \
            return SYS_ERR_NOT_INIT;                                                             \
        }                                                                                        \
    } while (0)
