// The debug message cache. Calls that return a sys_err_t check their records, which may come from user space.
#pragma once

#include <tov/debug.h>
#include <tov/error.h>
#include <tov/portmask.h>

struct drv_nic_pkt_t;
struct seq_file;

// What the cache needs of the switch driver to stamp its lines and to print ports.
struct sys_dbg_extFunc_t {
    sys_err_t (*status_get)(u32 *status);
    sys_err_t (*lPortmask2uStr)(const sys_logic_portmask_t *ports, u32 form, u32 allFlag, char *text);
    sys_err_t (*lPort2uStr)(u32 lport, u32 form, char *text);
    sys_err_t (*tz_diff_get)(i32 *difference);
};

extern "C" {

// Any context.
[[gnu::format(printf, 7, 8)]] sys_err_t sys_dbg_cache_printf(u32 component, i32 unit, u32 level, const char *file,
                                                             const char *function, u32 line, const char *format, ...);
// Any context.
sys_err_t sys_dbg_cache_sniffer(u32 component, const drv_nic_pkt_t *packet, u32 unit, u32 vid, const char *kind,
                                u32 direction, u32 flags);

sys_err_t sys_dbg_cache_comp_register(u32 component, u32 enable, u32 level, u32 sniffer);
sys_err_t sys_dbg_cache_comp_deregister(u32 component);
sys_err_t sys_dbg_cache_comp_config_get(u32 component, sys_dbg_comp_config_t *config);
sys_err_t sys_dbg_cache_comp_config_set(u32 component, const sys_dbg_comp_config_t *config);

sys_err_t sys_dbg_cache_config_get(sys_dbg_config_t *config);
sys_err_t sys_dbg_cache_config_set(const sys_dbg_config_t *config);
sys_err_t sys_dbg_cache_clear(const sys_dbg_clear_t *request);
sys_err_t sys_dbg_cache_info_get(sys_dbg_info_t *info);
// The cached lines, oldest first. Past the last it fails once, and starts over.
sys_err_t sys_dbg_cache_getnext(sys_dbg_entry_t *entry);
sys_err_t sys_dbg_cache_sniffer_clear(const sys_dbg_clear_t *request);
sys_err_t sys_dbg_cache_sniffer_dump(sys_dbg_sniffer_t *records);

int sys_dbg_cache_proc_dump(seq_file *file);
int sys_dbg_cache_pkt_proc_dump(seq_file *file);

// The cache copies the block. Null makes it forget the functions.
sys_err_t sys_dbg_extFunc_register(const sys_dbg_extFunc_t *functions);

// Copies the end of the kernel log; the text is terminated only when it leaves room.
void dump_log_buf(char *buffer, u32 size);
}
