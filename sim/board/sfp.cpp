/*
 * Simulates the SFP cages: which module is in each, what its EEPROM answers over I2C, and whether
 * its transmitter is on. Inserting stores an EEPROM image for the cage and then drives its
 * presence line, which every transfer checks. The ready-made kinds are turned into such an image
 * first and take the same path as a caller's own.
 */
#include "sim/board/sfp.h"

#include <cstring>

#include "siblings/qon/fiber.h"
#include "sim/board/i2c.h"

namespace {

// Offsets in page A0h.
enum : u32 {
    IDENTIFIER = 0,
    CONNECTOR = 2,
    COMPLIANCE_10G = 3,
    COMPLIANCE_ETHERNET = 6,
    BIT_RATE = 12,
    COPPER_LENGTH = 18,
    VENDOR_NAME = 20,
    PART_NUMBER = 40,
    WAVELENGTH = 60,
    DIAGNOSTICS_TYPE = 92,
};

constexpr u8 IDENTIFIER_SFP = 3, CONNECTOR_LC = 0x07, CONNECTOR_PIGTAIL = 0x21;
constexpr u8 BASE_SR = 0x10, BASE_SX = 0x01, HAS_DIAGNOSTICS = 0x40;
constexpr u32 TEXT_SIZE = 16;

struct module_t {
    // Padded with spaces to 16 characters; the extra byte holds the literal's terminator, which is
    // not copied to the EEPROM.
    char part[TEXT_SIZE + 1];
    u8 connector;
    // In units of 100 Mbit/s, so 103 stands for 10.3 Gbit/s.
    u8 bitRate;
    u8 compliance10g;
    u8 complianceEthernet;
    u16 wavelength;
    u8 metres;
    u8 diagnostics;
};

// Indexed by sim_sfp_kind_t, so the order has to match. Fields left out at the end of a row are
// zero.
constexpr module_t modules[SIM_SFP_KIND_END] = {
    {"SIM-10G-SR      ", CONNECTOR_LC, 103, BASE_SR, 0, 850, 0, HAS_DIAGNOSTICS},
    {"SIM-1G-SX       ", CONNECTOR_LC, 13, 0, BASE_SX, 850},
    {"SIM-10G-CU3M    ", CONNECTOR_PIGTAIL, 103, 0, 0, 0, 3},
    {"SIM-10G-CU7M    ", CONNECTOR_PIGTAIL, 103, 0, 0, 0, 7},
};

sim_sfp_eeprom_t eeproms[SIM_CAGES];

// Both disables start at 1, so such a cage stays dark until each has been cleared.
constexpr sim_limits OFF_AT_RESET{.max = 1, .reset = 1};
constinit sim_setting<u32, sim_front_port_key> phy_tx_disable{OFF_AT_RESET}, pin_tx_disable{OFF_AT_RESET};

} // namespace

qon_err_t sim_sfp_transfer(u32 cage, bool diagnostics, const sim_i2c_transfer_t &transfer)
{
    sim_sfp_eeprom_t &eeprom = eeproms[cage];
    u8 *page = diagnostics ? eeprom.a2 : eeprom.a0;
    // Eight bits wide, so a transfer that runs past byte 255 goes on at byte 0 and stays within
    // the page.
    u8 offset = transfer.reg;

    // An empty cage does not answer, and neither does the diagnostics page of a module whose page
    // A0h does not announce it.
    SIM_SDK_CHK(!sim_line_active(SIM_LINE_SFP_PRESENT + cage), QON_ERR_TIMEOUT);
    SIM_SDK_CHK(diagnostics && !(eeprom.a0[DIAGNOSTICS_TYPE] & HAS_DIAGNOSTICS), QON_ERR_TIMEOUT);

    for (u8 &byte : transfer.data) {
        if (transfer.write)
            page[offset++] = byte;
        else
            byte = page[offset++];
    }
    return QON_ERR_OK;
}

qon_err_t sim_sfp_insert(u32 lport, u32 kind)
{
    SIM_SDK_CHK(kind >= SIM_SFP_KIND_END, QON_ERR_INPUT);

    const module_t &module = modules[kind];
    sim_sfp_eeprom_t eeprom{};

    eeprom.a0[IDENTIFIER] = IDENTIFIER_SFP;
    eeprom.a0[CONNECTOR] = module.connector;
    eeprom.a0[COMPLIANCE_10G] = module.compliance10g;
    eeprom.a0[COMPLIANCE_ETHERNET] = module.complianceEthernet;
    eeprom.a0[BIT_RATE] = module.bitRate;
    eeprom.a0[COPPER_LENGTH] = module.metres;
    // High byte first: 850 nm is 0x0352, stored as 0x03 and 0x52.
    eeprom.a0[WAVELENGTH] = u8(module.wavelength >> 8);
    eeprom.a0[WAVELENGTH + 1] = u8(module.wavelength);
    eeprom.a0[DIAGNOSTICS_TYPE] = module.diagnostics;
    // Exactly 16 characters, without a terminator.
    memcpy(&eeprom.a0[VENDOR_NAME], "SIMULATED OPTICS", TEXT_SIZE);
    memcpy(&eeprom.a0[PART_NUMBER], module.part, TEXT_SIZE);
    return sim_sfp_insert_eeprom(lport, &eeprom);
}

qon_err_t sim_sfp_insert_eeprom(u32 lport, const sim_sfp_eeprom_t *eeprom)
{
    // Unsigned, so a copper port wraps to a huge number and the one check against SIM_CAGES
    // refuses ports on either side of the range.
    u32 cage = lport - SIM_COPPER_PORTS;

    SIM_SDK_ENTER(0);
    SIM_SDK_CHK(cage >= SIM_CAGES, QON_ERR_PORT_ID);

    // The contents are in place before the module shows as present.
    eeproms[cage] = *eeprom;
    sim_line_drive(SIM_LINE_SFP_PRESENT + cage, true);
    return QON_ERR_OK;
}

qon_err_t sim_sfp_remove(u32 lport)
{
    u32 cage = lport - SIM_COPPER_PORTS;

    SIM_SDK_ENTER(0);
    SIM_SDK_CHK(cage >= SIM_CAGES, QON_ERR_PORT_ID);

    // The EEPROM keeps its old contents, but transfers time out once the presence line is off.
    sim_line_drive(SIM_LINE_SFP_PRESENT + cage, false);
    sim_line_drive(SIM_LINE_SFP_SIGNAL + cage, false);
    return QON_ERR_OK;
}

qon_err_t qon_port_phyFiberTxDis_set(u32 unit, u32 port, u32 disable)
{
    return phy_tx_disable.set(unit, port, disable);
}

qon_err_t qon_port_phyFiberTxDisPin_set(u32 unit, u32 port, u32 disable)
{
    return pin_tx_disable.set(unit, port, disable);
}

bool sim_sfp_transmits_ret(u32 lport)
{
    u32 cage = lport - SIM_COPPER_PORTS;
    os_spin_guard guard(sim_lock);

    if (cage >= SIM_CAGES)
        return false;
    // A cage with a GPIO for this follows that line alone, and the two settings have no say.
    if (sim_conf.txDis[cage].kind == BOARD_FIBER_TXDIS_GPIO)
        return !sim_line_active(SIM_LINE_SFP_TX_DISABLE + cage);
    return !phy_tx_disable.at(sim_board.ports[lport].chipPort) && !pin_tx_disable.at(sim_board.ports[lport].chipPort);
}
