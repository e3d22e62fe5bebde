#include "plat/common/sys_portview.h"

#include <algorithm>

#include "plat/common/sys_features.h"
#include "plat/common/sys_memory.h"
#include "plat/common/sys_portview_private.h"
#include "siblings/board_conf.h"
#include "siblings/qon/port.h"

namespace {

struct logic_row_t {
    u32 userPort;
    u32 type;
    sys_physic_port_t phys; // front ports only
};

const board_conf_port_t *board_rows;
logic_row_t logic_rows[SYS_MAX_LOGIC_PORTS];
u32 first_of_type[SYS_PORT_TYPE_END];
u32 lport_of_chip_port[SYS_MAX_CHIP_PORTS];
sys_logic_portmask_t poe_ports;
sys_init_state_t view_state;

u32 _sys_port_plainType_ret(u32 boardType)
{
    switch (boardType) {
    case SYS_PORT_TYPE_COMBO_FE:
        return SYS_PORT_TYPE_FE;
    case SYS_PORT_TYPE_COMBO_GE:
        return SYS_PORT_TYPE_GE;
    default:
        return boardType;
    }
}

void _sys_port_logicRow_add(u32 lport, const logic_row_t &row)
{
    logic_rows[lport] = row;
    if (first_of_type[row.type] == SYS_PORT_NONE)
        first_of_type[row.type] = lport;
}

sys_err_t _sys_port_boardRow_add(u32 lport, const board_conf_port_t &row, const sys_dev_info_t &info)
{
    u32 type = _sys_port_plainType_ret(row.type);

    SYS_PARAM_CHK(row.chipPort >= SYS_MAX_CHIP_PORTS, SYS_ERR_PORT_ID);
    SYS_PARAM_CHK(type >= SYS_PORT_TYPE_LAG, SYS_ERR_INPUT);

    lport_of_chip_port[row.chipPort] = lport;
    _sys_port_logicRow_add(lport, {row.userPort, type, {row.unit, row.chipPort}});
    poe_ports.set(lport, row.flags & BOARD_PORT_FLAG_POE);

    if (row.chipPort < sys_cpu_port_ret(row.unit) && info.comboPorts.test(row.chipPort))
        qon_port_phyComboPortMedia_set(row.unit, row.chipPort, row.media);
    return SYS_ERR_OK;
}

// The configured members of a trunk's logical port.
sys_logic_portmask_t _sys_trunk_members_ret(u32 lport)
{
    sys_logic_portmask_t members{};

    sys_trunk_member_get(lport - sys_front_port_num_ret(), &members);
    return front_ports(members);
}

// The members that can stand for a trunk: the active ones of an LACP trunk, else the configured ones.
sys_logic_portmask_t _sys_trunk_candidates_ret(u32 lport)
{
    sys_logic_portmask_t active{};

    if (sys_trunk_portRole_ret(lport) != KEL_TRUNK_ROLE_TRUNK_STATIC)
        sys_trunk_activeMember_get(lport - sys_front_port_num_ret(), &active);
    active = front_ports(active);
    return active.any() ? active : _sys_trunk_members_ret(lport);
}

void _sys_port_chipPorts_add(u32 lport, sys_physic_portmask_t &chipPorts)
{
    for (u32 front : sys_port_isTrunk_ret(lport) ? _sys_trunk_members_ret(lport) : sys_logic_portmask_t::of(lport)) {
        sys_physic_port_t phys;

        if (SYS_ERR_NORET(sys_logic_to_physic_port(front, &phys)) == SYS_ERR_OK)
            chipPorts.set(phys.port);
    }
}

} // namespace

sys_err_t sys_physic_portview_init()
{
    const board_conf_t *conf = nullptr;

    SYS_ERR_CHK(board_conf_get(&conf));
    board_rows = conf ? conf->ports : nullptr;
    if (!board_rows)
        return SYS_ERR_FAILED;

    sys_buffer<sys_dev_info_t> info(SYS_COMP_PORT);
    if (!info)
        return SYS_ERR_NO_MEMORY;
    if (sys_dev_num_ret() > 0)
        SYS_ERR_HDL(kel_sys_devInfo_get(SYS_UNIT, info.get()));

    std::ranges::fill(lport_of_chip_port, SYS_PORT_NONE);
    std::ranges::fill(first_of_type, SYS_PORT_NONE);
    for (u32 lport : front_ports())
        SYS_ERR_HDL(_sys_port_boardRow_add(lport, board_rows[lport], *info));
    for (u32 trunk = 0; trunk < sys_trunk_num_ret(); trunk++)
        _sys_port_logicRow_add(sys_trunk_lport_ret(trunk),
                               {SYS_FIRST_TRUNK_USER_PORT + trunk, SYS_PORT_TYPE_LAG, {SYS_PORT_NONE, SYS_PORT_NONE}});

    if (sys_dev_num_ret() > 0)
        view_state = SYS_INIT_COMPLETED;
    sys_port_names_init();
    return SYS_ERR_OK;
}

