// Power over Ethernet, from user space and on the wire to the controller.
#pragma once

#include <map>

#include <tov/poe.h>

#include "sim/board/gpio.h"
#include "sim/board/poe.h"
#include "tests/support/switch.h"

using Strings = std::vector<std::string>;

// The commands that carry one value, and those that carry one for each of some ports.
sys_err_t poe_set(tov_cmd_t cmd, u32 value);
sys_err_t poe_set(tov_cmd_t cmd, const std::map<u32, u32> &values);
// A per-port command that must succeed.
tov_poe_ioctl_t poe_get(tov_cmd_t cmd, std::initializer_list<u32> lports);

// Enables a port and plugs a device in.
void poe_plug(u32 lport, u32 pdClass, u32 milliwatts);
// The words of a port's row in /proc/poe, with one blank between them.
std::string poe_row(u32 lport);

// Take the messages that the controller has got since the last call: all, or all but the requests.
std::vector<sim_poe_frame_t> poe_frames();
Strings poe_commands();
// The key and the data, without the unused bytes at the end: "00 05 0c 04 01 01".
std::string poe_text(const sim_poe_frame_t &frame);

void poe_noise(sim_poe_noise_t noise);
// Has the next request answered with these data bytes, and zeros after them.
void poe_answer(std::initializer_list<u8> data);
