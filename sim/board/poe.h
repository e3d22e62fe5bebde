// The PoE controller on the board's UART, and the powered devices behind it.
#pragma once

#include <span>

#include "sim/board/conf.h"
#include "sim/sim_sdk.h"
#include "sim/system/ring.h"

inline constexpr u32 SIM_POE_PORTS = 48;
inline constexpr u32 SIM_POE_FRAME_SIZE = 15;
inline constexpr u32 SIM_POE_BAUD_RATE = 19200;

enum sim_poe_code_t : u8 {
    SIM_POE_POWERED = 0x01,
    SIM_POE_PIN_DISABLED = 0x08,
    SIM_POE_USER_DISABLED = 0x1A,
    SIM_POE_DETECTING = 0x1B,
    SIM_POE_OVERLOAD = 0x1F,
    SIM_POE_SHORT = 0x34,
};

// In the order of a port's status reply.
enum sim_poe_counter_t : u32 {
    SIM_POE_UNDERLOADS,
    SIM_POE_OVERLOADS,
    SIM_POE_SHORTS,
    SIM_POE_BAD_SIGNATURES,
    SIM_POE_DENIALS,
    SIM_POE_COUNTERS,
};

struct sim_poe_frame_t {
    u8 bytes[SIM_POE_FRAME_SIZE];
};

// What the controller says of itself. The defaults are those of power-on.
struct sim_poe_health_t {
    bool error = false;
    bool downloadRequired = false;
    bool memoryError = false;
    bool internalError = false;
    bool factorySettings = true;
    u8 product = 27;
    u16 version = 223;
    u8 celsius = 40;
};

enum sim_poe_noise_kind_t : u32 {
    SIM_POE_SILENT,     // the message is lost; the boot loader acts, and its answer is lost
    SIM_POE_DAMAGED,    // it is carried out, and a byte of the answer changes on the wire
    SIM_POE_WRONG_ECHO, // it is carried out, and answered like another
    SIM_POE_REFUSED,    // it is not carried out, and answered with the report below
};

// Counts answers: one for each message, and each line of the boot loader.
struct sim_poe_noise_t {
    u32 kind = SIM_POE_SILENT;
    u32 on_answer = 1; // counted from now
    u32 times = 1;     // or SIM_FOREVER
    u32 every = 1;     // 1 for answers in a row
    u32 report = 0;    // the four bytes after the echo
};

// Bytes to go out in place of an answer.
struct sim_poe_raw_t {
    u32 length;
    bool sealed; // they are a frame, which gets the message's echo and a good checksum
    u8 bytes[2 * SIM_POE_FRAME_SIZE];
};

// The settings of a port as the host numbers it.
struct sim_poe_port_t {
    u8 channel;
    u8 nextChannel; // from when the map is applied
    bool enable;
    bool at;
    u8 priority;
    u16 limit; // mW
    u8 l2Type;
    u16 l2Power; // 0.1 W
};

// A physical output.
struct sim_poe_channel_t {
    bool attached;
    u8 pdClass;
    u8 code;  // while its port is on
    u32 load; // mW
    u32 counts[SIM_POE_COUNTERS];
};

struct sim_poe_settings_t {
    u8 limitMode[3];
    u8 masks[256];
    u16 budget; // W
    u16 classPower[BOARD_POE_CLASSES];
    u16 interruptMask;
    sim_poe_port_t ports[SIM_POE_PORTS];
};

// Under sim_lock; host tests may look.
struct sim_poe_t {
    sim_poe_settings_t settings;
    sim_poe_channel_t channels[SIM_POE_PORTS];
    sim_ring<char, 1024> loaderInput; // the latest of what the boot loader has received
    u32 erases;
    u32 interleaved; // bytes that a thread has moved in the middle of another's transfer
};

extern sim_poe_t sim_poe;
extern sim_poe_health_t sim_poe_health;

bool sim_poe_start();

// Between the UART, the line and the controller, under sim_lock.
void sim_poe_receive(u8 byte);
void sim_poe_line_idle();
void sim_uart_deliver(std::span<const u8> bytes);
// Fills in the answer's key and data. True when the message asks for the boot loader.
bool sim_poe_execute(const sim_poe_frame_t &message, sim_poe_frame_t &answer);
void sim_poe_report(u32 report, sim_poe_frame_t &answer);

// Ports are the board's logical ports.
extern "C" {
qon_err_t sim_poe_attach(u32 lport, u32 pdClass, u32 milliwatts);
qon_err_t sim_poe_detach(u32 lport);
// What the port of an attached device reports, until the next attach. An overload or a short is also counted.
qon_err_t sim_poe_code_set(u32 lport, u32 code);
qon_err_t sim_poe_count(u32 lport, u32 counter, u32 events);
bool sim_poe_powered_ret(u32 lport);

void sim_poe_health_set(const sim_poe_health_t *health);
u32 sim_poe_erases_ret();
u32 sim_poe_interleaved_ret();

// Replaces the noise; `times` of 0 ends it.
void sim_poe_noise_set(const sim_poe_noise_t *noise);
// Queues up for the next answers, which the latest 64 replace.
qon_err_t sim_poe_answer_add(const sim_poe_raw_t *raw);
// Takes the oldest of the latest messages that the host has sent; false when there is none.
bool sim_poe_frame_read(sim_poe_frame_t *frame);
}
