// Commands of the debug message cache.
#pragma once

#include <tov/command.h>
#include <tov/debug.h>

enum : tov_cmd_t {
    TOV_LOG_CONFIG_SET = tov_cmd(TOV_GROUP_LOG, 1),       // config
    TOV_LOG_COMP_REGISTER = tov_cmd(TOV_GROUP_LOG, 2),    // registration
    TOV_LOG_COMP_DEREGISTER = tov_cmd(TOV_GROUP_LOG, 3),  // component.id
    TOV_LOG_COMP_CONFIG_SET = tov_cmd(TOV_GROUP_LOG, 4),  // component
    TOV_LOG_CLEAR = tov_cmd(TOV_GROUP_LOG, 5),            // clear
    TOV_LOG_PRINTF = tov_cmd(TOV_GROUP_LOG, 6),           // line
    TOV_LOG_SNIFFER_CLEAR = tov_cmd(TOV_GROUP_LOG, 7),    // clear
    TOV_LOG_CONFIG_GET = tov_cmd(TOV_GROUP_LOG, 65),      // config
    TOV_LOG_COMP_CONFIG_GET = tov_cmd(TOV_GROUP_LOG, 66), // component
    TOV_LOG_INFO_GET = tov_cmd(TOV_GROUP_LOG, 67),        // info
    TOV_LOG_GETNEXT = tov_cmd(TOV_GROUP_LOG, 68),         // entry
    TOV_LOG_SNIFFER_DUMP = tov_cmd(TOV_GROUP_LOG, 69),    // sniffer
};

union tov_log_ioctl_t {
    sys_dbg_line_t line;
    sys_dbg_entry_t entry;
    sys_dbg_config_t config;
    sys_dbg_clear_t clear;
    sys_dbg_info_t info;
    sys_dbg_sniffer_t sniffer;
    struct {
        u32 id;
        sys_dbg_comp_config_t config;
    } component;
    struct {
        u32 id;
        u32 enable;
        u32 level;
        u32 reserved;
        u32 sniffer;
    } registration;
};
static_assert(sizeof(tov_log_ioctl_t) == 716);
