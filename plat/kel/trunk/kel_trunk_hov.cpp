// The distribution of traffic over a trunk's members, which differs by chip family, and the /proc text.
#include <algorithm>

#include "os/proc.h"
#include "plat/kel/sys/kel_chip.h"
#include "plat/kel/trunk/kel_trunk.h"
#include "plat/kel/trunk/kel_trunk_private.h"
#include "plat/kel/vlan/kel_vlan.h"
#include "siblings/qon/trunk.h"

namespace {

// Programs which frame properties the chip hashes to pick a trunk member, and prints that setup
// beside the membership that the chip holds. A request selects a row of hash_keys, with one key
// word for hov chips and one per key type for jut chips; a chip of neither family gets no key or
// binding writes. At start, kel_trunk_chip_init restores the keys and ties every trunk to one
// algorithm. Later sets only rewrite keys, so they change the spreading of all trunks together.
// trunkHashAlgo remembers the last request that went through, while the dump reads the chip.
constexpr u32 BOUND_ALGORITHM = 0; // every trunk uses this one of the chip's algorithms

constexpr u32 HOV_MACS = QON_TRUNK_KEY_SRC_MAC | QON_TRUNK_KEY_DST_MAC;
constexpr u32 HOV_IPS = QON_TRUNK_KEY_SRC_IP | QON_TRUNK_KEY_DST_IP;
constexpr u32 JUT_MACS = QON_TRUNK_JUT_KEY_SRC_MAC | QON_TRUNK_JUT_KEY_DST_MAC;
constexpr u32 JUT_IPS = QON_TRUNK_JUT_KEY_SRC_IP | QON_TRUNK_JUT_KEY_DST_IP;

// By kel_trunk_hashAlgo_t.
constexpr struct {
    u32 hov;
    // Indexed by key type, L2 before L3, so a row can hash different fields for each: the fourth
    // row gives L2 the MACs alone and L3 the MACs and IPs, where hov has a single word.
    u32 jut[QON_TRUNK_KEY_TYPE_END];
} hash_keys[] = {
    {QON_TRUNK_KEY_SRC_MAC, {QON_TRUNK_JUT_KEY_SRC_MAC, QON_TRUNK_JUT_KEY_SRC_MAC}},
    {QON_TRUNK_KEY_DST_MAC, {QON_TRUNK_JUT_KEY_DST_MAC, QON_TRUNK_JUT_KEY_DST_MAC}},
    {HOV_MACS, {JUT_MACS, JUT_MACS}},
    {HOV_MACS | HOV_IPS, {JUT_MACS, JUT_MACS | JUT_IPS}},
    {QON_TRUNK_KEY_ALL, {QON_TRUNK_JUT_KEY_L2_ALL, QON_TRUNK_JUT_KEY_L3_ALL}},
};

// The dump walks this table in order, so the order here is the order of the printed names, and a
// key bit without an entry is not shown.
constexpr struct {
    u32 bit;
    const char *name;
} hov_key_names[] = {
    {QON_TRUNK_KEY_SRC_PORT, "src-port"},       {QON_TRUNK_KEY_SRC_MAC, "src-mac"},
    {QON_TRUNK_KEY_DST_MAC, "dst-mac"},         {QON_TRUNK_KEY_SRC_IP, "src-ip"},
    {QON_TRUNK_KEY_DST_IP, "dst-ip"},           {QON_TRUNK_KEY_SRC_L4_PORT, "src-l4-port"},
    {QON_TRUNK_KEY_DST_L4_PORT, "dst-l4-port"},
};

// Written under g_vlan_lock but read without it, hence the once accessors.
u32 trunkHashAlgo = KEL_TRUNK_HASH_MAC;           // the chip keeps its own keys until the first set
constexpr u32 RESET_KEY = QON_TRUNK_KEY_SRC_PORT; // the chip's own key, of every algorithm and type

// The keys that the chip has from its reset, which an earlier load of the driver may have changed. A refusal is
// logged, and the start goes on.
void _kel_trunk_chipKeys_reset()
{
    const u32 indexes = kel_chip_is_selko() ? QON_TRUNK_ALGORITHMS_SELKO : QON_TRUNK_ALGORITHMS;

    for (u32 index = 0; index < indexes; index++) {
        if (kel_chip_is_hov()) {
            SYS_ERR_XLATE(qon_trunk_distributionAlgorithmParam_set(SYS_UNIT, index, RESET_KEY));
        } else if (kel_chip_is_jut()) {
            for (u32 type = 0; type < QON_TRUNK_KEY_TYPE_END; type++)
                SYS_ERR_XLATE(qon_trunk_distributionAlgorithmTypeParam_set(SYS_UNIT, type, index, RESET_KEY));
        }
    }
}

// Reading the one bound algorithm covers every trunk. The text ends without a newline, which
// kel_trunk_proc_dump supplies.
sys_err_t _kel_trunk_hovKeys_dump(seq_file *file)
{
    const char *separator = "";
    u32 key = 0;

    SYS_ERR_XLATE_CHK(qon_trunk_distributionAlgorithmParam_get(SYS_UNIT, BOUND_ALGORITHM, &key));
    os_seq_printf(file, "Distribution Algorithm Mask: ");
    for (const auto &[bit, name] : hov_key_names) {
        if (key & bit) {
            // The separator is empty until a name has been printed, so HOV_MACS gives
            // "src-mac,dst-mac" with no stray comma.
            os_seq_printf(file, "%s%s", separator, name);
            separator = ",";
        }
    }
    return SYS_ERR_OK;
}

// Prints the keys of each algorithm first, then the algorithm that each trunk is bound to, so that
// a trunk's index can be looked up in the lines above it.
sys_err_t _kel_trunk_jutKeys_dump(seq_file *file)
{
    for (u32 index = 0; index < QON_TRUNK_ALGORITHMS; index++) {
        u32 keys[QON_TRUNK_KEY_TYPE_END] = {};

        for (u32 type = 0; type < QON_TRUNK_KEY_TYPE_END; type++)
            SYS_ERR_XLATE_CHK(qon_trunk_distributionAlgorithmTypeParam_get(SYS_UNIT, type, index, &keys[type]));
        os_seq_printf(file, "Distribution Algorithm Mask for idx %u type L2: 0x%08x, L3: 0x%08x\n", index,
                      keys[QON_TRUNK_KEY_TYPE_L2], keys[QON_TRUNK_KEY_TYPE_L3]);
    }

    for (u32 trunkId = 0; trunkId < sys_trunk_num_ret(); trunkId++) {
        u32 bound[QON_TRUNK_BIND_END] = {};

        for (u32 type = 0; type < QON_TRUNK_BIND_END; type++)
            SYS_ERR_XLATE_CHK(qon_trunk_distributionAlgorithmTypeBind_get(SYS_UNIT, trunkId, type, &bound[type]));
        os_seq_printf(file, "Trunk Id %d (L2, IPV4, IPV6) bind to idx (%d, %d, %d)\n", trunkId,
                      bound[QON_TRUNK_BIND_L2], bound[QON_TRUNK_BIND_IPV4], bound[QON_TRUNK_BIND_IPV6]);
    }
    return SYS_ERR_OK;
}

} // namespace