sys_err_t sys_board_portConf_get(const board_conf_port_t **rows)
{
    SYS_NULL_CHK(rows);
    if (!board_rows)
        return SYS_ERR_FAILED;

    *rows = board_rows;
    return SYS_ERR_OK;
}

sys_err_t sys_physic_to_logic_port(u32 unit, u32 port, u32 *lport)
{
    SYS_PARAM_CHK(unit != SYS_UNIT, SYS_ERR_DEV_ID);
    SYS_PARAM_CHK(port >= sys_cpu_port_ret(unit) || port >= SYS_MAX_CHIP_PORTS, SYS_ERR_PORT_ID);
    SYS_NULL_CHK(lport);
    SYS_INIT_CHK(view_state);

    *lport = lport_of_chip_port[port];
    return SYS_ERR_OK;
}

sys_err_t sys_physic_to_logic_portmask(const sys_physic_portmask_t *chipPorts, sys_logic_portmask_t *lports)
{
    SYS_NULL_CHK(chipPorts);
    SYS_NULL_CHK(lports);
    if (sys_dev_num_ret() > 0)
        SYS_INIT_CHK(view_state);

    *lports = {};
    for (u32 port : *chipPorts &chip_front_ports())
        lports->set(lport_of_chip_port[port]);
    return SYS_ERR_OK;
}

sys_err_t sys_logic_to_physic_port(u32 lport, sys_physic_port_t *phys)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(phys);
    SYS_INIT_CHK(view_state);

    if (lport >= sys_front_port_num_ret()) {
        sys_logic_portmask_t candidates = _sys_trunk_candidates_ret(lport);
        if (candidates.none())
            return SYS_ERR_TRUNK_EMPTY;
        lport = candidates.lowest();
    }
    *phys = logic_rows[lport].phys;
    return SYS_ERR_OK;
}

sys_err_t sys_logic_to_physic_portmask(const sys_logic_portmask_t *lports, sys_physic_portmask_t *chipPorts)
{
    SYS_NULL_CHK(chipPorts);
    SYS_NULL_CHK(lports);

    *chipPorts = {};
    for (u32 lport : logic_ports(*lports))
        _sys_port_chipPorts_add(lport, *chipPorts);
    return SYS_ERR_OK;
}

sys_err_t sys_logic_port_to_physic_portmask(u32 lport, sys_physic_portmask_t *chipPorts)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(chipPorts);

    *chipPorts = {};
    if (sys_port_isTrunkMember_ret(lport))
        return SYS_ERR_TRUNK_MEMBER_SKIP;

    _sys_port_chipPorts_add(lport, *chipPorts);
    return SYS_ERR_OK;
}

i32 sys_port_lPortmaskLowestPort_ret(sys_logic_portmask_t lports)
{
    sys_physic_portmask_t chipPorts{};
    u32 lport;

    SYS_ERR_NORET(sys_logic_to_physic_portmask(&lports, &chipPorts));
    chipPorts &= chip_front_ports();
    if (chipPorts.none() || SYS_ERR_NORET(sys_physic_to_logic_port(SYS_UNIT, chipPorts.lowest(), &lport)) != SYS_ERR_OK)
        return -1;
    return i32(lport);
}

u32 sys_port_lport2uport_ret(u32 lport)
{
    if (lport >= sys_logic_port_num_ret()) {
        SYS_DBG(SYS_COMP_PORT, SYS_DBG_ERROR, "Invalid logical port: %d", lport);
        return 0;
    }
    return logic_rows[lport].userPort;
}

u32 sys_port_uport2lport_ret(u32 uport)
{
    std::span rows(logic_rows, sys_logic_port_num_ret());

    return std::ranges::find(rows, uport, &logic_row_t::userPort) - rows.begin();
}

