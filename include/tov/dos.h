// Commands of the protection against denial of service: the chip's attack checks, and the watch for TCP SYN floods.
#pragma once

#include <tov/command.h>
#include <tov/portmask.h>

enum : tov_cmd_t {
    TOV_DOS_TYPEENABLE_SET = tov_cmd(TOV_GROUP_DOS, 1),         // check
    TOV_DOS_MAXPINGLEN_SET = tov_cmd(TOV_GROUP_DOS, 2),         // value
    TOV_DOS_MINIPV6FRAGLEN_SET = tov_cmd(TOV_GROUP_DOS, 3),     // value
    TOV_DOS_SMURFNETMASKLEN_SET = tov_cmd(TOV_GROUP_DOS, 4),    // value
    TOV_DOS_MINTCPHDRLEN_SET = tov_cmd(TOV_GROUP_DOS, 5),       // value
    TOV_DOS_PORTENABLE_SET = tov_cmd(TOV_GROUP_DOS, 6),         // port
    TOV_DOS_TCPSYNACTION_SET = tov_cmd(TOV_GROUP_DOS, 7),       // value: a kel_dos_tcpSynAction_t
    TOV_DOS_TCPSYNTHRESHOLD_SET = tov_cmd(TOV_GROUP_DOS, 8),    // value: segments a second, 16 bits
    TOV_DOS_TCPSYNRECOVERYTIME_SET = tov_cmd(TOV_GROUP_DOS, 9), // value: seconds, 16 bits
    TOV_DOS_TCPSYNPORTSTATUS_GET = tov_cmd(TOV_GROUP_DOS, 65),  // status
};

enum kel_dos_type_t : u32 {
    KEL_DOS_SYN_FIN,
    KEL_DOS_SYN_RST,
    KEL_DOS_XMA,
    KEL_DOS_NULL_SCAN,
    KEL_DOS_SPORT_LESS1024,
    KEL_DOS_TCP_FRAG_OFF_MIN,
    KEL_DOS_ICMP_FRAG_PKTS,
    KEL_DOS_POD,
    KEL_DOS_TCP_BLAT,
    KEL_DOS_UDP_BLAT,
    KEL_DOS_LAND,
    KEL_DOS_DA_EQ_SA,
    KEL_DOS_NONE, // accepted, though the chip has no such check
    KEL_DOS_SMURF,
    KEL_DOS_TCP_HDR_MIN,
    KEL_DOS_IPV4_PING_MAX,
    KEL_DOS_IPV6_PING_MAX,
    KEL_DOS_IPV6_MIN_FRAG,
    KEL_DOS_CHECKS_END,
    // These two are for a port.
    KEL_DOS_PORT_ALL,
    KEL_DOS_PORT_GRATUITOUS_ARP,
};

inline constexpr u32 KEL_DOS_IPV6_FRAG_LEN_MAX = 65535;
inline constexpr u32 KEL_DOS_SMURF_NETMASK_LEN_MAX = 32;
inline constexpr u32 KEL_DOS_TCP_HDR_LEN_MAX = 31;

enum kel_dos_tcpSynAction_t : u32 {
    KEL_DOS_TCPSYN_OFF,
    KEL_DOS_TCPSYN_LOG,
    KEL_DOS_TCPSYN_BLOCK,
};

enum kel_dos_tcpSynStatus_t : u32 {
    KEL_DOS_TCPSYN_NORMAL,
    KEL_DOS_TCPSYN_ATTACKED,
    KEL_DOS_TCPSYN_BLOCKED,
    KEL_DOS_TCPSYN_STATUS_END,
};

struct kel_dos_tcpSynPortStatus_t {
    u32 detectTime; // by the wall clock, of the last segment at or above the threshold
    u32 status;
    u32 action; // the one in force at that time
};

union tov_dos_ioctl_t {
    u32 value;
    struct {
        u32 type;
        u32 enable;
    } check;
    struct {
        u32 lport;
        u32 enable;
        u32 type;
    } port;
    kel_dos_tcpSynPortStatus_t status[SYS_MAX_LOGIC_PORTS];
};
static_assert(sizeof(tov_dos_ioctl_t) == 864);