// A refused key reset does not stop the start, but a refused binding does: kel_trunk_init then
// returns before it registers its link observer and publishes trunk_state.
sys_err_t kel_trunk_chip_init()
{
    _kel_trunk_chipKeys_reset();
    for (u32 trunkId = 0; trunkId < sys_trunk_num_ret(); trunkId++) {
        if (kel_chip_is_hov()) {
            SYS_ERR_XLATE_CHK(qon_trunk_distributionAlgorithmBind_set(SYS_UNIT, trunkId, BOUND_ALGORITHM));
        } else if (kel_chip_is_jut()) {
            for (u32 type = 0; type < QON_TRUNK_BIND_END; type++)
                SYS_ERR_XLATE_CHK(
                    qon_trunk_distributionAlgorithmTypeBind_set(SYS_UNIT, trunkId, type, BOUND_ALGORITHM));
        }
    }
    return SYS_ERR_OK;
}

sys_err_t kel_trunk_hashAlgo_set(u32 algorithm)
{
    // A number above KEL_TRUNK_HASH_ALL takes the keys of that row, which keeps the index within
    // the table.
    const auto &keys = hash_keys[std::min<u32>(algorithm, KEL_TRUNK_HASH_ALL)];
    const u32 indexes = kel_chip_is_selko() ? QON_TRUNK_ALGORITHMS_SELKO : QON_TRUNK_ALGORITHMS;
    // Held across all the key writes, so two requests cannot leave a mix of their keys in the
    // chip.
    SYS_LOCK(g_vlan_lock);

    for (u32 index = 0; index < indexes; index++) {
        if (kel_chip_is_hov()) {
            SYS_ERR_XLATE_CHK(qon_trunk_distributionAlgorithmParam_set(SYS_UNIT, index, keys.hov));
        } else if (kel_chip_is_jut()) {
            for (u32 type = 0; type < QON_TRUNK_KEY_TYPE_END; type++)
                SYS_ERR_XLATE_CHK(qon_trunk_distributionAlgorithmTypeParam_set(SYS_UNIT, type, index, keys.jut[type]));
        }
    }
    // Reached only when no key write was refused, so after a failed set the getter still reports
    // the earlier request.
    sys_write_once(trunkHashAlgo, algorithm);
    return SYS_ERR_OK;
}

sys_err_t kel_trunk_hashAlgo_get(u32 *algorithm)
{
    SYS_NULL_CHK(algorithm);

    *algorithm = sys_read_once(trunkHashAlgo);
    return SYS_ERR_OK;
}

int kel_trunk_proc_dump(seq_file *file)
{
    if (kel_chip_is_hov() || kel_chip_is_jut())
        if (sys_err_t err = kel_chip_is_hov() ? _kel_trunk_hovKeys_dump(file) : _kel_trunk_jutKeys_dump(file))
            return err;

    os_seq_printf(file, "\n\n");
    os_seq_printf(file, "LAG Logic Ports\n");
    os_seq_printf(file, "--- -------------------------\n");
    for (u32 trunkId = 0; trunkId < sys_trunk_num_ret(); trunkId++) {
        sys_physic_portmask_t chipPorts{};
        sys_logic_portmask_t members{};

        // Asks the chip, not the driver's tables, so LACP candidates that have not joined are
        // absent.
        SYS_ERR_XLATE_CHK(qon_trunk_port_get(SYS_UNIT, trunkId, &chipPorts));
        SYS_ERR_NORET(sys_physic_to_logic_portmask(&chipPorts, &members));
        // Trunk ids count from 0 here, but the log messages of joins and leaves print trunkId + 1:
        // trunk 0 in this list is trunk 1 there.
        os_seq_printf(file, "%-3d %s\n", trunkId, kel_trunk_portList_t(members).text);
    }
    return SYS_ERR_OK;
}
