// Storm control. It is the Port Monitor Thread that shuts ports down.
#include "os/proc.h"
#include "plat/kel/rate/kel_rate_private.h"

// Sets, reads and prints storm control for each logical port and storm type. Enables, rates and
// type selections go through _kel_rate_limit_set and _kel_rate_limit_get, so that they follow
// trunk changes. A rate is counted in packets or in kbps units by one chip-wide mode, which is
// read from the chip again at each rate call. The action on a storm is kept in memory here, by
// port, and is not written to the chip.
#define KEL_RATE_STORM_CHK(lport, type)                             \
    do {                                                            \
        SYS_LPORT_CHK(lport);                                       \
        SYS_PARAM_CHK((type) >= KEL_RATE_STORM_END, SYS_ERR_INPUT); \
    } while (0)

namespace {

constexpr u32 SELKO_BURST = 1700;
constexpr u32 X3A_BURST_BYTES = 5178;
constexpr u32 X3A_BURST_PACKETS = 255;

// Indexed by storm type, so the order must be that of the type values. A type without a text would
// hand a null pointer to the proc print.
constexpr const char *storm_text[KEL_RATE_STORM_END] = {"UMcast", "Bcast", "UUcast"};

// Read and written without a lock, hence sys_read_once and sys_write_once at each use.
u32 stormAction[SYS_MAX_LOGIC_PORTS];

sys_err_t _kel_rate_selko_stormBurst_set(u32 lport, u32 type)
{
    return sys_port_chip_apply(
        lport, [&](u32 port) { return qon_rate_portStormCtrlBurstSize_set(SYS_UNIT, port, type, SELKO_BURST); });
}

// X3A has one burst size for all ports, which must suit the mode.
sys_err_t _kel_rate_x3a_stormBurst_set(u32 type)
{
    // The burst has to be in what the mode counts: 5178 in kbps mode, 255 in packet mode. If the
    // mode cannot be read, the burst is left alone.
    u32 mode = KEL_RATE_STORM_MODE_PPS;

    SYS_ERR_CHK(kel_rate_stormCtrlRefreshMode_get(&mode));
    qon_rate_stormControlBurstSize_set(SYS_UNIT, type,
                                       mode == KEL_RATE_STORM_MODE_KBPS ? X3A_BURST_BYTES : X3A_BURST_PACKETS);
    return SYS_ERR_OK;
}

sys_err_t _kel_rate_stormExceed_reset(u32 lport, u32 type)
{
    return sys_port_chip_apply(lport,
                               [&](u32 port) { return qon_rate_portStormCtrlExceed_reset(SYS_UNIT, port, type); });
}

} // namespace

sys_err_t _kel_rate_storm_init()
{
    if (kel_chip_is_selko())
        for (u32 lport : front_ports())
            for (u32 type : {KEL_RATE_STORM_UNKNOWN_UCAST, KEL_RATE_STORM_UNKNOWN_MCAST, KEL_RATE_STORM_BCAST})
                SYS_ERR_CHK(_kel_rate_selko_stormBurst_set(lport, type));

    // One setting for the whole chip, made on every model. On Selko a port that refuses its burst
    // ends the init before this is reached.
    SYS_ERR_XLATE_CHK(qon_rate_stormControlBypass_set(SYS_UNIT, QON_RATE_BYPASS_CONTROL, SYS_ENABLED));
    return SYS_ERR_OK;
}

sys_err_t kel_rate_stormControlEnable_set(u32 lport, u32 type, u32 enable)
{
    KEL_RATE_STORM_CHK(lport, type);
    return _kel_rate_limit_set(lport, KEL_RATE_LIMIT_STORM_ENABLE, type, enable);
}

sys_err_t kel_rate_stormControlEnable_get(u32 lport, u32 type, u32 *enable)
{
    KEL_RATE_STORM_CHK(lport, type);
    return _kel_rate_limit_get(lport, KEL_RATE_LIMIT_STORM_ENABLE, type, enable);
}

sys_err_t kel_rate_stormControlRate_set(u32 lport, u32 type, u32 rate)
{
    u32 mode = KEL_RATE_STORM_MODE_PPS;

    KEL_RATE_STORM_CHK(lport, type);
    SYS_ERR_CHK(kel_rate_stormCtrlRefreshMode_get(&mode));

    // In packet mode a rate of 1000 is stored as 1000. In kbps mode it is turned into chip units
    // first, and the getter multiplies them back, so the rate reads as a whole multiple of
    // KEL_RATE_UNIT_KBPS.
    u32 units = mode == KEL_RATE_STORM_MODE_KBPS ? kel_rate_kbps2Units_ret(rate) : rate;
    if (sys_err_t err = _kel_rate_limit_set(lport, KEL_RATE_LIMIT_STORM_RATE, type, units))
        return err;
    // Comes after the rate, so a refused rate leaves the burst untouched. As X3A shares the burst
    // between ports, setting one port's rate rewrites it for that type on all of them.
    return kel_chipId_ret() == KEL_CHIP_ID_X3A ? _kel_rate_x3a_stormBurst_set(type) : SYS_ERR_OK;
}

