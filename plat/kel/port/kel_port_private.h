// What the sources of the port driver share.
#pragma once

#include "plat/common/sys.h"
#include "plat/kel/port/kel_port.h"
#include "siblings/qon/port.h"

// Keeps the spanning-tree states, the isolation and the 10G media in step with the chip, and guards the descriptions.
extern sys_mutex g_port_configLock;

sys_err_t kel_port_enable_init();
sys_err_t kel_port_specialCongest_init();
sys_err_t kel_port_monitor_init();
sys_err_t kel_port_state_init();
sys_err_t kel_port_10gMedia_init();
sys_err_t kel_port_isolation_init();
sys_err_t kel_port_phy_init();

// Before a trunk's PHY settings are written over its members, keeps what each has for itself, which it gets back when
// it leaves. Does nothing for a front port.
sys_err_t kel_port_phyOwn_keep(u32 lport);
// Gives a port that has left its trunk the combo media that it had before the trunk's was written over it. A refused
// write keeps what it had, to be given by the next call: at a trunk change, or before media is given to the port.
sys_err_t kel_port_ownMedia_restore(u32 lport);
// Gives a combo port that joins a trunk the media that the trunk was last given, and keeps its own.
sys_err_t kel_port_trunkMedia_join(u32 lport, u32 trunkPort);
// A trunk that has lost its members has been given no media.
sys_err_t kel_port_trunkMedia_forget(u32 trunkPort);

// Counts one second off a port's recovery time. When that is up, clears the error-disable and gives its reason.
kel_port_errDisableReason_t kel_port_errDisable_tick(u32 lport);
// kel_port_enable_set (lport, 1) for when the port's error-disable has ended, but it asks for no enable: a front port
// whose enable has not been asked for gets the one it had at start, and the members of such a trunk go by their own
// conditions.
sys_err_t kel_port_enable_resume(u32 lport);

// A change of 10G media takes flow control from the front port's PHY. What the port is to get back: its last
// setting, or as a trunk's member what its chip port holds before the change. No other member's PHY has changed.
sys_err_t kel_port_flowCtrl_kept_get(u32 lport, u32 *enable);
// What a port was given: by itself its last setting, as a member its trunk's, or its own while the trunk has never
// been given one (its chip port then keeps the port's own).
u32 kel_port_flowCtrl_configured_ret(u32 lport);
// Writes it to the front port's own chip port, also while the port is a member.
sys_err_t kel_port_flowCtrl_restore(u32 lport, u32 enable);

// The configured members of a trunk, or a front port by itself.
sys_logic_portmask_t kel_port_members_ret(u32 lport);

// sys_port_chip_apply for a setting that only combo ports have: a chip port without it is passed over.
sys_err_t kel_port_combo_write(u32 lport, qon_err_t (*write)(u32 unit, u32 port, u32 value), u32 value,
                               sys_site_t site = sys_site_t::here());

// Checks the arguments of a getter and makes its chip SDK call, on the chip port that stands for the logical port.
template <typename... Values>
sys_err_t kel_port_chip_read(u32 lport, qon_err_t (*read)(u32 unit, u32 port, Values *...), Values *...values)
{
    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK((!values || ...), SYS_ERR_NULL_POINTER);

    sys_physic_port_t phys;
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_XLATE_CHK(read(phys.unit, phys.port, values...));
    return SYS_ERR_OK;
}

// A word for each logical port, read and written without a lock.
class kel_port_words {
public:
    u32 operator[](u32 lport) const { return sys_read_once(words_[lport]); }
    void set(u32 lport, u32 value) { sys_write_once(words_[lport], value); }

    // The whole of a getter.
    sys_err_t get(u32 lport, u32 *value, sys_site_t site = sys_site_t::here()) const
    {
        if (lport >= sys_logic_port_num_ret())
            return sys_check_param(SYS_ERR_PORT_ID, site);
        if (!value)
            return sys_check_param(SYS_ERR_NULL_POINTER, site);

        *value = (*this)[lport];
        return SYS_ERR_OK;
    }

private:
    u32 words_[SYS_MAX_LOGIC_PORTS];
};
