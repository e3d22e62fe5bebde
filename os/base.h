// What every header of os/ needs. They are read by C++, and by the C of os/linux after the kernel's headers.
#pragma once

#ifdef __cplusplus
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#define OS_BEGIN_DECLS extern "C" {
#define OS_END_DECLS }
#else
#define OS_BEGIN_DECLS
#define OS_END_DECLS
#endif

#define OS_PRINTF(format_index, first_index) __attribute__((format(printf, format_index, first_index)))

// The kernel's error numbers, as far as the module returns or tests them (negated).
enum {
    OS_EPERM = 1,
    OS_ENOENT = 2,
    OS_EIO = 5,
    OS_EAGAIN = 11,
    OS_ENOMEM = 12,
    OS_EFAULT = 14,
    OS_EBUSY = 16,
    OS_ENODEV = 19,
    OS_EINVAL = 22,
    OS_ENOSPC = 28,
};
