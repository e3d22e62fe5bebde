// /proc/l2/info and /proc/l2/mac-ucast. Both show the chip, not the database.
#include "os/console.h"
#include "plat/common/sys_proc.h"
#include "plat/kel/l2/kel_l2_private.h"
#include "plat/kel/sys/kel_chip.h"

namespace {

sys_err_t _l2_info_port_dump(seq_file *file, u32 lport, bool floods)
{
    sys_physic_port_t phys;
    u32 action = QON_L2_ACTION_FORWARD;
    char text[16];

    os_seq_printf(file, "%-3d ", lport);
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_XLATE_CHK(qon_l2_portLookupMissAction_get(phys.unit, phys.port, QON_L2_MISS_UCAST, &action));
    os_snprintf(text, sizeof(text), "%s %s", floods ? "*" : "-", _l2_actStr_get(action).text);
    os_seq_printf(file, "%-8s\n", text);
    return SYS_ERR_OK;
}

int _l2_info_dump(seq_file *file)
{
    sys_physic_portmask_t chipPorts{};
    sys_logic_portmask_t flooded{};

    SYS_ERR_XLATE(qon_l2_lookupMissFloodPortMask_get(SYS_UNIT, QON_L2_MISS_UCAST, &chipPorts));
    SYS_ERR_NORET(sys_physic_to_logic_portmask(&chipPorts, &flooded));

    os_seq_printf(file, "Unknown Unicast Flood to CPU: %s\n",
                  chipPorts.test(sys_cpu_port_ret(SYS_UNIT)) ? "Yes" : "No");
    os_seq_printf(file, "\n*: Flood in port, -: Not flood in port\n");
    os_seq_printf(file, "LP  Ucast \n");
    os_seq_printf(file, "--- --------\n");
    for (u32 lport : front_ports())
        if (sys_err_t err = _l2_info_port_dump(file, lport, flooded.test(lport)))
            return err;
    os_seq_printf(file, "\n");
    return SYS_ERR_OK;
}

// A chip entry as the columns behind its address show it.
struct l2_row_t : qon_l2_ucastAddr_t {
    bool trunk = flags & QON_L2_FLAG_TRUNK;
    bool saBlock = flags & QON_L2_FLAG_SA_BLOCK;
    bool daBlock = flags & QON_L2_FLAG_DA_BLOCK;
    bool isStatic = flags & QON_L2_FLAG_STATIC;
    bool nextHop = flags & QON_L2_FLAG_NEXT_HOP;
    bool tagged = flags & QON_L2_FLAG_TAGGED;
    bool tunnel = flags & QON_L2_FLAG_TUNNEL;
    bool suspend = state & QON_L2_STATE_SUSPEND;
};

struct l2_device_text_t {
    char text[sizeof("-2147483648")];

