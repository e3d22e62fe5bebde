// Chip SDK: the checks of received frames for the patterns of known attacks.
#pragma once

#include "siblings/qon/error.h"

enum qon_sec_attackType_t : u32 {
    QON_SEC_DA_EQ_SA,
    QON_SEC_LAND,
    QON_SEC_UDP_BLAT,
    QON_SEC_TCP_BLAT,
    QON_SEC_POD,
    QON_SEC_IPV6_MIN_FRAG,
    QON_SEC_ICMP_FRAG_PKTS,
    QON_SEC_IPV4_PING_MAX,
    QON_SEC_IPV6_PING_MAX,
    QON_SEC_SMURF,
    QON_SEC_TCP_HDR_MIN,
    QON_SEC_SPORT_LESS1024,
    QON_SEC_NULL_SCAN,
    QON_SEC_XMA,
    QON_SEC_SYN_FIN,
    QON_SEC_SYN_RST,
    QON_SEC_TCP_FRAG_OFF_MIN,
    QON_SEC_ARP_INVALID,
    QON_SEC_GRATUITOUS_ARP,
    QON_SEC_IPV4_INVALID_LEN,
    QON_SEC_IPV4_INVALID_HDR,
    QON_SEC_ATTACK_END,
};

enum qon_sec_action_t : u32 {
    QON_SEC_ACTION_FORWARD,
    QON_SEC_ACTION_DROP,
};

extern "C" {
qon_err_t qon_sec_attackPreventAction_set(u32 unit, u32 type, u32 action);
qon_err_t qon_sec_attackPreventAction_get(u32 unit, u32 type, u32 *action);
// Whether a port's frames are checked at all.
qon_err_t qon_sec_portAttackPreventEnable_set(u32 unit, u32 port, u32 enable);
// vardo and selko only: one check on one port.
qon_err_t qon_sec_portAttackPrevent_set(u32 unit, u32 port, u32 type, u32 enable);

qon_err_t qon_sec_maxPingLen_set(u32 unit, u32 length);
qon_err_t qon_sec_maxPingLen_get(u32 unit, u32 *length);
qon_err_t qon_sec_minIPv6FragLen_set(u32 unit, u32 length);
qon_err_t qon_sec_minIPv6FragLen_get(u32 unit, u32 *length);
qon_err_t qon_sec_smurfNetmaskLen_set(u32 unit, u32 length);
qon_err_t qon_sec_smurfNetmaskLen_get(u32 unit, u32 *length);
qon_err_t qon_sec_minTCPHdrLen_set(u32 unit, u32 length);
qon_err_t qon_sec_minTCPHdrLen_get(u32 unit, u32 *length);
}
