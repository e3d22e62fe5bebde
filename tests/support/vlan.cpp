/*
 * Changes VLAN settings through commands that must succeed, and reads the outcome from the
 * simulated chip's tables instead of asking the driver. Callers name logical ports throughout; the
 * two readers translate them to chip ports first.
 */
#include "tests/support/vlan.h"

#include "sim/chip/vlan.h"

sys_vlanmask_t vlans(std::initializer_list<u32> vids)
{
    sys_vlanmask_t mask{};
    for (u32 vid : vids)
        mask.set(vid);
    return mask;
}

void vlan_create(std::initializer_list<u32> vids)
{
    // One command for each VLAN, so a failure is reported and the rest are still created.
    for (u32 vid : vids)
        ask(TOV_VLAN_ADMINENTRY_CREATE, tov_vlan_ioctl_t{.name = {vid}});
}

void vlan_destroy(u32 vid)
{
    ask(TOV_VLAN_ADMINENTRY_DESTROY, tov_vlan_ioctl_t{.value = vid});
}

void vlan_join(u32 lport, sys_vlan_membership_t membership, std::initializer_list<u32> vids)
{
    ask(TOV_VLAN_PORTADMINVLANMASK_ADD, tov_vlan_ioctl_t{.mask = {lport, membership, vlans(vids)}});
}

void vlan_leave(u32 lport, sys_vlan_membership_t membership, std::initializer_list<u32> vids)
{
    ask(TOV_VLAN_PORTADMINVLANMASK_DEL, tov_vlan_ioctl_t{.mask = {lport, membership, vlans(vids)}});
}

void vlan_mode(u32 lport, kel_vlan_mode_t mode)
{
    // The same pair of fields carries a mode here and a VLAN id in vlan_pvid; the command tells
    // them apart.
    ask(TOV_VLAN_PORTADMINMODE_SET, tov_vlan_ioctl_t{.port = {lport, mode}});
}

void vlan_pvid(u32 lport, u32 vid)
{
    ask(TOV_VLAN_PORTADMINPVID_SET, tov_vlan_ioctl_t{.port = {lport, vid}});
}

void vlan_allow(u32 lport, std::initializer_list<u32> vids)
{
    ask(TOV_VLAN_PORTTRUNKALLOWEDVLAN_SET, tov_vlan_ioctl_t{.allowed = {lport, vlans(vids)}});
}

u32 chip_pvid(u32 lport)
{
    return sim_vlan.pvid.at(chip_port(lport), QON_VLAN_TAG_OUTER);
}

std::string chip_vlans(u32 lport)
{
    u32 port = chip_port(lport);
    std::string text;

    // Goes up through the ids, so the text has a fixed order for comparing: untagged in 2 and
    // tagged in 30 gives "2u 30t". The untag bit is looked at only for members.
    for (u32 vid = 0; vid < SYS_VLAN_IDS; vid++)
        if (const sim_vlan_entry_t &entry = sim_vlan_table[vid]; entry.member.test(port))
            text += (text.empty() ? "" : " ") + std::to_string(vid) + (entry.untag.test(port) ? 'u' : 't');
    return text;
}

kel_vlan_voice_entry_t voice_entry(u32 vid)
{
    // The last mask byte keeps the upper half, so 0x30 to 0x3F match. The three port masks do not
    // overlap, which lets a test tell the entries apart.
    return {.vid = vid,
            .vpt = 5,
            .cos = 6,
            .remarkEnable = SYS_ENABLED,
            .oui = {0x02, 0x12, 0x30},
            .ouiMask = {0xFF, 0xFF, 0xF0},
            .mbrPortmask = ports({1}),
            .cosSrcPortmask = ports({2}),
            .cosAllPortmask = ports({25})};
}