sys_err_t kel_rate_stormControlRate_get(u32 lport, u32 type, u32 *rate)
{
    u32 mode = KEL_RATE_STORM_MODE_PPS, units = 0;

    KEL_RATE_STORM_CHK(lport, type);
    SYS_NULL_CHK(rate);
    SYS_ERR_CHK(kel_rate_stormCtrlRefreshMode_get(&mode));

    if (sys_err_t err = _kel_rate_limit_get(lport, KEL_RATE_LIMIT_STORM_RATE, type, &units))
        return err;
    *rate = mode == KEL_RATE_STORM_MODE_KBPS ? units * KEL_RATE_UNIT_KBPS : units;
    return SYS_ERR_OK;
}

sys_err_t kel_rate_portStormCtrlTypeSel_set(u32 lport, u32 type, u32 selection)
{
    KEL_RATE_STORM_CHK(lport, type);
    return _kel_rate_limit_set(lport, KEL_RATE_LIMIT_STORM_SEL, type, selection);
}

sys_err_t kel_rate_portStormCtrlTypeSel_get(u32 lport, u32 type, u32 *selection)
{
    KEL_RATE_STORM_CHK(lport, type);
    return _kel_rate_limit_get(lport, KEL_RATE_LIMIT_STORM_SEL, type, selection);
}

sys_err_t kel_rate_stormControlAction_set(u32 lport, u32 action)
{
    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK(action > KEL_RATE_STORM_ACTION_SHUTDOWN, SYS_ERR_INPUT);

    // Only a change to shutdown resets the exceed state, for every type and before the action is
    // stored, so that whoever sees shutdown does not meet a storm from before it. Setting shutdown
    // again resets nothing, which keeps a storm that was just noted. If a reset fails, the old
    // action stays.
    if (action == KEL_RATE_STORM_ACTION_SHUTDOWN && sys_read_once(stormAction[lport]) != action)
        for (u32 type = 0; type < KEL_RATE_STORM_END; type++)
            if (sys_err_t err = _kel_rate_stormExceed_reset(lport, type))
                return err;

    sys_write_once(stormAction[lport], action);
    return SYS_ERR_OK;
}

sys_err_t kel_rate_stormControlAction_get(u32 lport, u32 *action)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(action);

    *action = sys_read_once(stormAction[lport]);
    return SYS_ERR_OK;
}

sys_err_t kel_rate_stormCtrlRefreshMode_set(u32 mode)
{
    SYS_PARAM_CHK(mode > KEL_RATE_STORM_MODE_KBPS, SYS_ERR_INPUT);
    // Only the mode changes. The numbers held for the ports are not converted, and the rate getter
    // reads them by the new mode, so set the mode before the rates.
    SYS_ERR_XLATE_CHK(qon_rate_stormControlRateMode_set(SYS_UNIT, mode));
    return SYS_ERR_OK;
}

sys_err_t kel_rate_stormCtrlRefreshMode_get(u32 *mode)
{
    return _kel_rate_chip_read(mode, qon_rate_stormControlRateMode_get);
}

sys_err_t kel_rate_stormCtrlIncludeIfg_set(u32 enable)
{
    return _kel_rate_includeIfg_set(QON_RATE_MODULE_STORM, enable);
}

sys_err_t kel_rate_stormCtrlIncludeIfg_get(u32 *enable)
{
    return _kel_rate_includeIfg_get(QON_RATE_MODULE_STORM, enable);
}

int kel_rate_stormProc_dump(seq_file *file)
{
    u32 includeIfg = SYS_DISABLED;

    if (sys_err_t err = kel_rate_stormCtrlIncludeIfg_get(&includeIfg))
        return err;
    os_seq_printf(file, "IFG: %s\n", includeIfg == SYS_ENABLED ? "Include" : "Exclude");
    os_seq_printf(file, "LP  Enabled Storm Type\n");
    os_seq_printf(file, "--- ----------------------------\n");

    // Trunks get no line of their own; each member is listed with what its own chip port holds.
    for (u32 lport : front_ports()) {
        os_seq_printf(file, "%-3u ", lport);
        for (u32 type = 0; type < KEL_RATE_STORM_END; type++) {
            u32 enable = SYS_DISABLED;

            // An error ends the dump here, with the lines so far already in the file.
            if (sys_err_t err = kel_rate_stormControlEnable_get(lport, type, &enable))
                return err;
            // Only enabled types are named: a port with types 0 and 1 on shows "UMcast Bcast", and
            // one with none shows just its number.
            if (enable == SYS_ENABLED)
                os_seq_printf(file, "%s ", storm_text[type]);
        }
        os_seq_printf(file, "\n");
    }
    os_seq_printf(file, "\n");
    return SYS_ERR_OK;
}
