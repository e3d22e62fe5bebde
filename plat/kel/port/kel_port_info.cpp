// What network management is told of a port: its description and its medium attachment unit.
#include <cstring>
#include <span>

#include "plat/common/sys_notifier.h"
#include "plat/kel/optical/kel_optical.h"
#include "plat/kel/port/kel_port_private.h"

namespace {

char descriptions[SYS_MAX_LOGIC_PORTS][KEL_PORT_DESCP_SIZE];

// A bit of an ability word or of a PHY register, and the capabilities that it stands for.
struct capability_t {
    u32 bit;
    u16 capabilities;
};

constexpr u16 CAP_ASYM_PAUSE = KEL_PORT_MAU_CAP_PAUSE | KEL_PORT_MAU_CAP_ASYM_PAUSE;
constexpr u16 CAP_SYM_PAUSE = KEL_PORT_MAU_CAP_PAUSE | KEL_PORT_MAU_CAP_SYM_PAUSE | KEL_PORT_MAU_CAP_BOTH_PAUSE;

constexpr capability_t speed_abilities[] = {
    {KEL_PORT_ABILITY_10_HALF, KEL_PORT_MAU_CAP_10T_HALF},
    {KEL_PORT_ABILITY_10_FULL, KEL_PORT_MAU_CAP_10T_FULL},
    {KEL_PORT_ABILITY_100_HALF, KEL_PORT_MAU_CAP_100TX_HALF},
    {KEL_PORT_ABILITY_100_FULL, KEL_PORT_MAU_CAP_100TX_FULL},
    {KEL_PORT_ABILITY_1000_HALF, KEL_PORT_MAU_CAP_1000T_HALF},
    {KEL_PORT_ABILITY_1000_FULL, KEL_PORT_MAU_CAP_1000T_FULL},
};

constexpr capability_t pause_abilities[] = {
    {KEL_PORT_ABILITY_ASYM_PAUSE, CAP_ASYM_PAUSE},
    {KEL_PORT_ABILITY_PAUSE, CAP_SYM_PAUSE},
};

constexpr capability_t status_register_bits[] = {
    {QON_PHY_STATUS_100T4, KEL_PORT_MAU_CAP_100T4},
    {QON_PHY_STATUS_100T2_FULL, KEL_PORT_MAU_CAP_100T2_FULL},
    {QON_PHY_STATUS_100T2_HALF, KEL_PORT_MAU_CAP_100T2_HALF},
};

constexpr capability_t advertise_register_bits[] = {
    {QON_PHY_ADVERTISE_ASYM_PAUSE, CAP_ASYM_PAUSE},
    {QON_PHY_ADVERTISE_PAUSE, CAP_SYM_PAUSE},
};

// By speed and duplex.
constexpr u16 copper_types[][KEL_PORT_DUPLEX_END] = {
    {KEL_PORT_MAU_10T_HALF, KEL_PORT_MAU_10T_FULL},
    {KEL_PORT_MAU_100TX_HALF, KEL_PORT_MAU_100TX_FULL},
    {KEL_PORT_MAU_1000T_HALF, KEL_PORT_MAU_1000T_FULL},
};

struct optical_band_t {
    u32 minNm;
    u32 maxNm;
    u16 half;
    u16 full;
};

constexpr optical_band_t gigabit_bands[] = {
    {770, 860, KEL_PORT_MAU_1000SX_HALF, KEL_PORT_MAU_1000SX_FULL},
    {1270, 1355, KEL_PORT_MAU_1000LX_HALF, KEL_PORT_MAU_1000LX_FULL},
};

u16 _kel_port_capabilities_ret(u32 word, std::span<const capability_t> table)
{
    u16 capabilities = 0;

    for (const capability_t &row : table)
        if (word & row.bit)
            capabilities |= row.capabilities;
    return capabilities;
}

sys_err_t _kel_port_negotiation_get(u32 lport, const sys_physic_port_t &phys, u8 *status, u16 *advertised)
{
    u32 negotiating = SYS_DISABLED, type = sys_port_lPort2Type_ret(lport);
    kel_port_phyAbility_t ability = 0;

    SYS_ERR_CHK(kel_port_autoNegoEnable_get(lport, &negotiating));
    SYS_ERR_CHK(kel_port_autoNegoAbility_get(lport, &ability));

    bool supported = true;
    u16 capabilities = _kel_port_capabilities_ret(ability, speed_abilities);

    // The faster PHYs do not have the classic registers.
    if (type == SYS_PORT_TYPE_10G || type == SYS_PORT_TYPE_2_5G) {
        capabilities |= _kel_port_capabilities_ret(ability, pause_abilities);
    } else {
        u32 phyStatus = 0, advertise = 0;

        SYS_ERR_XLATE_CHK(qon_port_phyReg_get(phys.unit, phys.port, QON_PHY_PAGE_BASE, QON_PHY_STATUS, &phyStatus));
        SYS_ERR_XLATE_CHK(qon_port_phyReg_get(phys.unit, phys.port, QON_PHY_PAGE_BASE, QON_PHY_ADVERTISE, &advertise));
        supported = phyStatus & QON_PHY_STATUS_AUTONEG_ABLE;
        capabilities |= _kel_port_capabilities_ret(phyStatus, status_register_bits) |
                        _kel_port_capabilities_ret(advertise, advertise_register_bits);
    }

    *status = (supported ? KEL_PORT_MAU_AUTONEG_SUPPORTED : 0) | (negotiating ? KEL_PORT_MAU_AUTONEG_ENABLED : 0);
    *advertised = negotiating ? capabilities : u16(KEL_PORT_MAU_CAP_OTHER);
    return SYS_ERR_OK;
}

// Gives 0 for a copper cable, whose module uses the field for something else.
sys_err_t _kel_port_wavelength_get(u32 lport, u32 *nanometres)
{
    constexpr u32 CABLE_TECHNOLOGY_BITS = 0x000C0000; // in the second word of the compliance codes
    u32 compliance[KEL_OPTICAL_WORDS]{}, wavelength[KEL_OPTICAL_WORDS]{};

    SYS_ERR_CHK(kel_optical_data_get(lport, KEL_OPTICAL_COMPLIANCE, compliance));
    if (!(compliance[1] & CABLE_TECHNOLOGY_BITS))
        SYS_ERR_CHK(kel_optical_data_get(lport, KEL_OPTICAL_WAVELENGTH, wavelength));
    *nanometres = u16(wavelength[0]);
    return SYS_ERR_OK;
}

sys_err_t _kel_port_fiberMauType_get(u32 lport, const kel_port_speedDuplex_t &mode, u16 *mauType)
{
    bool full = mode.duplex == KEL_PORT_DUPLEX_FULL;
    u32 nanometres = 0;

    if (mode.speed == KEL_PORT_SPEED_100M)
        *mauType = full ? KEL_PORT_MAU_100FX_FULL : KEL_PORT_MAU_100FX_HALF;
    if (mode.speed != KEL_PORT_SPEED_1000M)
        return SYS_ERR_OK;

    SYS_ERR_CHK(_kel_port_wavelength_get(lport, &nanometres));
    for (const optical_band_t &band : gigabit_bands)
        if (nanometres >= band.minNm && nanometres <= band.maxNm)
            *mauType = full ? band.full : band.half;
    return SYS_ERR_OK;
}

sys_err_t _kel_port_mauType_get(u32 lport, const sys_physic_port_t &phys, u16 *mauType)
{
    u32 link = SYS_LINK_DOWN, media = SYS_PORT_MEDIA_COPPER;
    kel_port_speedDuplex_t mode{};

    *mauType = KEL_PORT_MAU_UNKNOWN;
    SYS_ERR_XLATE_CHK(qon_port_link_get(phys.unit, phys.port, &link));
    if (link != SYS_LINK_UP)
        return SYS_ERR_OK;

    SYS_ERR_CHK(kel_port_speedDuplex_get(lport, &mode));
    SYS_ERR_CHK(kel_port_media_get(lport, &media));
    if (media == SYS_PORT_MEDIA_FIBER)
        return _kel_port_fiberMauType_get(lport, mode, mauType);
    if (mode.speed < std::size(copper_types) && mode.duplex < KEL_PORT_DUPLEX_END)
        *mauType = copper_types[mode.speed][mode.duplex];
    return SYS_ERR_OK;
}

} // namespace