    l2_device_text_t(const l2_row_t &row, const char *forTrunk)
    {
        if (row.trunk)
            os_snprintf(text, sizeof(text), "%s", forTrunk);
        else
            os_snprintf(text, sizeof(text), "%d", row.devId);
    }
};

void _l2_hovRow_dump(seq_file *file, const l2_row_t &row)
{
    os_seq_printf(file, " %4d | %8d | %8d | %7d | %8d | %7d |   %4d  |  %2d | %10d | %8d \n", row.port, row.saBlock,
                  row.daBlock, row.isStatic, row.nextHop, row.suspend, row.aggVid, row.age,
                  row.nextHop ? row.vlanTarget : 0, row.nextHop ? row.macIndex : 0);
}

void _l2_x3aRow_dump(seq_file *file, const l2_row_t &row)
{
    constexpr u32 DEV_ID_NOTIFY = 1;
    constexpr const char *ABSENT = "Not Support";

    os_seq_printf(file, " %3d | %4s | %3d |%4d|%4d|%4d| %2d |%3d|", row.trunk,
                  l2_device_text_t(row, row.devId == DEV_ID_NOTIFY ? "ntfy" : " - ").text,
                  row.trunk ? row.trunkId : row.port, row.saBlock, row.daBlock, row.isStatic, row.nextHop, row.suspend);
    if (row.nextHop)
        os_seq_printf(file, " %s| %11d|  %2d\n", ABSENT, row.macIndex, row.age);
    else
        os_seq_printf(file, " %10d | %s|  %2d\n", row.aggVid, ABSENT, row.age);
}

void _l2_x3bRow_dump(seq_file *file, const l2_row_t &row)
{
    os_seq_printf(file, " %d |%5s|%3d|%4d|%4d|%4d|%2d|%3d|%3d|%4d|%4d| %d |0x%06X|  %2d\n", row.trunk,
                  l2_device_text_t(row, " - ").text, row.port, row.saBlock, row.daBlock, row.isStatic, row.nextHop,
                  row.suspend, row.tagged, row.aggPriority, row.aggVid, row.tunnel, row.tunnel ? row.ecid : row.index,
                  row.age);
}

// What follows the index, VLAN and address in each line.
struct l2_layout_t {
    const char *titles;
    const char *rule;
    void (*row_dump)(seq_file *file, const l2_row_t &row);
};

constexpr l2_layout_t hov_layout = {
    " SPA  | SaBlock  | DaBlock  | Static  | Nexthop  | Suspend | Agg VID | Age | vlanTarget | mac_idx |",
    "------+----------+----------+---------+----------+---------+---------+-----+------------+---------",
    _l2_hovRow_dump,
};

constexpr l2_layout_t x3a_layout = {
    " TRK | DevID| SPA |SBlk|DBlk|Sttc| NH |Sus|    AVID    |  MAC Index | Age",
    "-----+------+-----+----+----+----+----+---+------------+------------+-----",
    _l2_x3aRow_dump,
};

constexpr l2_layout_t x3b_layout = {
    "TRK|DevID|SPA|SBlk|DBlk|Sttc|NH|Sus|Tag|APri|AVID|Tnl|ECID/Idx| Age",
    "---+-----+---+----+----+----+--+---+---+----+----+---+--------+-----",
    _l2_x3bRow_dump,
};

const l2_layout_t &_l2_layout_ret()
{
    if (!kel_chip_is_jut())
        return hov_layout;
    return kel_chipId_ret() == KEL_CHIP_ID_X3A ? x3a_layout : x3b_layout;
}

int _l2_macUcast_dump(seq_file *file)
{
    const l2_layout_t &layout = _l2_layout_ret();
    i32 index = QON_L2_SCAN_START;
    qon_l2_ucastAddr_t entry{};
    u32 total = 0;
    qon_err_t code;

    os_seq_printf(file, " Index | VID | MAC Address       |%s\n", layout.titles);
    os_seq_printf(file, "-------+-----+-------------------+%s\n", layout.rule);
    for (; (code = qon_l2_nextValidAddr_get(SYS_UNIT, &index, true, &entry)) == QON_ERR_OK; total++) {
        os_seq_printf(file, "%6d |%4d | %02X:%02X:%02X:%02X:%02X:%02X |", index, entry.vid, SYS_MAC_OCTETS(entry.mac));
        layout.row_dump(file, {entry});
    }
    if (!_kel_l2_chipWalk_ended(code))
        return SYS_ERR_XLATE(code);

    if (total == 0)
        os_seq_printf(file, "Entry is not exist\n");
    os_seq_printf(file, "\nTotal Number Of Entries : %d\n", total);
    return SYS_ERR_OK;
}

constexpr os_proc_entry proc_entries[] = {
    sys_proc_dir("l2"),
    sys_proc_file("l2/info", _l2_info_dump),
    sys_proc_file("l2/mac-ucast", _l2_macUcast_dump),
};

} // namespace

kel_l2_actStr_t _l2_actStr_get(u32 action)
{
    constexpr const char *names[] = {"fwd", "drop", "trap", "copy"};
    kel_l2_actStr_t name;

    if (action < std::size(names))
        os_snprintf(name.text, sizeof(name.text), "%s", names[action]);
    else
        os_snprintf(name.text, sizeof(name.text), "act(%d)", action);
    return name;
}

void _kel_l2_proc_init()
{
    sys_proc_create(proc_entries);
}
