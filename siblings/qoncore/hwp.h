// Chip core driver: the hardware profile, which tells the chip model.
#pragma once

#include <tov/portmask.h>

#include "siblings/qon/error.h"

// X1A and X2A differ only in KEL_CHIP_ID_VARIANT_BIT, and so do X3A and X3B.
enum kel_chip_id_t : u32 {
    KEL_CHIP_ID_X1A = 0x1A000000,
    KEL_CHIP_ID_X1B = 0x1B000000,
    KEL_CHIP_ID_X2A = 0x1A100000,
    KEL_CHIP_ID_X2B = 0x2B000000,
    KEL_CHIP_ID_X3A = 0x3A000000,
    KEL_CHIP_ID_X3B = 0x3A100000,
};

inline constexpr u32 KEL_CHIP_ID_VARIANT_BIT = 1u << 20;

struct hwp_profile_t {
    u32 unit;
};

struct hwp_unit_t {
    u32 chipId;
};

extern "C" {
extern const hwp_profile_t *hwp_myHwProfile;
extern const hwp_unit_t *unitMapStruct[SYS_UNITS];

qon_err_t drv_swcore_CPU_freq_get(u32 unit, u32 *frequency);
}
