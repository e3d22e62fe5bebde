#include <algorithm>
#include <cstring>
#include <iterator>

#include "os/console.h"
#include "plat/common/sys_portview.h"
#include "plat/common/sys_portview_private.h"
#include "plat/common/sys_util_private.h"

namespace {

// By port type and name form.
constexpr const char *prefixes[][SYS_PORT_FORM_END] = {
    {"fa", "FastEthernet", "FE"},       {"gi", "GigabitEthernet", "GE"}, {"tw", "TwoPointFiveGigabitEthernet", "TW"},
    {"te", "TenGigabitEthernet", "XE"}, {"po", "Port-Channel", "LAG"},
};

char g_portStr[SYS_MAX_LOGIC_PORTS][SYS_PORT_NAME_SIZE];

// Ports are numbered from 1 within their type.
u32 _sys_port_number_ret(u32 lport)
{
    return lport + 1 - sys_port_lPortTypeFirst_ret(sys_port_lPort2Type_ret(lport));
}

// Returns the end of the text.
char *_sys_port_name_write(char *text, u32 lport, u32 form, bool prefixed = true)
{
    os_snprintf(text, SYS_PORT_NAME_SIZE, "%s%d", prefixed ? prefixes[sys_port_lPort2Type_ret(lport)][form] : "",
                _sys_port_number_ret(lport));
    return text + strlen(text);
}

void _sys_port_lPortmask2uStr(const sys_logic_portmask_t &lports, u32 form, char *text)
{
    char *end = text;

    for (u32 first = lports.lowest(), last; first < lports.BITS; first = lports.next(last + 1)) {
        last = first;
        while (lports.test(last + 1) && sys_port_lPort2Type_ret(last + 1) == sys_port_lPort2Type_ret(first))
            last++;

        if (end != text)
            *end++ = ',';
        end = _sys_port_name_write(end, first, form);
        if (last != first) {
            *end++ = '-';
            end = _sys_port_name_write(end, last, form, form == SYS_PORT_FORM_ABBREV);
        }
    }
    *end = '\0';
}

// Whether the first `length` characters of a name stand for a type. Only the long form may be cut short or differ in
// case.
bool _sys_port_prefix_matches(const char *name, u32 length, u32 type)
{
    for (u32 form : {SYS_PORT_FORM_SHORT, SYS_PORT_FORM_ABBREV})
        if (strlen(prefixes[type][form]) == length && strncmp(name, prefixes[type][form], length) == 0)
            return true;

    const char *full = prefixes[type][SYS_PORT_FORM_LONG];
    return strlen(full) >= length &&
           std::equal(name, name + length, full, [](char a, char b) { return sys_to_lower(a) == sys_to_lower(b); });
}

} // namespace

void sys_port_names_init()
{
    for (u32 lport : logic_ports())
        sys_port_lPort2uStr(lport, SYS_PORT_FORM_LONG, g_portStr[lport]);
}

sys_err_t sys_port_lPort2uStr(u32 lport, u32 form, char *text)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(text);

    if (form < SYS_PORT_FORM_END)
        _sys_port_name_write(text, lport, form);
    return SYS_ERR_OK;
}

const char *sys_port_lPortStr_ret(u32 lport)
{
    if (lport >= sys_logic_port_num_ret()) {
        SYS_DBG(SYS_COMP_PORT, SYS_DBG_ERROR, "Invalid logical port: %d", lport);
        return "";
    }
    return g_portStr[lport];
}

sys_err_t sys_port_uStr2lPort(const char *name, u32 *lport)
{
    SYS_NULL_CHK(name);
    SYS_NULL_CHK(lport);

    char work[256];
    if (!sys_util_compact(work, name))
        return SYS_ERR_INPUT;

    u32 prefixLength = sys_util_digitIndex_ret(work);
    u32 number = sys_util_str2ul_ret(work + prefixLength);
    if (number == 0)
        return SYS_ERR_BAD_VALUE;

    for (u32 type = 0; type < std::size(prefixes); type++) {
        if (!_sys_port_prefix_matches(work, prefixLength, type))
            continue;
        if (number > sys_port_lPortTypeNum_ret(type))
            return SYS_ERR_PORT_RANGE;

        *lport = sys_port_lPortTypeFirst_ret(type) + number - 1;
        return SYS_ERR_OK;
    }
    return SYS_ERR_FAILED;
}

sys_err_t sys_port_lPortmask2uStr(const sys_logic_portmask_t *lports, u32 form, u32 allFlag, char *text)
{
    SYS_NULL_CHK(text);
    SYS_NULL_CHK(lports);

    sys_logic_portmask_t listed = logic_ports(*lports);
    if (allFlag == SYS_ENABLED && listed == logic_ports())
        memcpy(text, "all", sizeof("all"));
    else
        _sys_port_lPortmask2uStr(form < SYS_PORT_FORM_END ? listed : sys_logic_portmask_t{}, form, text);
    return SYS_ERR_OK;
}
