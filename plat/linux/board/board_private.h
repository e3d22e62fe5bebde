// What the board's parts share.
#pragma once

#include "os/console.h"
#include "plat/common/sys.h"
#include "plat/common/sys_notifier.h"
#include "plat/common/sys_proc.h"
#include "plat/common/sys_thread.h"
#include "plat/linux/board/board_core.h"

inline constexpr u32 BOARD_TICK_MS = 1000;
inline constexpr u32 BOARD_PROC_TEXT_SIZE = 32;

// A thread that runs a routine at once and then every second.
template <void (*Routine)()> class board_thread {
public:
    constexpr board_thread(const char *name, u32 priority) : name_(name), thread_(SYS_COMP_BOARD, name, priority, loop)
    {
    }

    sys_err_t start(sys_site_t site = sys_site_t::here())
    {
        if (ticker_.start(site) == SYS_ERR_OK && thread_.start(site) == SYS_ERR_OK)
            return SYS_ERR_OK;

        os_printk("%s: %s routine create failed. (%d)\n", site.function, name_, site.line);
        return SYS_ERR_FAILED;
    }

private:
    static void loop()
    {
        do
            Routine();
        while (ticker_.wait());
    }

    static inline constinit sys_ticker ticker_{SYS_COMP_BOARD, BOARD_TICK_MS};
    const char *name_;
    sys_thread thread_;
};

// A /proc file that also takes a short text. A longer one is cut, and an empty one changes nothing.
template <void (*Write)(const char *)>
constexpr os_proc_entry board_proc_setting(const char *path, int (*show)(seq_file *))
{
    return {path, SYS_PROC_READ_ONLY, show, [](unsigned long address, size_t length) {
                char text[BOARD_PROC_TEXT_SIZE];

                if (long copied = sys_proc_text_get(text, address, length); copied <= 0)
                    return copied;
                Write(text);
                return long(length);
            }};
}

// Has the callback hear of each change of the system status.
inline sys_err_t board_status_observe(const char *name, sys_nt_cb_t callback)
{
    return sys_notifier_observer_register(name, SYS_NT_SYSTEM, SYS_NT_SYS_STATUS_CHG, callback, SYS_NT_PRI_MID);
}

// For such a callback: raises the flag for good once the system is ready.
sys_err_t board_ready_note(const void *data, bool &ready);

int _board_i2c_probe(seq_file *file);