sys_err_t sys_port_lPortmask2UPortmask(const sys_logic_portmask_t *lports, sys_user_portmask_t *uports)
{
    SYS_NULL_CHK(lports);
    SYS_NULL_CHK(uports);

    *uports = {};
    for (u32 lport : logic_ports(*lports))
        if (u32 uport = logic_rows[lport].userPort)
            uports->set(uport - 1);
    return SYS_ERR_OK;
}

sys_err_t sys_port_uPortmask2LPortmask(const sys_user_portmask_t *uports, sys_logic_portmask_t *lports)
{
    SYS_NULL_CHK(lports);
    SYS_NULL_CHK(uports);

    *lports = {};
    for (u32 bit : *uports)
        lports->set(sys_port_uport2lport_ret(bit + 1));
    *lports &= logic_ports();
    return SYS_ERR_OK;
}

u32 sys_port_lPort2Type_ret(u32 lport)
{
    return lport < sys_logic_port_num_ret() ? logic_rows[lport].type : u32(SYS_PORT_TYPE_FE);
}

u32 sys_port_lPortTypeNum_ret(u32 type)
{
    return std::ranges::count(std::span(logic_rows, sys_logic_port_num_ret()), type, &logic_row_t::type);
}

u32 sys_port_lPortTypeFirst_ret(u32 type)
{
    return type < SYS_PORT_TYPE_END ? first_of_type[type] : SYS_PORT_NONE;
}

u32 sys_port_lPortMedia_ret(u32 lport)
{
    if (sys_port_isTrunk_ret(lport))
        lport = _sys_trunk_members_ret(lport).lowest();
    return board_rows && lport < sys_front_port_num_ret() ? board_rows[lport].kind() : SYS_PORT_MEDIA_COPPER;
}

u32 sys_port_isLPortPoe_ret(u32 lport)
{
    return poe_ports.test(lport);
}

sys_err_t sys_port_getAllPoePort(sys_logic_portmask_t *lports)
{
    SYS_NULL_CHK(lports);

    *lports = poe_ports;
    return SYS_ERR_OK;
}

u32 sys_port_linkStatus_ret(u32 lport)
{
    u32 link = SYS_LINK_DOWN;

    SYS_ERR_NORET(kel_port_linkStatus_get(lport, &link));
    return link == SYS_LINK_UP;
}

sys_err_t sys_trunk_member_get(u32 trunk, sys_logic_portmask_t *members)
{
    SYS_PARAM_CHK(trunk >= sys_trunk_num_ret(), SYS_ERR_TRUNK_ID);
    SYS_NULL_CHK(members);

    SYS_ERR_CHK(kel_trunk_member_get(trunk, members));
    return SYS_ERR_OK;
}

sys_err_t sys_trunk_activeMember_get(u32 trunk, sys_logic_portmask_t *members)
{
    SYS_PARAM_CHK(trunk >= sys_trunk_num_ret(), SYS_ERR_TRUNK_ID);
    SYS_NULL_CHK(members);

    SYS_ERR_CHK(kel_trunk_activeMember_get(trunk, members));
    return SYS_ERR_OK;
}

u32 sys_trunk_portRole_ret(u32 lport)
{
    u32 role = KEL_TRUNK_ROLE_NONE;

    kel_trunk_portRole_get(lport, &role);
    return role;
}

u32 sys_trunk_portTrunkInfo_ret(u32 lport, u32 toId)
{
    u32 trunk = SYS_TRUNK_ID_NONE;

    if (sys_port_isTrunk_ret(lport))
        trunk = lport - sys_front_port_num_ret();
    else if (lport < sys_front_port_num_ret() && sys_port_isTrunkMember_ret(lport))
        kel_trunk_memberPortTrunkId_get(lport, &trunk);

    // The port may also have left its trunk between the two questions.
    if (trunk >= sys_trunk_num_ret())
        return toId ? SYS_TRUNK_ID_NONE : lport;
    return toId ? trunk : sys_trunk_lport_ret(trunk);
}

sys_err_t sys_trunk_member2TrunklogicPortmask_get(sys_logic_portmask_t *in, sys_logic_portmask_t *out)
{
    SYS_NULL_CHK(in);

    for (u32 lport : logic_ports(*in)) {
        if (sys_port_isTrunkMember_ret(lport))
            (out ? out : in)->reset(lport);
        if (out)
            out->set(sys_trunk_portTrunkInfo_ret(lport, SYS_TRUNK_INFO_LPORT));
    }
    return SYS_ERR_OK;
}
