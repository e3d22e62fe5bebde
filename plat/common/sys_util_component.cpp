#include <algorithm>

#include "plat/common/sys_memory.h"
#include "plat/common/sys_util.h"

const char *const _componentName[SYS_COMP_COUNT] = {
#define SYS_COMPONENT(constant, name, description) name,
#include <tov/component.def>
};

const char *const _componentDesc[SYS_COMP_COUNT] = {
#define SYS_COMPONENT(constant, name, description) description,
#include <tov/component.def>
};

namespace {

constexpr char SEPARATOR = '|';
constexpr u32 NO_ID = ~0u;

constexpr struct {
    sys_comp_t component;
    const char *names[5]; // by id
} _subComponentName[] = {
    {SYS_COMP_HNDLR, {"CERTUPD"}},
    {SYS_COMP_PORT, {"LED", "SCHED"}},
    {SYS_COMP_ACL, {"COMMON", "RSV", "USER", "MGMT"}},
    {SYS_COMP_AUTHM, {"MANAGER", "RX", "TX", "PACKET", "STM"}},
    {SYS_COMP_CDP, {"COMMON", "RX", "TX", "PACKET", "POE"}},
    {SYS_COMP_DHCP4, {"AUTOCONF"}},
    {SYS_COMP_GVRP, {"COMMON", "RX", "TX"}},
    {SYS_COMP_L2, {"DB", "LIMIT"}},
    {SYS_COMP_LLDP, {"COMMON", "RX", "TX", "PACKET", "POE"}},
    {SYS_COMP_ZERF, {"CONF", "RX", "TX", "STATE"}},
    {SYS_COMP_STP, {"COMMON", "RX", "TX"}},
};

// A set of upper-case names with consecutive ids.
struct name_table_t {
    std::span<const char *const> names;
    u32 firstId;
    u32 maxListed; // how many names one list may hold

    u32 id_of(const char *name) const
    {
        for (u32 i = 0; i < names.size(); i++)
            if (names[i] && strcmp(names[i], name) == 0)
                return firstId + i;
        return NO_ID;
    }
};

name_table_t _sys_util_components()
{
    constexpr u32 FIRST = SYS_COMP_FIRST + 1, COUNT = SYS_COMP_LAST - FIRST;

    return {{&_componentName[FIRST], COUNT}, FIRST, COUNT};
}

name_table_t _sys_util_subComponents(u32 component)
{
    name_table_t table{{}, 0, SYS_SUB_COMP_COUNT - 1};

    for (const auto &row : _subComponentName)
        if (row.component == component)
            table.names = row.names;
    return table;
}

// The next name of a list, which is cut up in place. Empty fields are skipped.
char *_sys_util_strtok(char *text, char **save)
{
    char *token = text ? text : *save;

    while (token && *token == SEPARATOR)
        token++;
    if (!token || !*token)
        return *save = nullptr;

    *save = strchr(token, SEPARATOR);
    if (*save)
        *(*save)++ = '\0';
    return token;
}

// Hands an upper-case copy of at most `length` characters to `use`.
template <typename Use> sys_err_t _sys_util_upper_use(const char *text, u32 length, Use use)
{
    length = strnlen(text, length);

    sys_buffer<char> copy(SYS_COMP_COMMN, length + 1);
    if (!copy) {
        SYS_DBG(SYS_COMP_COMMN, SYS_DBG_ERROR, "Allocate memory failed.");
        return SYS_ERR_FAILED;
    }
    std::transform(text, text + length, copy.get(), sys_to_upper);
    return use(copy.get());
}

sys_err_t _sys_util_name2Id(const name_table_t &table, const char *name, u32 *id)
{
    return _sys_util_upper_use(name, strlen(name), [&](const char *upper) {
        u32 found = table.id_of(upper);

        if (found == NO_ID)
            return SYS_ERR_FAILED;
        *id = found;
        return SYS_ERR_OK;
    });
}

// The mask is clear after a failure.
sys_err_t _sys_util_names2Mask(const name_table_t &table, const char *names, u32 length, sys_comp_mask_t &mask)
{
    mask = {};
    return _sys_util_upper_use(names, length, [&](char *upper) {
        sys_comp_mask_t found{};
        u32 listed = 0, matched = 0;
        char *rest;

        for (char *name = _sys_util_strtok(upper, &rest); name; name = _sys_util_strtok(nullptr, &rest)) {
            if (++listed > table.maxListed) {
                SYS_DBG(SYS_COMP_COMMN, SYS_DBG_ERROR, "Error: too many components");
                return SYS_ERR_FAILED;
            }
            if (u32 id = table.id_of(name); id != NO_ID) {
                found.set(id);
                matched++;
            }
        }
        if (matched != listed)
            return SYS_ERR_FAILED;
        mask = found;
        return SYS_ERR_OK;
    });
}

} // namespace

sys_err_t sys_util_compName2Id(const char *name, u32 *id)
{
    SYS_NULL_CHK(name);
    SYS_NULL_CHK(id);

    return _sys_util_name2Id(_sys_util_components(), name, id);
}

sys_err_t sys_util_compName2Mask(const char *names, u32 length, sys_comp_mask_t *mask)
{
    SYS_NULL_CHK(names);
    SYS_NULL_CHK(mask);

    return _sys_util_names2Mask(_sys_util_components(), names, length, *mask);
}

sys_err_t sys_util_subCompName2Id(u32 component, const char *name, u32 *id)
{
    SYS_PARAM_CHK(!sys_comp_is_real(component), SYS_ERR_ERROR);
    SYS_NULL_CHK(name);
    SYS_NULL_CHK(id);

    return _sys_util_name2Id(_sys_util_subComponents(component), name, id);
}

sys_err_t sys_util_subCompName2Mask(u32 component, const char *names, u32 length, u32 *mask)
{
    SYS_PARAM_CHK(!sys_comp_is_real(component), SYS_ERR_ERROR);
    SYS_NULL_CHK(names);
    SYS_NULL_CHK(mask);

    sys_comp_mask_t ids;
    sys_err_t err = _sys_util_names2Mask(_sys_util_subComponents(component), names, length, ids);
    *mask = ids.words[0];
    return err;
}
