#include <algorithm>
#include <string_view>

#include "os/console.h"
#include "plat/common/sys.h"
#include "plat/common/sys_features.h"
#include "plat/common/sys_l3.h"
#include "plat/common/sys_util.h"

namespace {

constexpr i32 MGMT_INDEX = 0;
constexpr i32 NO_INDEX = -1;
constexpr u32 ONLY_LOOPBACK = 1;

constexpr char MGMT_TEXT[] = "intfm";
constexpr char INACTIVE_TEXT[] = "inactive";
constexpr std::string_view VLAN_NAME = "VLAN ";

sys_err_t _sys_l3_loopbackName2Id(std::string_view name, sys_l3_intfId_t *id)
{
    auto digit = std::ranges::find_if(name, sys_is_digit);

    id->type = SYS_L3_INTF_LOOPBACK;
    if (sys_util_str2ul_ret(digit == name.end() ? name.data() : &*digit) != ONLY_LOOPBACK)
        return SYS_ERR_L3_LOOPBACK_ID;
    id->id = ONLY_LOOPBACK - 1;
    return SYS_ERR_OK;
}

bool _sys_l3_startsWith_ret(const char *text, const char *prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

} // namespace

i32 sys_l3_intfId2Idx_ret(const sys_l3_intfId_t *id)
{
    SYS_NULL_CHK(id);

    return sys_l3_intfIdx2Id_ret(id->type);
}

i32 sys_l3_intfIdx2Id_ret(u32 type)
{
    return type == SYS_L3_INTF_MGMT ? MGMT_INDEX : NO_INDEX;
}

sys_err_t sys_l3_intfId2Str(const sys_l3_intfId_t *id, char *text)
{
    SYS_NULL_CHK(id);
    SYS_NULL_CHK(text);

    if (sys_l3_intfId2Idx_ret(id) == NO_INDEX)
        return SYS_ERR_FAILED;
    memcpy(text, MGMT_TEXT, sizeof(MGMT_TEXT));
    return SYS_ERR_OK;
}

sys_err_t sys_l3_str2IntfId(const char *text, sys_l3_intfId_t *id)
{
    SYS_NULL_CHK(id);
    SYS_NULL_CHK(text);

    if (_sys_l3_startsWith_ret(text, MGMT_TEXT)) {
        SYS_PARAM_CHK(g_l3DbIntfMgmt == nullptr, SYS_ERR_NOT_INIT);
        *id = {SYS_L3_INTF_MGMT, kel_l3_mgmtVid_ret()};
    } else if (_sys_l3_startsWith_ret(text, "intfv")) {
        id->type = SYS_L3_INTF_VLAN;
        return SYS_ERR_FAILED;
    } else if (_sys_l3_startsWith_ret(text, "intfl")) {
        id->type = SYS_L3_INTF_LOOPBACK;
        return SYS_ERR_FAILED;
    } else if (strcmp(text, "lo") == 0) {
        id->type = SYS_L3_INTF_HOST_LOOPBACK;
    } else if (strcmp(text, INACTIVE_TEXT) == 0) {
        id->type = SYS_L3_INTF_INACTIVE;
    }
    return SYS_ERR_OK;
}

sys_err_t sys_l3_intfId2Name(const sys_l3_intfId_t *id, char *name)
{
    SYS_NULL_CHK(id);
    SYS_NULL_CHK(name);

    switch (id->type) {
    case SYS_L3_INTF_INACTIVE:
        os_snprintf(name, SYS_L3_INTF_TEXT_SIZE, INACTIVE_TEXT);
        break;
    case SYS_L3_INTF_LOOPBACK:
        os_snprintf(name, SYS_L3_INTF_TEXT_SIZE, "Loopback%u", id->id + 1);
        break;
    case SYS_L3_INTF_VLAN:
        os_snprintf(name, SYS_L3_INTF_TEXT_SIZE, "%s%u", VLAN_NAME.data(), id->id);
        break;
    case SYS_L3_INTF_MGMT:
        os_snprintf(name, SYS_L3_INTF_TEXT_SIZE, "MGMT VLAN");
        break;
    case SYS_L3_INTF_NULL:
        os_snprintf(name, SYS_L3_INTF_TEXT_SIZE, "Null0");
        break;
    }
    return SYS_ERR_OK;
}

sys_err_t sys_l3_intfName2Id(const char *name, sys_l3_intfId_t *id)
{
    SYS_NULL_CHK(name);
    SYS_NULL_CHK(id);

    switch (sys_to_lower(name[0])) {
    case 'v':
        SYS_PARAM_CHK(strlen(name) < VLAN_NAME.size(), SYS_ERR_INPUT);
        *id = {SYS_L3_INTF_VLAN, sys_util_str2ul_ret(name + VLAN_NAME.size())};
        return SYS_ERR_OK;
    case 'l':
        return _sys_l3_loopbackName2Id(name, id);
    default:
        return SYS_ERR_OK;
    }
}

sys_err_t sys_l3_str2IntfName(const char *text, char *name)
{
    SYS_NULL_CHK(text);
    SYS_NULL_CHK(name);

    sys_l3_intfId_t id{};
    SYS_ERR_CHK(sys_l3_str2IntfId(text, &id));
    SYS_ERR_CHK(sys_l3_intfId2Name(&id, name));
    return SYS_ERR_OK;
}

sys_err_t sys_l3_intfName2Str(const char *name, char *text)
{
    SYS_NULL_CHK(name);
    SYS_NULL_CHK(text);

    sys_l3_intfId_t id{};
    SYS_ERR_CHK(sys_l3_intfName2Id(name, &id));
    SYS_ERR_CHK(sys_l3_intfId2Str(&id, text));
    return SYS_ERR_OK;
}
