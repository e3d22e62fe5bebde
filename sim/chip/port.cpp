#include "siblings/qon/port.h"

#include "sim/sim_sdk.h"

namespace {

constinit sim_setting<u32, sim_front_port_key> combo_media{{.max = QON_PORT_MEDIA_FIBER_AUTO}};
constinit sim_setting<u32> link_monitor{SIM_ON_OFF};

} // namespace

qon_err_t qon_port_linkMon_disable(u32 unit)
{
    return link_monitor.set(unit, SYS_DISABLED);
}

qon_err_t qon_port_phyComboPortMedia_set(u32 unit, u32 port, u32 media)
{
    return combo_media.set(unit, port, media);
}

qon_err_t qon_port_phyComboPortMedia_get(u32 unit, u32 port, u32 *media)
{
    return combo_media.get(unit, port, media);
}
