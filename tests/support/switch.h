// The fixture of the host tests: a simulated switch with the driver loaded.
//
// A test fails unless the driver unloads without leaving anything behind, and without any complaint of the simulator.
#pragma once

#include <cstring>
#include <initializer_list>

#include <gmock/gmock.h>

#include <tov/command.h>
#include <tov/error.h>

#include "os/host/host.h"
#include "siblings/qon/error.h"
#include "sim/control.h"
#include "sim/sim_board.h"

using namespace std::chrono_literals;
using os_host::advance;
using os_host::Bytes;
using os_host::kernel_log;
using os_host::settle;
using testing::HasSubstr;
using testing::Not;

struct Board {
    const char *chip = "X2A";
    sim_board_id wiring = SIM_BOARD_OFFSET;
};

inline const std::vector<Board> EVERY_BOARD = {
    {"X1A", SIM_BOARD_REFERENCE}, {"X1B", SIM_BOARD_REFERENCE}, {"X2A", SIM_BOARD_REFERENCE},
    {"X2B", SIM_BOARD_REFERENCE}, {"X3A", SIM_BOARD_REFERENCE}, {"X3B", SIM_BOARD_REFERENCE},
    {"X2A", SIM_BOARD_OFFSET},    {"X2B", SIM_BOARD_OFFSET},    {"X3B", SIM_BOARD_OFFSET},
};

// Where it can be, on the board whose chip ports differ from the logical ones.
inline const std::vector<Board> EACH_FAMILY = {{"X1A", SIM_BOARD_REFERENCE}, {"X2A"}, {"X3B"}};

class Switch : public testing::Test {
protected:
    virtual Board board() const { return {}; }
    // Runs between power-on and load: the place to change sim_board or to inject faults.
    virtual void prepare() {}

    void SetUp() override;
    void TearDown() override;

    // A fixture whose tests load the driver themselves overrides SetUp to call only power_on().
    void power_on();
    // Returns the module's init result.
    int load();
    void unload();

private:
    bool loaded_ = false;
};

// class Vlan : public SwitchOn {};  RUN_ON(Vlan, EACH_FAMILY);  TEST_P(Vlan, ...)
class SwitchOn : public Switch, public testing::WithParamInterface<Board> {
protected:
    Board board() const override { return GetParam(); }
};

void PrintTo(const Board &board, std::ostream *out);

// What sets the models apart in what the chip keeps, for each port or for the whole chip.
struct Model {
    const char *chip;
    bool strictFlags;    // a strict flag for each queue of a port, beside its weight
    bool portIgrBurst;   // an ingress burst for each port, rather than for the whole chip
    bool portEgrBursts;  // an egress burst and queue bursts for each port
    bool portStormBurst; // a storm burst that start gives each port
    bool chipStormBurst; // a storm burst for the whole chip
    bool chipQueueBurst; // a queue burst for the whole chip
};

const Model &model(const char *chip);

#define RUN_ON(suite, ...) \
    INSTANTIATE_TEST_SUITE_P(, suite, testing::ValuesIn(__VA_ARGS__), testing::PrintToStringParamName())

// ---- User space

// A command on /dev/tov.
template <typename Argument> sys_err_t command(tov_cmd_t cmd, Argument &&argument)
{
    return sys_err_t(os_host::ioctl("tov", cmd, &argument, sizeof(argument)));
}

// A command that must succeed; returns the argument as the driver handed it back.
template <typename Argument> Argument ask(tov_cmd_t cmd, Argument argument)
{
    EXPECT_EQ(command(cmd, argument), SYS_ERR_OK) << "command 0x" << std::hex << cmd;
    return argument;
}

// A copy of a value in user memory, for an address inside an argument structure.
template <typename T> struct UserCopy {
    T *value;

    explicit UserCopy(const T &initial = {}) : value(new (os_host::user_alloc(sizeof(T))) T(initial)) {}
    u32 address() const { return u32(reinterpret_cast<uintptr_t>(value)); }
};

// The text of a file below /proc, which must exist.
std::string proc(const std::string &path);

// Tells the driver that the system is up, as the management programs do.
void system_ready();

struct Message : sim_message_t {
    template <typename Payload> Payload as() const
    {
        Payload value{};
        EXPECT_EQ(length, sizeof(value)) << "message 0x" << std::hex << id;
        std::memcpy(&value, payload, sizeof(value));
        return value;
    }
};

// Takes the messages sent to user space since the last call; with an id, drops all others.
std::vector<Message> messages(std::optional<tov_msg_id_t> id = {});

// The debug lines written since the last call, one a line.
std::string debug_log();

size_t occurrences(const std::string &text, const std::string &part);

// Whether the debug lines of a load tell that every step of the chip side's start succeeded.
testing::AssertionResult started_fully(const std::string &log);

// ---- Ports

constexpr u32 trunk(u32 id)
{
    return SIM_FRONT_PORTS + id;
}

inline constexpr u32 LOGIC_PORTS = trunk(SYS_MAX_TRUNKS);

sys_logic_portmask_t ports(std::initializer_list<u32> lports);
// By the board's wiring, not by the driver's tables.
u32 chip_port(u32 lport);
sys_physic_portmask_t chip_ports(std::initializer_list<u32> lports);
u32 cpu_port();

template <u32 Bits> void PrintTo(const sys_bitset<Bits> &set, std::ostream *out)
{
    *out << "{ ";
    for (u32 bit : set)
        *out << bit << ' ';
    *out << '}';
}

// ---- The sibling modules

inline void fail(const char *function, sim_fault_t fault = {})
{
    sim_fault_set(function, &fault);
}

inline u32 calls(const char *function)
{
    return sim_calls_ret(function);
}
