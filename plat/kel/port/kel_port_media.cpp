// Copper or fiber on the combo ports, and the media of the 10G ports.
#include <iterator>

#include "plat/common/sys_message.h"
#include "plat/kel/port/kel_port_private.h"
#include "plat/linux/board/fiber/board_fiber.h"

const char text_port_log_media[KEL_PORT_PREFER_END][KEL_PORT_TEXT_SIZE] = {"auto", "copper", "fiber"};

constinit sys_mutex g_port_comboLock{SYS_COMP_PORT, "g_port_comboLock"};

namespace {

kel_port_words media_preference;
kel_port_words media_preference_given; // counts the preferences stored
u32 media_10g[SYS_MAX_CHIP_PORTS];     // by logical port: what the chip was last given
// The ports whose chip port refused the flow control that their last media write took from it.
sys_logic_portmask_t flowCtrl_owed;
// The combo media of each member before its trunk's was first written over it, and the members that have it kept.
u32 media_own[SYS_MAX_LOGIC_PORTS];
sys_logic_portmask_t media_kept;
// The combo media last given to each trunk, for the ports that join it later; and the trunks that have been given one.
u32 media_ofTrunk[SYS_MAX_LOGIC_PORTS];
sys_logic_portmask_t media_trunkGiven;

// Keeps what a combo port has for itself before a trunk's media is written over it.
void _kel_port_ownMedia_keep(u32 member)
{
    sys_physic_port_t phys;

    if (!media_kept.test(member) && sys_port_lPortMedia_ret(member) == SYS_PORT_MEDIA_COMBO &&
        sys_logic_to_physic_port(member, &phys) == SYS_ERR_OK)
        media_kept.set(member, qon_port_phyComboPortMedia_get(phys.unit, phys.port, &media_own[member]) == QON_ERR_OK);
}

// The members that speak for a trunk's media.
sys_logic_portmask_t _kel_port_linkMembers_ret(u32 lport)
{
    sys_logic_portmask_t active{};

    if (sys_port_isTrunk_ret(lport))
        sys_trunk_activeMember_get(sys_trunk_portTrunkInfo_ret(lport, SYS_TRUNK_INFO_ID), &active);
    return active.any() ? active : kel_port_members_ret(lport);
}

// The caller holds g_port_configLock.
sys_err_t _kel_port_10gMedia_direct_set(u32 lport, u32 media)
{
    sys_physic_port_t phys;

    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_XLATE_CHK(qon_port_10gMedia_set(phys.unit, phys.port, media));
    media_10g[lport] = media;
    flowCtrl_owed.reset(lport);
    return SYS_ERR_OK;
}

// Gives a port flow control after its media write. The caller holds g_port_configLock.
sys_err_t _kel_port_flowCtrl_give(u32 lport, u32 enable)
{
    sys_err_t err = SYS_ERR_NORET(kel_port_flowCtrl_restore(lport, enable));

    flowCtrl_owed.set(lport, err != SYS_ERR_OK);
    return err;
}

} // namespace

sys_err_t kel_port_combo_write(u32 lport, qon_err_t (*write)(u32 unit, u32 port, u32 value), u32 value, sys_site_t site)
{
    sys_physic_portmask_t chipPorts;

    SYS_ERR_CHK(sys_logic_port_to_physic_portmask(lport, &chipPorts));
    for (u32 port : chipPorts) {
        sys_err_t err = SYS_ERR_XLATE(write(SYS_UNIT, port, value), site);
        if (err != SYS_ERR_OK && err != SYS_ERR_PORT_ID && err != SYS_ERR_CHIP_NOT_SUPPORTED)
            return err;
    }
    return SYS_ERR_OK;
}

sys_err_t kel_port_linkMedia_get(u32 lport, u32 *media)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(media);

    sys_logic_portmask_t members = _kel_port_linkMembers_ret(lport);
    u32 kind = members.any() ? sys_port_lPortMedia_ret(members.lowest()) : SYS_PORT_MEDIA_COPPER;

    *media = kind == SYS_PORT_MEDIA_FIBER ? SYS_PORT_MEDIA_FIBER : SYS_PORT_MEDIA_COPPER;
    return kind == SYS_PORT_MEDIA_COMBO ? kel_port_media_get(members.lowest(), media) : SYS_ERR_OK;
}

