// The port views: conversions between logical, user and physical ports, and port names.
//
// The tables are built once at start. Trunks are resolved afresh at each call, so a result that
// involves one is a snapshot. Nothing here sleeps.
#pragma once

#include <tov/board_port.h>

#include "plat/common/sys_check.h"
#include "plat/common/sys_def.h"

#define SYS_LPORT_CHK(lport) SYS_PARAM_CHK((lport) >= sys_logic_port_num_ret(), SYS_ERR_PORT_ID)

// What sys_trunk_portTrunkInfo_ret is asked for.
enum sys_trunk_info_t : u32 {
    SYS_TRUNK_INFO_LPORT, // the trunk's logical port for a member, else the port itself
    SYS_TRUNK_INFO_ID,    // the trunk id of a member or a trunk, else SYS_TRUNK_ID_NONE
};

inline constexpr u32 SYS_TRUNK_ID_NONE = ~0u;

enum sys_port_form_t : u32 {
    SYS_PORT_FORM_SHORT,  // gi5
    SYS_PORT_FORM_LONG,   // GigabitEthernet5
    SYS_PORT_FORM_ABBREV, // GE5
    SYS_PORT_FORM_END,
};

inline constexpr u32 SYS_PORT_NAME_SIZE = 32;
inline constexpr u32 SYS_PORT_LIST_SIZE = SYS_MAX_LOGIC_PORTS * (SYS_PORT_NAME_SIZE + 1) + 1;

extern "C" {
sys_err_t sys_physic_portview_init();
sys_err_t sys_board_portConf_get(const board_conf_port_t **rows);

// A chip port that the board does not use gives SYS_PORT_NONE, and success.
sys_err_t sys_physic_to_logic_port(u32 unit, u32 port, u32 *lport);
sys_err_t sys_physic_to_logic_portmask(const sys_physic_portmask_t *chipPorts, sys_logic_portmask_t *lports);
// A trunk gives one member that stands for it, or SYS_ERR_TRUNK_EMPTY.
sys_err_t sys_logic_to_physic_port(u32 lport, sys_physic_port_t *phys);
// A trunk gives all its configured members.
sys_err_t sys_logic_to_physic_portmask(const sys_logic_portmask_t *lports, sys_physic_portmask_t *chipPorts);

u32 sys_port_lport2uport_ret(u32 lport);
// The number of logical ports when there is no such user port.
u32 sys_port_uport2lport_ret(u32 uport);
sys_err_t sys_port_lPortmask2UPortmask(const sys_logic_portmask_t *lports, sys_user_portmask_t *uports);
sys_err_t sys_port_uPortmask2LPortmask(const sys_user_portmask_t *uports, sys_logic_portmask_t *lports);

u32 sys_port_lPort2Type_ret(u32 lport);
u32 sys_port_lPortTypeNum_ret(u32 type);
u32 sys_port_lPortMedia_ret(u32 lport);
u32 sys_port_isLPortPoe_ret(u32 lport);
u32 sys_port_linkStatus_ret(u32 lport);

sys_err_t sys_trunk_member_get(u32 trunk, sys_logic_portmask_t *members);
sys_err_t sys_trunk_activeMember_get(u32 trunk, sys_logic_portmask_t *members);
u32 sys_trunk_portRole_ret(u32 lport);
u32 sys_trunk_portTrunkInfo_ret(u32 lport, u32 toId);

// `text` holds SYS_PORT_NAME_SIZE bytes.
sys_err_t sys_port_lPort2uStr(u32 lport, u32 form, char *text);
// The long name.
const char *sys_port_lPortStr_ret(u32 lport);
// `text` holds SYS_PORT_NAME_SIZE + 1 bytes for each port of the mask, and one more. With `allFlag`, a full mask is
// "all".
sys_err_t sys_port_lPortmask2uStr(const sys_logic_portmask_t *lports, u32 form, u32 allFlag, char *text);
}

// A trunk member is programmed through its trunk: it gives an empty mask and SYS_ERR_TRUNK_MEMBER_SKIP.
sys_err_t sys_logic_port_to_physic_portmask(u32 lport, sys_physic_portmask_t *chipPorts);
// The logical port of the mask's lowest chip port, or -1.
i32 sys_port_lPortmaskLowestPort_ret(sys_logic_portmask_t lports);
sys_err_t sys_port_getAllPoePort(sys_logic_portmask_t *lports);
// Adds `in` to `out` with each trunk member replaced by its trunk. Without `out`, takes the members out of `in`.
sys_err_t sys_trunk_member2TrunklogicPortmask_get(sys_logic_portmask_t *in, sys_logic_portmask_t *out);
// Takes any of the three forms of a name, and any leading part of the long one.
sys_err_t sys_port_uStr2lPort(const char *name, u32 *lport);
// The first logical port of a type, or SYS_PORT_NONE.
u32 sys_port_lPortTypeFirst_ret(u32 type);

inline bool sys_port_isTrunk_ret(u32 lport)
{
    return lport >= sys_front_port_num_ret() && lport < sys_logic_port_num_ret();
}

inline bool sys_port_isTrunkMember_ret(u32 lport)
{
    return sys_trunk_portRole_ret(lport) == KEL_TRUNK_ROLE_MEMBER;
}

inline u32 sys_trunk_lport_ret(u32 trunk)
{
    return sys_front_port_num_ret() + trunk;
}

// All front ports, or all logical ports, and those among the ports of a mask: `for (u32 lport : front_ports(mask))`.
inline sys_logic_portmask_t front_ports()
{
    return sys_logic_portmask_t::first_n(sys_front_port_num_ret());
}

inline sys_logic_portmask_t logic_ports()
{
    return sys_logic_portmask_t::first_n(sys_logic_port_num_ret());
}

inline sys_logic_portmask_t front_ports(const sys_logic_portmask_t &mask)
{
    return mask & front_ports();
}

inline sys_logic_portmask_t logic_ports(const sys_logic_portmask_t &mask)
{
    return mask & logic_ports();
}

// Every chip port below the CPU port, whether the board uses it or not.
inline sys_physic_portmask_t chip_front_ports()
{
    return sys_physic_portmask_t::first_n(sys_cpu_port_ret(SYS_UNIT));
}

// Makes a chip SDK call, `call(chip port)`, for each chip port of a logical port, up to the first failure.
// A trunk member gives SYS_ERR_TRUNK_MEMBER_SKIP.
template <typename Call> sys_err_t sys_port_chip_apply(u32 lport, Call call, sys_site_t site = sys_site_t::here())
{
    sys_physic_portmask_t chipPorts;

    if (sys_err_t err = sys_logic_port_to_physic_portmask(lport, &chipPorts))
        return sys_check_err(err, site);
    for (u32 port : chipPorts)
        if (sys_err_t err = sys_check_xlate(call(port), site))
            return err;
    return SYS_ERR_OK;
}

// For callers to whom a trunk member or an empty trunk only means that there is nothing to write.
constexpr sys_err_t sys_trunk_skip_ok(sys_err_t err)
{
    return err == SYS_ERR_TRUNK_MEMBER_SKIP || err == SYS_ERR_TRUNK_EMPTY ? SYS_ERR_OK : err;
}
