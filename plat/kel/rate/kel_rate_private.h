// What the sources of rate control share.
#pragma once

#include "plat/common/sys.h"
#include "plat/kel/rate/kel_rate.h"
#include "plat/kel/sys/kel_chip.h"
#include "siblings/qon/rate.h"

inline constexpr u32 KEL_RATE_ALL_PORTS = ~0u;

// The most that a port can receive, in kbps; for a port that does not exist, the most that any can.
u32 _kel_rate_maxRate_ret(u32 lport);

sys_err_t _kel_rate_includeIfg_set(qon_rate_module_t module, u32 enable);
sys_err_t _kel_rate_includeIfg_get(qon_rate_module_t module, u32 *enable);

// Selko and X3B keep an ingress burst for each port. Its two words are written alike, so one carries it.
bool _kel_rate_hasPortIgrBurst_ret();
qon_err_t _kel_rate_igrBurst_write(u32 unit, u32 port, u32 burst);
qon_err_t _kel_rate_igrBurst_read(u32 unit, u32 port, u32 *burst);

sys_err_t _kel_rate_storm_init();
sys_err_t _kel_rate_vlan_init();
sys_err_t _kel_rate_trunk_init();

// The two below make an SDK call whose arguments are a unit, a chip port and the rest of their own.

// For every chip port of a logical port; a trunk member is written on its own.
template <typename Call, typename... Values> sys_err_t _kel_rate_port_write(u32 lport, Call call, Values... values)
{
    auto write = [&](u32 port) { return call(SYS_UNIT, port, values...); };
    sys_physic_port_t phys;

    if (sys_err_t err = sys_port_chip_apply(lport, write); err != SYS_ERR_TRUNK_MEMBER_SKIP)
        return err;
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_XLATE_CHK(write(phys.port));
    return SYS_ERR_OK;
}

// For the chip port that stands for a logical port. `value` is the call's last argument.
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
