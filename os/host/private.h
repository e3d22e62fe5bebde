#pragma once

#include <string>
#include <vector>

#include "os/host/host.h"

namespace os_host {

[[noreturn]] void panic(const std::string &message);

// Ends the process in atomic context.
void might_sleep(const char *what);

std::string vformat(const char *format, va_list args);

// A lock as the order check sees it.
class LockClass {
public:
    explicit LockClass(const char *name);
    void acquire() const;
    void release() const;

private:
    size_t id_;
};

// Counts the users of an operation, so that its removal can wait for them.
class InUse {
public:
    void enter() { __atomic_add_fetch(&users_, 1, __ATOMIC_ACQUIRE); }
    void leave() { __atomic_sub_fetch(&users_, 1, __ATOMIC_RELEASE); }
    void wait_until_idle() const;

private:
    unsigned users_ = 0;
};

template <typename Map> std::vector<std::string> keys_of(const Map &map)
{
    std::vector<std::string> keys;
    for (const auto &[key, value] : map)
        keys.push_back(key);
    return keys;
}

} // namespace os_host
