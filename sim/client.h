// For programs in the guest: calls a function of tov_sim.ko or an export of tov.ko through /dev/tov_sim.
//
//     u32 enable;
//     SIM_CALL(qon_eee_portEnable_get, 0, 5, &enable);
//
// A pointer stands for one record, a `const char *` for a text, and a vector or an array for all its elements.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ranges>
#include <vector>

#include "os/sim_device.h"

#define SIM_CALL(function, ...) sim_client<decltype(function)>(#function)(__VA_ARGS__)

template <typename Function> class sim_client;

template <typename Result, typename... Parameters> class sim_client<Result(Parameters...)> {
public:
    explicit sim_client(const char *function) { std::snprintf(call_.function, sizeof(call_.function), "%s", function); }

    template <typename... Arguments> Result operator()(Arguments &&...arguments)
    {
        (add<Parameters>(arguments), ...);

        int device = open("/dev/tov_sim", O_RDWR);
        if (device < 0 || ioctl(device, SIM_DEVICE_CALL, &call_) < 0) {
            std::perror(call_.function);
            std::abort();
        }
        close(device);

        if constexpr (!std::is_void_v<Result>) {
            if constexpr (sizeof(Result) > sizeof(uint32_t))
                return Result(uint64_t(call_.result[0]) << 32 | call_.result[1]);
            else
                return Result(call_.result[0]);
        }
    }

private:
    template <typename Parameter, typename Argument> void add(Argument &argument)
    {
        constexpr bool read_only = std::is_const_v<std::remove_pointer_t<Parameter>>;

        if constexpr (!std::is_pointer_v<Parameter>)
            add_value(static_cast<Parameter>(argument));
        else if constexpr (std::is_null_pointer_v<Argument>)
            add_value(0);
        else if constexpr (std::is_same_v<Parameter, const char *>)
            add_buffer(argument, std::strlen(argument) + 1, read_only);
        else if constexpr (std::is_pointer_v<Argument>)
            add_buffer(argument, sizeof(*argument), read_only);
        else
            add_buffer(std::data(argument), std::size(argument) * sizeof(argument[0]), read_only);
    }

    template <typename T> void add_value(const T &value)
    {
        if constexpr (std::is_scalar_v<T> && sizeof(T) <= sizeof(uint32_t)) {
            call_.words[used_++] = uint32_t(value);
        } else {
            used_ += alignof(T) > sizeof(uint32_t) ? used_ % 2 : 0;
            std::memcpy(&call_.words[used_], &value, sizeof(T));
            used_ += (sizeof(T) + sizeof(uint32_t) - 1) / sizeof(uint32_t);
        }
    }

    // The device writes every buffer back, so a constant one goes as a copy.
    void add_buffer(const void *data, size_t size, bool read_only)
    {
        if (auto bytes = static_cast<const char *>(data); read_only)
            data = copies_.emplace_back(bytes, bytes + size).data();
        call_.sizes[used_] = size;
        add_value(reinterpret_cast<uintptr_t>(data));
    }

    sim_device_call call_{};
    unsigned used_ = 0;
    std::vector<std::vector<char>> copies_;
};
