// The settings of the chip's attack checks.
#pragma once

#include "siblings/qon/sec.h"
#include "sim/sim_sdk.h"

struct sim_sec_t {
    using type_key = sim_index_key<QON_SEC_ATTACK_END>;

    sim_setting<u32, type_key> action{{.max = QON_SEC_ACTION_DROP}};
    sim_setting<u32, sim_front_port_key> portEnable{SIM_ON_OFF};
    sim_setting<u8, sim_front_port_key, type_key> portCheck;

    sim_setting<u32> maxPingLen{{.max = 65535, .reset = 512, .code = QON_ERR_OUT_OF_RANGE}};
    sim_setting<u32> minIPv6FragLen{{.max = 65535, .reset = 1280, .code = QON_ERR_OUT_OF_RANGE}};
    sim_setting<u32> smurfNetmaskLen{{.max = 32, .code = QON_ERR_OUT_OF_RANGE}};
    sim_setting<u32> minTCPHdrLen{{.max = 31, .reset = 20, .code = QON_ERR_OUT_OF_RANGE}};
};

extern sim_sec_t sim_sec;
