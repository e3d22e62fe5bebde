// What the sources of rate control share.
#pragma once

#include "plat/common/sys.h"
#include "plat/kel/rate/kel_rate.h"
#include "plat/kel/sys/kel_chip.h"
#include "siblings/qon/rate.h"

inline constexpr u32 KEL_RATE_ALL_PORTS = ~0u;

// The most that a port can receive, in kbps; for a trunk, or a port that does not exist, the most that any can.
u32 _kel_rate_maxRate_ret(u32 lport);

sys_err_t _kel_rate_includeIfg_set(qon_rate_module_t module, u32 enable);
sys_err_t _kel_rate_includeIfg_get(qon_rate_module_t module, u32 *enable);

// Selko and X3B keep an ingress burst for each port, as a pair of words. The commands write one value into both and
// read back the first; a port that was given none holds the pair that its chip port held at start.
bool _kel_rate_hasPortIgrBurst_ret();
inline constexpr u32 KEL_RATE_IGR_BURST_WORDS = sizeof(qon_rate_igrBurst_t) / sizeof(u32);
// Both words, in the order that the chip keeps them. The key is not used.
qon_err_t _kel_rate_igrBurst_write(u32 unit, u32 port, u32 key, const u32 *words);
qon_err_t _kel_rate_igrBurst_read(u32 unit, u32 port, u32 key, u32 *words);

sys_err_t _kel_rate_storm_init();
sys_err_t _kel_rate_vlan_init();
sys_err_t _kel_rate_trunk_init();

// The limits that the chip holds for each of its ports. Each logical port keeps what its setter last wrote, or what
// the chip held at start, so that a port that joins a trunk is written with the trunk's and one that leaves with its
// own. A rate comes before its enable, so that a port being written never limits by a rate that is not the trunk's.
enum kel_rate_limit_t : u32 {
    KEL_RATE_LIMIT_IGR_RATE,
    KEL_RATE_LIMIT_IGR_ENABLE,
    KEL_RATE_LIMIT_IGR_BURST,
    KEL_RATE_LIMIT_EGR_RATE,
    KEL_RATE_LIMIT_EGR_ENABLE,
    KEL_RATE_LIMIT_EGR_BURST,
    KEL_RATE_LIMIT_QUEUE_RATE, // keyed by queue
    KEL_RATE_LIMIT_QUEUE_ENABLE,
    KEL_RATE_LIMIT_QUEUE_BURST,
    KEL_RATE_LIMIT_STORM_RATE, // keyed by storm type
    KEL_RATE_LIMIT_STORM_SEL,
    KEL_RATE_LIMIT_STORM_ENABLE,
    KEL_RATE_LIMITS,
};

// Writes a limit, in the chip's units, on every chip port of a logical port, into every word that the chip holds for
// it, and keeps it for the port. Rates, enables and storm settings reach a trunk member on its own; bursts refuse it.
// Takes g_vlan_lock, which trunk changes hold while their members are written.
sys_err_t _kel_rate_limit_set(u32 lport, kel_rate_limit_t limit, u32 key, u32 value);
// What the chip port that stands for a logical port holds, and of a trunk what the trunk was given. A trunk without
// members gives SYS_ERR_TRUNK_EMPTY.
sys_err_t _kel_rate_limit_get(u32 lport, kel_rate_limit_t limit, u32 key, u32 *value);
// Keeps a limit that a setter of the whole chip wrote on a port, into every word of it.
void _kel_rate_limit_keep(u32 lport, kel_rate_limit_t limit, u32 key, u32 value);

// Reads the chip port that stands for a logical port, with an SDK call of a unit, a chip port, the keys and the value.
template <typename Call, typename... Keys> sys_err_t _kel_rate_port_read(u32 lport, u32 *value, Call call, Keys... keys)
{
    sys_physic_port_t phys;

    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(value);
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_XLATE_CHK(call(phys.unit, phys.port, keys..., value));
    return SYS_ERR_OK;
}

inline sys_err_t _kel_rate_chip_read(u32 *value, qon_err_t (*call)(u32 unit, u32 *value))
{
    SYS_NULL_CHK(value);
    SYS_ERR_XLATE_CHK(call(SYS_UNIT, value));
    return SYS_ERR_OK;
}
