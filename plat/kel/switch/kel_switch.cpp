// The hov chips hold these settings once for the switch, the jut chips for each port.
#include "plat/kel/switch/kel_switch.h"

#include "plat/common/sys.h"
#include "plat/common/sys_notifier.h"
#include "plat/kel/sys/kel_chip.h"
#include "siblings/qon/switch.h"

namespace {

u32 max_frame_size;
// What the chip takes from its reset, which the getter's 0 stands for: a frame of 1518 bytes with one VLAN tag.
constexpr u32 RESET_FRAME_SIZE = 1522;

sys_err_t _kel_switch_hov_maxFrameSize_set(u32 size)
{
    for (u32 speedClass = 0; speedClass < QON_SWITCH_SPEED_CLASSES; speedClass++)
        SYS_ERR_XLATE_CHK(qon_switch_maxPktLenLinkSpeed_set(SYS_UNIT, speedClass, size));
    return SYS_ERR_OK;
}

// `write(chip port)`, which logs its own failure, for each front port up to the first failure. Trunk members too are
// written through their own chip ports, and a board's chip ports need not start at 0.
template <typename Write> sys_err_t _kel_switch_jut_ports_write(Write write)
{
    for (u32 lport : front_ports()) {
        sys_physic_port_t phys;

        SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
        if (sys_err_t err = write(phys))
            return err;
    }
    return SYS_ERR_OK;
}

sys_err_t _kel_switch_jut_maxFrameSize_set(u32 size)
{
    return _kel_switch_jut_ports_write([size](const sys_physic_port_t &phys) -> sys_err_t {
        for (u32 speedClass = 0; speedClass < QON_SWITCH_SPEED_CLASSES; speedClass++)
            SYS_ERR_XLATE_CHK(qon_switch_portMaxPktLenLinkSpeed_set(phys.unit, phys.port, speedClass, size));
        return SYS_ERR_OK;
    });
}

// An earlier load of the driver may have left its size in the chip, whose ports the getter's 0 says have the size of
// reset. A refusal is logged, and the start goes on.
void _kel_switch_chipFrameSize_reset()
{
    for (u32 speedClass = 0; speedClass < QON_SWITCH_SPEED_CLASSES; speedClass++) {
        if (kel_chip_is_hov()) {
            SYS_ERR_XLATE(qon_switch_maxPktLenLinkSpeed_set(SYS_UNIT, speedClass, RESET_FRAME_SIZE));
        } else if (kel_chip_is_jut()) {
            for (u32 lport : front_ports()) {
                sys_physic_port_t phys;

                if (SYS_ERR_NORET(sys_logic_to_physic_port(lport, &phys)) == SYS_ERR_OK)
                    SYS_ERR_XLATE(
                        qon_switch_portMaxPktLenLinkSpeed_set(phys.unit, phys.port, speedClass, RESET_FRAME_SIZE));
            }
        }
    }
}

} // namespace

sys_err_t kel_switch_init()
{
    _kel_switch_chipFrameSize_reset();
    if (kel_chip_is_hov())
        SYS_ERR_XLATE_CHK(qon_switch_maxPktLenTagLenCntIncEnable_set(SYS_UNIT, SYS_ENABLED));
    else if (kel_chip_is_jut())
        return _kel_switch_jut_ports_write([](const sys_physic_port_t &phys) -> sys_err_t {
            SYS_ERR_XLATE_CHK(qon_switch_portMaxPktLenTagLenCntIncEnable_set(phys.unit, phys.port, SYS_ENABLED));
            return SYS_ERR_OK;
        });
    return SYS_ERR_OK;
}

sys_err_t kel_switch_maxFrameSize_set(u32 size)
{
    SYS_PARAM_CHK(size < KEL_SWITCH_FRAME_SIZE_MIN || size > KEL_SWITCH_FRAME_SIZE_MAX, SYS_ERR_OUT_OF_RANGE);

    sys_write_once(max_frame_size, size);
    if (kel_chip_is_hov())
        SYS_ERR_CHK(_kel_switch_hov_maxFrameSize_set(size));
    else if (kel_chip_is_jut())
        SYS_ERR_CHK(_kel_switch_jut_maxFrameSize_set(size));

    sys_nt_sys_data_t event{};
    event.maxFrame.global = true;
    event.maxFrame.size = size;
    sys_notifier_event_dispatcher(SYS_NT_SYSTEM, SYS_NT_SYS_PORT_MAX_FRAME_CHG, &event);
    return SYS_ERR_OK;
}

sys_err_t kel_switch_maxFrameSize_get(u32 *size)
{
    SYS_NULL_CHK(size);

    *size = sys_read_once(max_frame_size);
    return SYS_ERR_OK;
}
