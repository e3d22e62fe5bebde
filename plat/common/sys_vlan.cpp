#include "plat/common/sys_vlan.h"

#include "plat/common/sys_util_private.h"

sys_err_t sys_util_str2Vlanmask(const char *text, sys_vlanmask_t *mask)
{
    constexpr char KEYWORD[] = "vlan";

    SYS_NULL_CHK(text);
    SYS_NULL_CHK(mask);

    memset(mask, 0, sizeof(*mask));
    sys_number_list list(SYS_COMP_VLAN);
    if (!list)
        return SYS_ERR_NO_MEMORY;
    if (!*text)
        return SYS_ERR_OK;
    if (!sys_util_compact(list.text(), text))
        return SYS_ERR_INPUT;

    u32 start = 0;
    for (; !sys_is_digit(list.text()[start]); start++)
        if (!KEYWORD[start] || sys_to_lower(list.text()[start]) != KEYWORD[start])
            return SYS_ERR_VLAN_VID;

    if (!list.each(start, SYS_VLAN_MAX, [&](u32 vid) { mask->set(vid); })) {
        memset(mask, 0, sizeof(*mask));
        return SYS_ERR_VLAN_VID;
    }
    return SYS_ERR_OK;
}

sys_err_t sys_util_vlanmask2Str(const sys_vlanmask_t *mask, char *text)
{
    SYS_NULL_CHK(text);
    SYS_NULL_CHK(mask);

    sys_util_list_write(*mask, SYS_VLAN_MIN, SYS_VLAN_MAX + 1, 0, {text, SYS_VLAN_LIST_SIZE});
    return SYS_ERR_OK;
}

sys_err_t sys_util_vlanmask2Cnt(const sys_vlanmask_t *mask, u32 *count)
{
    SYS_NULL_CHK(mask);
    SYS_NULL_CHK(count);

    *count = 0;
    for (u32 vid : *mask)
        *count += sys_vlan_is_valid(vid);
    return SYS_ERR_OK;
}
