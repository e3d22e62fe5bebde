// The names that the engine's traces and views use.
#include "plat/kel/acl/kel_acl_private.h"

// These are plain tables of display strings, and a string's place in its table is all that ties it
// to a number, so a string inserted in the middle shifts the names after it.
const char *const g_phase_text[] = {
    "Disable", "VLAN ACL", "Ingrss ACL", "Egress ACL", "Ingress ACL", "Egress ACL", "End",
};

// "None" holds place 0, so "Double" is at 1 and "Quadruple" at 2.
const char *const g_aggregateType_text[] = {"None", "Double", "Quadruple", "End"};

// The macro keeps only the text of each line in the included list, so the names follow that list's
// order without a second copy here.
const char *const g_tmpl_fields_text[] = {
#define QON_PIE_FIELD(name, text) text,
#include "siblings/qon/pie_field.def"
};

// clang-format off
const char *const g_entry_fields_text[] = {
    "spn", "dpn", "spm", "dpm", "care-cpu", "frame-type", "dmac", "dmac-hit",
    "smac", "dip", "sip", "vid", "fvid", "ethertype", "l4-sport", "l4-dport",
    "l4-sport-range", "l4-dport-range", "ip-proto", "dscp", "precedence", "tos", "tcp-flag", "icmp-type",
    "icmp-code", "igmp-type", "8021p", "mgmt-vid", "switch-mac", "vlan-range", "vlan-group", "l2",
    "ipv4", "ipv6", "ip-pkt", "ctag-status", "stag-status", "phase", "dpri", "frag",
    "ip6-frag", "ip6-routing", "ip6-traffic-class", "stp-drop", "attack-hit", "END",
};

// Two of the strings contain a comma themselves, so places must be counted by the quotes: "Drop"
// is at 1, not 2.
const char *const g_action_fields_text[] = {
    "Permit, equals not action", "Drop", "Trap", "Copy2Cpu", "Copy", "Flood-in-VLAN", "Redirect", "Route",
    "Mirror", "Rate-limit", "Dscp-remark", "outer-remark", "inner-remark", "priority", "priority-CPU", "cvid",
    "svid", "ctag", "c-untag", "stag", "s-untag", "port-shutdown", "skip-vlan-igr-filter", "bypass-stp",
    "bypass-rate-control", "bypass-igr-drop", "log-counter", "force permit, en forward action", "ACTIONEND",
};
// clang-format on

const char *const g_rangeChk_text[] = {
    "Inner vid", "Outer vid", "tcp/udp src port", "tcp/udp dst port", "tcp/udp src or dst port", "pkt length",
    "l3 length", "END",
};

// "Invalid" fills place 0, which puts "SLB" at 1 and "TRTCM" at 4.
const char *const g_meterType_text[] = {"Invalid", "SLB", "DLB", "SRTCM", "TRTCM", "END"};

// Unlike the meter types, this table has no name for an invalid value: "Byte" is at 0.
const char *const g_meterMode_text[] = {"Byte", "Packet", "END"};
