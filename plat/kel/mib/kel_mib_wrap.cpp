// Extends the 32-bit packet counters to 64 bits, by reading them more often than they can wrap.
//
// Only front ports have wraps. A trunk's sum also falls when a member leaves, so it cannot tell of one.
#include <algorithm>
#include <iterator>

#include "plat/common/sys_thread.h"
#include "plat/kel/mib/kel_mib_private.h"

namespace {

constexpr u32 PASS_PERIOD_MS = 30'000;
constexpr u32 THREAD_PRIORITY = 100;
constexpr u32 COUNTER_BITS = 32;

constexpr kel_mib_cntrType_t WRAPPING_TYPES[] = {
    QON_STAT_IN_UCAST, QON_STAT_IN_MCAST, QON_STAT_IN_BCAST, QON_STAT_OUT_UCAST, QON_STAT_OUT_MCAST, QON_STAT_OUT_BCAST,
};

struct kel_mib_wrap_t {
    u64 lastReading;
    u32 wraps;
};

// Held across the chip call as well: a reading that is stored after a later one, or after a clear, looks like a wrap.
constinit sys_mutex g_mib_wrapLock{SYS_COMP_MIB, "g_mib_wrapLock"};
kel_mib_wrap_t g_mib_wrap[SYS_MAX_LOGIC_PORTS][std::size(WRAPPING_TYPES)];

void _kel_mib_overflow_reset(u32 lport)
{
    std::ranges::fill(g_mib_wrap[lport], kel_mib_wrap_t{});
}

sys_err_t _kel_mib_overflow_counter()
{
    for (u32 lport : front_ports()) {
        for (kel_mib_cntrType_t type : WRAPPING_TYPES) {
            u64 value;
            if (sys_err_t err = kel_mib_wrap_read(lport, type, &value))
                return err;
        }
    }
    return SYS_ERR_OK;
}

void _kel_mib_counter_thread()
{
    do
        (void)_kel_mib_overflow_counter();
    while (sys_sleep_ms(PASS_PERIOD_MS));
}

constinit sys_thread g_mib_thread{SYS_COMP_MIB, "Mib Counter Thread", THREAD_PRIORITY, _kel_mib_counter_thread};

} // namespace

sys_err_t kel_mib_wrap_start()
{
    SYS_ERR_CHK(g_mib_wrapLock.create());
    for (u32 lport : front_ports())
        _kel_mib_overflow_reset(lport);

    // Without the thread, the getters still count the wraps that they see.
    SYS_ERR_NORET(g_mib_thread.start());
    return SYS_ERR_OK;
}

sys_err_t kel_mib_wrap_read(u32 lport, kel_mib_cntrType_t type, u64 *value)
{
    const kel_mib_cntrType_t *position = std::ranges::find(WRAPPING_TYPES, type);
    SYS_PARAM_CHK(position == std::end(WRAPPING_TYPES), SYS_ERR_INPUT);

    SYS_LOCK(g_mib_wrapLock);
    u64 reading;
    if (sys_err_t err = kel_mib_port_read(lport, type, &reading))
        return err;

    kel_mib_wrap_t &wrap = g_mib_wrap[lport][position - WRAPPING_TYPES];
    if (reading < wrap.lastReading)
        wrap.wraps++;
    wrap.lastReading = reading;
    *value = reading + (u64{wrap.wraps} << COUNTER_BITS);
    return SYS_ERR_OK;
}

sys_err_t kel_mib_wrap_clear(u32 lport)
{
    sys_physic_port_t phys;
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));

    SYS_LOCK(g_mib_wrapLock);
    SYS_ERR_XLATE_CHK(qon_stat_port_reset(phys.unit, phys.port));
    _kel_mib_overflow_reset(lport);
    return SYS_ERR_OK;
}
