// /proc/vlan. It shows what the chip holds; only the choice of VLANs comes from the database.
#include <iterator>

#include "os/proc.h"
#include "plat/kel/sys/kel_chip.h"
#include "plat/kel/vlan/kel_vlan_private.h"

namespace {

// Prints the chip's VLAN entries, the PVIDs of the front ports and the VLAN profiles as text into
// a seq_file. kel_vlan_proc_dump allocates the port-list buffers, takes g_vlan_lock and runs the
// three dumps in that order. A failed read of an entry or a PVID ends the output there and is
// returned, while the profile dump reports no error to its caller. The helpers format port masks
// into buffers that their caller owns.
constexpr const char *text_learnMode[] = {"HARDWARE_LEARNING", "SOFTWARE_LEARNING", "NOT_LEARNING"};

// Room for the two port lists of one line.
struct port_lists_t {
    char first[SYS_PORT_LIST_SIZE];
    char second[SYS_PORT_LIST_SIZE];
};

// Returns the caller's buffer so that the call can stand as a printf argument; the text lasts
// until that buffer is used again.
const char *_kel_vlan_portList_ret(const sys_logic_portmask_t &ports, char *text)
{
    sys_port_lPortmask2uStr(&ports, SYS_PORT_FORM_SHORT, false, text);
    return text;
}

const char *_kel_vlan_chipPortList_ret(const sys_physic_portmask_t &chipPorts, char *text)
{
    sys_logic_portmask_t ports{};

    SYS_ERR_NORET(sys_physic_to_logic_portmask(&chipPorts, &ports));
    return _kel_vlan_portList_ret(ports, text);
}

sys_err_t _kel_vlan_entries_dump(seq_file *file, port_lists_t &lists)
{
    os_seq_printf(file, "vid(group id): utagged member| tagged member\n");
    for (u32 vid : kel_vlan_db.operExist) {
        sys_logic_portmask_t member;
        sys_logic_portmask_t untag;
        // Stays 0 on chips other than jut, where kel_vlan_group_get returns an error that would
        // end the dump.
        u8 group = 0;

        SYS_ERR_CHK(kel_vlan_chip_vlanEntry_get(vid, &member, &untag));
        if (kel_chip_is_jut())
            SYS_ERR_CHK(kel_vlan_group_get(vid, &group));
        // Both lists must exist at once when the line is printed, hence two buffers. With members
        // 1, 2 and 3 and port 3 untagged, the first list holds 3 and the second, member - untag,
        // holds 1 and 2.
        os_seq_printf(file, "%u(%u): %s | %s\n", vid, group, _kel_vlan_portList_ret(untag, lists.first),
                      _kel_vlan_portList_ret(member - untag, lists.second));
    }
    os_seq_printf(file, "\n");
    return SYS_ERR_OK;
}

sys_err_t _kel_vlan_pvids_dump(seq_file *file)
{
    for (u32 lport : front_ports()) {
        u32 pvid = 0;

        SYS_ERR_CHK(kel_vlan_chip_portPvid_get(lport, &pvid));
        os_seq_printf(file, "%s: %u\n", sys_port_lPortStr_ret(lport), pvid);
    }
    return SYS_ERR_OK;
}

void _kel_vlan_hovProfile_dump(seq_file *file, const qon_vlan_profile_t &profile)
{
    os_seq_printf(file, "  sa-learn:%u\n", profile.saLearn);
    os_seq_printf(file, "  l2_mcast_dlf_pm_idx:%u\n", profile.l2_mcast_dlf_pm_idx);
    os_seq_printf(file, "  ip4_mcast_dlf_pm_idx:%u\n", profile.ip4_mcast_dlf_pm_idx);
    os_seq_printf(file, "  ip6_mcast_dlf_pm_idx:%u\n", profile.ip6_mcast_dlf_pm_idx);
}

void _kel_vlan_jutProfile_dump(seq_file *file, const qon_vlan_profile_t &profile, char *list)
{
    // The name table has three entries, so modes 0 to 2 print a name and a mode of 3 or more
    // prints question marks.
    os_seq_printf(file, "  sa-learn-mode:%s\n",
                  profile.saLearnMode < std::size(text_learnMode) ? text_learnMode[profile.saLearnMode] : "???");
    os_seq_printf(file, "  l2_newMacAct:     %u\n", profile.l2_newMacAct);
    os_seq_printf(file, "  l2mc_bdgLuMisAct: %u\n", profile.l2mc_bdgLuMisAct);
    os_seq_printf(file, "  ipmc_bdgLuMisAct: %u\n", profile.ipmc_bdgLuMisAct);
    os_seq_printf(file, "  ip6mc_bdgLuMisAct:%u\n", profile.ip6mc_bdgLuMisAct);
    os_seq_printf(file, "  ipmcBdgMode:%s\n", profile.ipmcBdgMode ? "MAC" : "IP");
    os_seq_printf(file, "  ip6mcBdgMode:%s\n", profile.ip6mcBdgMode ? "MAC" : "IP");
    // One buffer serves all three lists, since each line is printed before the next list is
    // formatted.
    os_seq_printf(file, "  l2mc_unknFloodPm: %s\n", _kel_vlan_chipPortList_ret(profile.l2mc_unknFloodPm, list));
    os_seq_printf(file, "  ipmc_unknFloodPm: %s\n", _kel_vlan_chipPortList_ret(profile.ipmc_unknFloodPm, list));
    os_seq_printf(file, "  ip6mc_unknFloodPm: %s\n", _kel_vlan_chipPortList_ret(profile.ip6mc_unknFloodPm, list));
}

void _kel_vlan_profiles_dump(seq_file *file, char *list)
{
    for (u32 index = 0; index < QON_VLAN_PROFILES; index++) {
        qon_vlan_profile_t profile{};

        SYS_ERR_NORET(kel_vlan_profile_get(index, &profile));
        os_seq_printf(file, "profile %u:\n", index);
        // A chip of neither family gets only the heading.
        if (kel_chip_is_hov())
            _kel_vlan_hovProfile_dump(file, profile);
        else if (kel_chip_is_jut())
            _kel_vlan_jutProfile_dump(file, profile, list);
    }

    for (u32 vid : kel_vlan_db.operExist) {
        u32 index = 0;

        qon_vlan_profileIdx_get(SYS_UNIT, vid, &index);
        os_seq_printf(file, "vid %u use profile %u\n", vid, index);
    }
    os_seq_printf(file, "\n");
}

} // namespace

int kel_vlan_proc_dump(seq_file *file)
{
    sys_buffer<port_lists_t> lists(SYS_COMP_VLAN);
    if (!lists)
        return SYS_ERR_NO_MEMORY;
    // operExist is written under this lock, so the VLANs listed with their ports and those listed
    // with their profiles are the same set.
    SYS_LOCK(g_vlan_lock);

    if (sys_err_t err = _kel_vlan_entries_dump(file, *lists))
        return err;
    if (sys_err_t err = _kel_vlan_pvids_dump(file))
        return err;
    _kel_vlan_profiles_dump(file, lists->first);
    return SYS_ERR_OK;
}
