// Loading and unloading in the guest. Both give 0 or an error number.
#pragma once

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

inline int module_load(const std::string &name, const std::string &parameters = "")
{
    int file = open(("/lib/modules/" + name + ".ko").c_str(), O_RDONLY);
    if (file < 0)
        return errno;

    int error = syscall(SYS_finit_module, file, parameters.c_str(), 0) < 0 ? errno : 0;
    close(file);
    return error;
}

inline int module_unload(const std::string &name)
{
    return syscall(SYS_delete_module, name.c_str(), O_NONBLOCK) < 0 ? errno : 0;
}
