// Messages to user space. One that cannot be delivered is lost.
#pragma once

#include <type_traits>

#include "siblings/lur.h"

inline void sys_message_send(tov_msg_id_t id, const void *payload = nullptr, u16 length = 0)
{
    lur_msg_t message{.id = id, .type = LUR_MSG_NOTIFICATION, .length = length, .payload = payload};

    lur_msg_notify(&message);
}

template <typename Payload> void sys_message_send(tov_msg_id_t id, const Payload &payload)
{
    static_assert(std::has_unique_object_representations_v<Payload>, "padding would carry stack bytes to user space");
    // A lone typed pointer matches this template better than the overload above, and its bytes
    // have no padding; without this check the address itself would be sent instead of the data
    // behind it.
    static_assert(!std::is_pointer_v<Payload>);
    sys_message_send(id, &payload, sizeof(payload));
}
