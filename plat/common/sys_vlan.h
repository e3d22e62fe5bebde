// VLAN masks and their list texts, such as "1-5,7". Bits 0 and 4095 are never set, printed or counted.
#pragma once

#include <tov/error.h>
#include <tov/vlanmask.h>

inline constexpr u32 SYS_VLAN_LIST_SIZE = 12912; // the longest list: "1-2,4-5,..."

// The list may begin with any leading part of "vlan". The mask is clear after a text is refused.
sys_err_t sys_util_str2Vlanmask(const char *text, sys_vlanmask_t *mask);
// `text` holds SYS_VLAN_LIST_SIZE bytes.
sys_err_t sys_util_vlanmask2Str(const sys_vlanmask_t *mask, char *text);
sys_err_t sys_util_vlanmask2Cnt(const sys_vlanmask_t *mask, u32 *count);
