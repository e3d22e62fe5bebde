// The chip SDK's device information record, which the board commands hand to user space unchanged.
#pragma once

#include <tov/portmask.h>

struct sys_dev_info_t {
    u32 chipId;
    u32 revision;
    u32 familyId;
    u32 reserved1[17];
    sys_physic_portmask_t comboPorts;
    u32 reserved2;
    sys_physic_portmask_t scanPorts; // the ports whose link the SDK polls
    u32 reserved3[77];
#define SYS_CAPACITY(type, name) type name;
#include <tov/capacity.def>
    u32 reserved4[5];
    u32 cpuPort;
    u32 reserved5;
};
static_assert(sizeof(sys_dev_info_t) == 1112);
static_assert(offsetof(sys_dev_info_t, comboPorts) == 20 * 4);
static_assert(offsetof(sys_dev_info_t, scanPorts) == 23 * 4);
static_assert(offsetof(sys_dev_info_t, max_num_of_mirror) == 102 * 4);
static_assert(offsetof(sys_dev_info_t, byte_cntr_th_max) == 242 * 4);
static_assert(offsetof(sys_dev_info_t, cpuPort) == 276 * 4);
