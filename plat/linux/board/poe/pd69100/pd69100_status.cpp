// What the controller's status codes mean. The texts are part of the interface, misspellings included.
#include <algorithm>
#include <span>

#include "plat/linux/board/poe/pd69100/pd69100.h"

namespace {

struct pd69100_status_t {
    u32 code;
    const char *text;
    poe_portState_t state; // port codes only
};

constexpr pd69100_status_t text_pd69100_ctrlStatus[] = {
    {PD69100_CTRL_NORMAL, "Normal"},
    {PD69100_CTRL_ERROR, "PoE main controll error"},
    {PD69100_CTRL_MEMORY_ERROR, "PoE man memory eerror  "},
    {PD69100_CTRL_DOWNLOAD_REQUIRED, "Firmware download is required"},
    {PD69100_CTRL_INTERNAL_ERROR, "General internal error"},
};

constexpr pd69100_status_t text_pd69100_asicStatus[] = {
    {PD69100_DEVICE_ABSENT, "N/A"},
    {PD69100_DEVICE_NORMAL, "Normal"},
    {PD69100_DEVICE_DETECTION_FAILED, "ASIC detection failed"},
    {PD69100_DEVICE_ERROR, "ASIC error"},
    {PD69100_DEVICE_ALL_RESET, "All ASIC reset"},
    {PD69100_DEVICE_RESET, "ASIC reset"},
    {PD69100_DEVICE_BUS_ERROR, "Bus error"},
    {PD69100_DEVICE_BAD_CONFIGURATION, "Configuration validation failed"},
    {PD69100_DEVICE_OTHER_FAULT, "Other fault"},
};

constexpr pd69100_status_t text_pd69100_portStatus[] = {
    {0x00, "Legacy PD was detected and powered", POE_PORT_POWERED},
    {0x01, "802.3af-compliant PD was detected and powered", POE_PORT_POWERED},
    {0x02, "802.3af/at-compliant PD is powered on 4 pair lines", POE_PORT_POWERED},
    {0x06, "Mains voltage is higher than Max Voltage limit", POE_PORT_POWERED},
    {0x07, "Mains voltage is lower than Min Voltage limit", POE_PORT_POWERED},
    {0x08, "Hardware pin disables all ports", POE_PORT_OFF},
    {0x0C, "Port is not supported by PoE hardware", POE_PORT_OTHER},
    {0x11, "Port is undefined by host software", POE_PORT_OTHER},
    {0x12, "Port does not respond, hardware fault, or system initialization", POE_PORT_OTHER},
    {0x1A, "Port is turn off by user", POE_PORT_OFF},
    {0x1B, "Port is detecting", POE_PORT_DETECTING},
    {0x1C, "Non-standard PD connected", POE_PORT_OFF},
    {0x1D, "Succession of Underload and Overload states causedi port shutdown (PD DC/DC Fault?)", POE_PORT_FAULT},
    {0x1E, "Underload state according to 802.3af", POE_PORT_OFF},
    {0x1F, "Overload state according to 802.3af", POE_PORT_FAULT},
    {0x20, "Power Management shuts down the port, due to lack of power", POE_PORT_FAULT},
    {0x21, "Hardware problems preventing port operation", POE_PORT_OTHER},
    {0x24, "Port detection fail due to voltage being applied to the port from external source", POE_PORT_OFF},
    {0x25, "Port detection fail due to out-of-range capacitor value", POE_PORT_OFF},
    {0x26, "Port detection fail due to discharged capacitor", POE_PORT_OFF},
    {0x2B, "Port is forced to turn on, unless system error occurs", POE_PORT_POWERED},
    {0x2C, "unknown error (force on)", POE_PORT_OTHER},
    {0x2D, "Mains voltage is higher than Max Voltage limit (force on)", POE_PORT_OTHER},
    {0x2E, "Mains voltage is lower than Min Voltage limit (force on)", POE_PORT_OTHER},
    {0x2F, "PDU disabled raising (force on)", POE_PORT_OFF},
    {0x30, "Port is turn off by user (force on)", POE_PORT_OFF},
    {0x31, "Overload state according to 802.3af (force on)", POE_PORT_FAULT},
    {0x32, "The maximal power level has been crossed or there is not sufficient power (force on)", POE_PORT_FAULT},
    {0x33, "Hardware communication error (force on)", POE_PORT_OTHER},
    {0x34, "Short condition was detected", POE_PORT_FAULT},
    {0x35, "Port over temperature", POE_PORT_OTHER},
    {0x36, "PoE device over temperature", POE_PORT_OTHER},
    {0x37, "Unknown port status", POE_PORT_OTHER},
    {0x38, "Short condition was detected (force on)", POE_PORT_FAULT},
    {0x39, "Channel over temperature (forceo on)", POE_PORT_OTHER},
    {0x3A, "PoE device over temperature (force on)", POE_PORT_OTHER},
    {0x3C, "Power allocation exceeds the power limit defined by user (lack of power?)", POE_PORT_FAULT},
    {0x3D, "Power allocation defined by its class exceeds the power defined by user", POE_PORT_FAULT},
    {0x3E, "Power allocation exceeds the power limit defined by user (force on)", POE_PORT_FAULT},
    {0x3F, "Power allocation defined by its class exceeds the power defined by user (lake of power?) (force on)",
     POE_PORT_FAULT},
    {0x40, "High power PD was detected", POE_PORT_POWERED},
    {0x41, "Sum of square currents exceeded SumPowerLimit", POE_PORT_OTHER},
    {0x42, "Sum of square currents exceeded SumPowerLimit (force on)", POE_PORT_OTHER},
    {0x43, "Illegal class of PD", POE_PORT_FAULT},
};

constexpr std::span<const pd69100_status_t> tables[POE_STATUS_TYPE_END] = {
    text_pd69100_ctrlStatus, text_pd69100_asicStatus, text_pd69100_portStatus};

constexpr pd69100_status_t unknown_status = {.text = "Unknown status", .state = POE_PORT_OTHER};

const pd69100_status_t &_pd69100_status_find(u32 type, u32 code)
{
    if (type >= POE_STATUS_TYPE_END)
        return unknown_status;

    auto row = std::ranges::find(tables[type], code, &pd69100_status_t::code);
    return row == tables[type].end() ? unknown_status : *row;
}

} // namespace

poe_portState_t pd69100_portState_ret(u32 code)
{
    return _pd69100_status_find(POE_STATUS_PORT, code).state;
}

const char *pd69100_asicStatusStr_ret(u32 type, u32 code)
{
    return _pd69100_status_find(type, code).text;
}
