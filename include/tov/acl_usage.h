// How much of the chip's packet inspection engine each ACL protocol holds.
#pragma once

#include <tov/types.h>

// The users of the ACL engine.
enum kel_acl_protoId_t : u32 {
    KEL_ACL_PROTO_RSV,
    KEL_ACL_PROTO_USER_MAC,
    KEL_ACL_PROTO_USER_IPV4,
    KEL_ACL_PROTO_USER_IPV6,
    KEL_ACL_PROTO_RATE_VLAN,
    KEL_ACL_PROTO_QOS_ADV,
    KEL_ACL_PROTO_IPSG,
    KEL_ACL_PROTO_VOICE_VLAN,
    KEL_ACL_PROTO_VOICE_REMARK, // selko only
    KEL_ACL_PROTO_AUTH,
    KEL_ACL_PROTO_L2RMA,
    KEL_ACL_PROTO_IGMP, // bruna only
    KEL_ACL_PROTO_END,
};

// All in chip entries.
struct kel_acl_pieUsage_t {
    u32 total;
    u32 reserved[KEL_ACL_PROTO_END]; // in the blocks that the protocol owns
    u32 used[KEL_ACL_PROTO_END];
};
static_assert(sizeof(kel_acl_pieUsage_t) == 100);