sys_err_t kel_port_linkMediaEvent_handler(u32 lport, u32 media)
{
    SYS_LPORT_CHK(lport);

    u32 current;
    SYS_ERR_CHK(kel_port_linkMedia_get(lport, &current));
    if (current == media)
        sys_message_send(media == SYS_PORT_MEDIA_FIBER ? TOV_MSG_MEDIA_FIBER : TOV_MSG_MEDIA_COPPER, lport);
    return SYS_ERR_OK;
}

sys_err_t kel_port_media_set(u32 lport, u32 media)
{
    SYS_LPORT_CHK(lport);

    if (sys_port_isTrunkMember_ret(lport))
        return SYS_ERR_TRUNK_MEMBER_SKIP;
    if (sys_port_lPortMedia_ret(lport) != SYS_PORT_MEDIA_COMBO)
        return SYS_ERR_OK;
    // A port that joins or leaves the trunk meanwhile takes the media with its members, or gets its own back after.
    // One that has left a trunk first gets the media of its own that the chip refused it then, which no later trunk
    // change may write over this.
    SYS_LOCK(g_port_comboLock);
    if (!sys_port_isTrunk_ret(lport)) {
        SYS_ERR_CHK(kel_port_ownMedia_restore(lport));
        return kel_port_combo_write(lport, qon_port_phyComboPortMedia_set, media);
    }

    for (u32 member : kel_port_members_ret(lport))
        _kel_port_ownMedia_keep(member);
    SYS_ERR_CHK(kel_port_combo_write(lport, qon_port_phyComboPortMedia_set, media));
    media_ofTrunk[lport] = media;
    media_trunkGiven.set(lport);
    return SYS_ERR_OK;
}

sys_err_t kel_port_trunkMedia_join(u32 lport, u32 trunkPort)
{
    SYS_LOCK(g_port_comboLock);

    if (!media_trunkGiven.test(trunkPort) || sys_port_lPortMedia_ret(lport) != SYS_PORT_MEDIA_COMBO)
        return SYS_ERR_OK;
    _kel_port_ownMedia_keep(lport);

    sys_physic_port_t phys;
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_XLATE_CHK(qon_port_phyComboPortMedia_set(phys.unit, phys.port, media_ofTrunk[trunkPort]));
    return SYS_ERR_OK;
}

sys_err_t kel_port_trunkMedia_forget(u32 trunkPort)
{
    SYS_LOCK(g_port_comboLock);
    media_trunkGiven.reset(trunkPort);
    return SYS_ERR_OK;
}

sys_err_t kel_port_ownMedia_restore(u32 lport)
{
    SYS_LOCK(g_port_comboLock);

    // A member, also one that has joined since its caller looked, has its trunk's.
    if (!media_kept.test(lport) || sys_port_isTrunkMember_ret(lport))
        return SYS_ERR_OK;

    // A refused write keeps the record, for the next trunk change to try again.
    sys_physic_port_t phys;
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_XLATE_CHK(qon_port_phyComboPortMedia_set(phys.unit, phys.port, media_own[lport]));
    media_kept.reset(lport);
    return SYS_ERR_OK;
}

void kel_port_ownMedia_given(u32 lport)
{
    media_kept.reset(lport);
}

sys_err_t kel_port_media_get(u32 lport, u32 *media)
{
    return kel_port_chip_read(lport, qon_port_phyComboPortMedia_get, media);
}

