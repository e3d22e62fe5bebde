// The module that carries messages from the kernel to user space.
#pragma once

#include <tov/message.h>

inline constexpr u32 LUR_MSG_NOTIFICATION = 2;

struct lur_msg_t {
    u32 reserved1;
    u32 id;
    u32 type;
    u16 length;
    u16 reserved2;
    u32 reserved3;
    const void *payload;
    u32 reserved4;
};
SYS_ASSERT_LAYOUT_32(sizeof(lur_msg_t) == 28 && offsetof(lur_msg_t, payload) == 20);

// Copies header and payload before it returns.
extern "C" i32 lur_msg_notify(const lur_msg_t *message);
