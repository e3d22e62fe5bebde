// Chip SDK: ports, their PHYs and the link monitor.
#pragma once

#include <tov/portmask.h>

#include "siblings/qon/error.h"

enum qon_port_media_t : u32 {
    QON_PORT_MEDIA_COPPER,
    QON_PORT_MEDIA_FIBER,
    QON_PORT_MEDIA_COPPER_AUTO, // either medium, copper preferred
    QON_PORT_MEDIA_FIBER_AUTO,
};

extern "C" {
qon_err_t qon_port_linkMon_disable(u32 unit);

qon_err_t qon_port_phyComboPortMedia_set(u32 unit, u32 port, u32 media);
qon_err_t qon_port_phyComboPortMedia_get(u32 unit, u32 port, u32 *media);
}
