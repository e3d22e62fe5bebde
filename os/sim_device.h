// The device "tov_sim", by which a program in the guest calls a function that tov_sim.ko or tov.ko exports:
// a control of the simulator, a getter of the chip SDK, or an export of the driver as a sibling module would.
#pragma once

#include "os/base.h"

enum {
    SIM_DEVICE_MAJOR = 240,
    SIM_DEVICE_CALL = 0x5301, // the ioctl; its argument is a sim_device_call
    SIM_DEVICE_WORDS = 10,
    SIM_DEVICE_BUFFER_MAX = 1 << 20,
};

struct sim_device_call {
    char function[64];
    // The arguments as the calling convention lays them out.
    uint32_t words[SIM_DEVICE_WORDS];
    // Where not 0, the word is the address of that many bytes. The function gets a copy, which is then copied back.
    uint32_t sizes[SIM_DEVICE_WORDS];
    // The two result registers.
    uint32_t result[2];
};
