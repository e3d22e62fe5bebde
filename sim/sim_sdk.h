// What the stand-ins of the chip SDK and of the chip core driver are made of.
//
// Most calls are a setting with a key, one line each over a sim_setting. A call with rules of its own
// starts with SIM_SDK_ENTER and checks its arguments with SIM_SDK_CHK.
#pragma once

#include <algorithm>
#include <type_traits>

#include "siblings/qon/error.h"
#include "sim/sim.h"
#include "sim/sim_board.h"

// A unit number and, by the implicit conversion, the name of the SDK function that was given it.
struct sim_caller {
    u32 unit;
    const char *function;

    sim_caller(u32 unit, const char *function = __builtin_FUNCTION()) : unit(unit), function(function) {}

    // Counts the call and gives its injected fault, or the code for a bad unit, or 0.
    qon_err_t admit() const
    {
        if (qon_err_t fault = sim_enter(function))
            return fault;
        return unit == 0 ? QON_ERR_OK : QON_ERR_DEV_ID;
    }
};

#define SIM_SDK_TRY(...)                    \
    do {                                    \
        if (qon_err_t err_ = (__VA_ARGS__)) \
            return err_;                    \
    } while (0)

#define SIM_SDK_CHK(condition, code) SIM_SDK_TRY((condition) ? qon_err_t{code} : QON_ERR_OK)

// For a call that only some chips have.
#define SIM_SDK_ONLY_IF(condition) SIM_SDK_CHK(!(condition), QON_ERR_CHIP_NOT_SUPPORTED)

// Admits the call and holds sim_lock to the end of the function.
#define SIM_SDK_ENTER(unit)                \
    SIM_SDK_TRY(sim_caller(unit).admit()); \
    os_spin_guard sim_guard_(sim_lock)

// Keys: a front port or the CPU port, a front port, and an index below N.
struct sim_port_key {
    static constexpr u32 SIZE = SYS_MAX_CHIP_PORTS;
    static qon_err_t check(u32 port)
    {
        return sim_board.frontPorts.test(port) || port == sim_board.device.cpuPort ? QON_ERR_OK : QON_ERR_PORT_ID;
    }
};

struct sim_front_port_key {
    static constexpr u32 SIZE = SYS_MAX_CHIP_PORTS;
    static qon_err_t check(u32 port) { return sim_board.frontPorts.test(port) ? QON_ERR_OK : QON_ERR_PORT_ID; }
};

template <u32 N, qon_err_t Code = QON_ERR_INPUT> struct sim_index_key {
    static constexpr u32 SIZE = N;
    static qon_err_t check(u32 index) { return index < N ? QON_ERR_OK : Code; }
};

// The values that a number may take, and its value at reset.
struct sim_limits {
    u32 min = 0;
    u32 max = ~0u;
    u32 reset = 0;
    qon_err_t code = QON_ERR_INPUT; // for a value outside them
};

inline constexpr sim_limits SIM_ON_OFF{.max = 1};

// A number or a record for each combination of its keys.
template <typename T, typename... Keys> class sim_setting {
    template <typename> using index = u32;

public:
    constexpr sim_setting() = default;

    constexpr explicit sim_setting(sim_limits limits) requires std::is_integral_v<T> : limits_(limits)
    {
        std::ranges::fill(values_, T(limits.reset));
    }

    qon_err_t set(sim_caller caller, index<Keys>... keys, const T &value)
    {
        SIM_SDK_TRY(admit(caller, keys...));
        if constexpr (std::is_integral_v<T>)
            SIM_SDK_CHK(u32(value) < limits_.min || u32(value) > limits_.max, limits_.code);

        os_spin_guard guard(sim_lock);
        at(keys...) = value;
        return QON_ERR_OK;
    }

    // For a record that the SDK takes by its address.
    qon_err_t set(sim_caller caller, index<Keys>... keys, const T *value) requires(!std::is_scalar_v<T>)
    {
        return value ? set(caller, keys..., *value) : QON_ERR_NULL_POINTER;
    }

    qon_err_t get(sim_caller caller, index<Keys>... keys, T *value)
    {
        SIM_SDK_TRY(admit(caller, keys...));
        SIM_SDK_CHK(value == nullptr, QON_ERR_NULL_POINTER);

        os_spin_guard guard(sim_lock);
        *value = at(keys...);
        return QON_ERR_OK;
    }

    // Unchecked and uncounted: for the simulator under sim_lock, and for host tests to see what the chip holds.
    T &at(index<Keys>... keys)
    {
        u32 position = 0;
        ((position = position * Keys::SIZE + keys), ...);
        return values_[position];
    }

    void fill(const T &value) { std::ranges::fill(values_, value); }

private:
    static qon_err_t admit(const sim_caller &caller, index<Keys>... keys)
    {
        qon_err_t err = caller.admit();
        ((err = err ? err : Keys::check(keys)), ...);
        return err;
    }

    sim_limits limits_{};
    T values_[(Keys::SIZE * ... * 1)]{};
};