sys_err_t kel_port_descp_set(u32 lport, const char *text)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(text);
    {
        SYS_LOCK(g_port_configLock);
        size_t length = strnlen(text, KEL_PORT_DESCP_SIZE - 1);

        memcpy(descriptions[lport], text, length);
        descriptions[lport][length] = '\0';
    }

    sys_nt_port_data_t event{lport};
    SYS_ERR_NORET(sys_notifier_event_dispatcher(SYS_NT_PORT, SYS_NT_PORT_DESCRIPTION_CHG, &event));
    return SYS_ERR_OK;
}

sys_err_t kel_port_descp_get(u32 lport, char *text)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(text);
    SYS_LOCK(g_port_configLock);

    memcpy(text, descriptions[lport], strlen(descriptions[lport]) + 1);
    return SYS_ERR_OK;
}

sys_err_t kel_port_macPhyInfo_get(u32 lport, u8 *status, u16 *advertised, u16 *mauType)
{
    SYS_PARAM_CHK(lport >= sys_front_port_num_ret(), SYS_ERR_PORT_ID);
    SYS_PARAM_CHK(!status || !advertised || !mauType, SYS_ERR_NULL_POINTER);

    sys_physic_port_t phys;
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_CHK(_kel_port_negotiation_get(lport, phys, status, advertised));
    return _kel_port_mauType_get(lport, phys, mauType);
}
