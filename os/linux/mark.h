// Where the network module keeps its note in a packet's control block: behind the IP stack's own data.
#pragma once

#include <linux/skbuff.h>

#include "os/netfilter.h"

#define PACKET_MARK_OFFSET 37

static inline struct os_packet_mark *packet_mark(struct sk_buff *skb)
{
    return (struct os_packet_mark *)&skb->cb[PACKET_MARK_OFFSET];
}