sys_err_t kel_port_comboMediaPrefer_set(u32 lport, u32 prefer)
{
    SYS_LPORT_CHK(lport);
    if (prefer >= KEL_PORT_PREFER_END)
        return SYS_ERR_INPUT;
    // A member's media goes by its trunk. Automatic is refused as copper and fiber are, and not kept: the board would
    // have the port follow its line while it is a member, and after it has left.
    if (sys_port_isTrunkMember_ret(lport))
        return SYS_ERR_TRUNK_MEMBER_SKIP;

    u32 media = prefer == KEL_PORT_PREFER_FIBER ? SYS_PORT_MEDIA_FIBER : SYS_PORT_MEDIA_COPPER;
    SYS_LOCK(g_port_comboLock);

    // What a refused leave owes the port comes first, also before the line's media that the board gives for automatic.
    SYS_ERR_CHK(kel_port_ownMedia_restore(lport));
    if (prefer != KEL_PORT_PREFER_AUTO)
        SYS_ERR_CHK(kel_port_media_set(lport, media));
    media_preference.set(lport, prefer);
    media_preference_given.set(lport, media_preference_given[lport] + 1);
    return SYS_ERR_OK;
}

u32 kel_port_comboMediaPrefer_given_ret(u32 lport)
{
    return media_preference_given[lport];
}

sys_err_t kel_port_comboMediaPrefer_get(u32 lport, u32 *prefer)
{
    return media_preference.get(lport, prefer);
}

sys_err_t kel_port_10gMedia_init()
{
    SYS_LOCK(g_port_configLock);

    for (u32 lport : front_ports())
        if (sys_port_lPort2Type_ret(lport) == SYS_PORT_TYPE_10G &&
            sys_port_lPortMedia_ret(lport) == SYS_PORT_MEDIA_FIBER)
            SYS_ERR_CHK(_kel_port_10gMedia_direct_set(lport, BOARD_FIBER_MEDIA_10G));
    return SYS_ERR_OK;
}

sys_err_t kel_port_10gMediaEvent_handler(u32 lport, u32 media)
{
    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK(lport >= std::size(media_10g), SYS_ERR_PORT_ID);
    SYS_LOCK(g_port_configLock);

    // Asked again for the media it has, a port gets the flow control that its chip port refused after the write.
    // What that port held is gone with the write, so it gets what it was given: a member its trunk's, or its own where
    // the trunk was never given one.
    if (media == media_10g[lport])
        return flowCtrl_owed.test(lport) ? _kel_port_flowCtrl_give(lport, kel_port_flowCtrl_configured_ret(lport))
                                         : SYS_ERR_OK;
    // A port by itself gets its setting back when media returns. A member has what its chip port held, read at each
    // change, so its chip port gets that back also when the media goes.
    if (media == BOARD_FIBER_MEDIA_NONE && !sys_port_isTrunkMember_ret(lport))
        return _kel_port_10gMedia_direct_set(lport, media);

    // Only the media write stops the change: a member whose chip port could not be read gets what it was given, as
    // above, and the failure of the read is reported. So does one that is owed it: its chip port holds what the
    // refused restore left.
    const bool owed = flowCtrl_owed.test(lport);
    u32 flowCtrl = SYS_DISABLED;
    sys_err_t first = owed ? SYS_ERR_OK : SYS_ERR_NORET(kel_port_flowCtrl_kept_get(lport, &flowCtrl));
    SYS_ERR_CHK(_kel_port_10gMedia_direct_set(lport, media));
    if (owed || first != SYS_ERR_OK)
        flowCtrl = kel_port_flowCtrl_configured_ret(lport);
    sys_firstErr_keep(first, _kel_port_flowCtrl_give(lport, flowCtrl));
    return first;
}

sys_err_t kel_port_10gMedia_set(u32 lport, const kel_port_10gMedia_t *request)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(request);

    for (u32 member : kel_port_members_ret(lport)) {
        board_fiber_detect_10gMedia_set(member, request);
        if (request->mode != BOARD_FIBER_MODE_DETECT)
            SYS_ERR_CHK(kel_port_10gMediaEvent_handler(member, request->media));
    }
    return SYS_ERR_OK;
}

sys_err_t kel_port_10gMedia_state_get(u32 lport, u32 *media)
{
    return kel_port_chip_read(lport, qon_port_10gMedia_get, media);
}
