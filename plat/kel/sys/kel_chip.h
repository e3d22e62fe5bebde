// Which chip the switch has. The vardo and selko families are "hov" chips, bruna is "jut".
// A chip of no known family is neither, and a feature then does only its common part.
#pragma once

#include "siblings/qoncore/hwp.h"

inline u32 kel_chipId_ret()
{
    return unitMapStruct[hwp_myHwProfile->unit]->chipId;
}

inline bool kel_chip_is_vardo()
{
    return kel_chipId_ret() == KEL_CHIP_ID_X1A || kel_chipId_ret() == KEL_CHIP_ID_X1B;
}

inline bool kel_chip_is_selko()
{
    return kel_chipId_ret() == KEL_CHIP_ID_X2A || kel_chipId_ret() == KEL_CHIP_ID_X2B;
}

inline bool kel_chip_is_hov()
{
    return kel_chip_is_vardo() || kel_chip_is_selko();
}

inline bool kel_chip_is_jut()
{
    return (kel_chipId_ret() & ~KEL_CHIP_ID_VARIANT_BIT) == KEL_CHIP_ID_X3A;
}
