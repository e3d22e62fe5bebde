/*
 * Makes, fills and binds ACLs through driver commands, and supplies frames to try on them.
 * host_ace takes its addresses from host_frame, so an entry and a frame of the same type and host
 * agree by construction. Creating must succeed, while binding and unbinding return their result
 * for the test to judge.
 */
#include "tests/support/user_acl.h"

tov_acl_ioctl_t acl_argument(const std::string &name, u32 type, const kel_acl_ace_t &ace)
{
    tov_acl_ioctl_t argument{.type = type, .ace = ace};

    put_name(argument.name, name);
    return argument;
}

sim_acl_frame_t host_frame(u32 type, u8 host, u32 lport)
{
    sim_acl_frame_t frame{
        .port = chip_port(lport), .dmac = {{2, 0, 0, 0, 0, 1}}, .smac = {{2, 0, 0, 0, u8(type), host}}};

    // Any type but the two IP ones gets an ethertype that is neither IPv4 nor IPv6.
    frame.ethertype = type == KEL_ACL_USR_IPV4 ? 0x0800 : type == KEL_ACL_USR_IPV6 ? 0x86DD : 0x9000;
    // Host 5 gives 0x0A000005.
    frame.sip = type == KEL_ACL_USR_IPV4 ? 0x0A000000 + host : 0;
    frame.sip6 = type == KEL_ACL_USR_IPV6 ? sys_ipv6_t{{0x20, host}} : sys_ipv6_t{};
    return frame;
}

kel_acl_ace_t host_ace(u32 type, u8 host, u32 action, u32 seq)
{
    // The port does not matter here, as only the addresses are used.
    sim_acl_frame_t frame = host_frame(type, host, 0);
    kel_acl_ace_t ace{seq, action};

    if (type == KEL_ACL_USR_MAC)
        ace.field.mac = {.smac = frame.smac, .smacMask = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}, .smacCare = 1};
    else if (type == KEL_ACL_USR_IPV4)
        ace.field.ip = {.isIpv4 = 1, .sip = frame.sip, .sipMask = ~0u, .sipCare = 1};
    else
        ace.field.ip = {.sip6 = frame.sip6, .sip6PrefixLen = 128, .sipCare = 1};
    return ace;
}

void make_acl(const std::string &name, u32 type, const std::vector<kel_acl_ace_t> &aces)
{
    ask(TOV_ACL_ENTRY_CREATE, acl_argument(name, type));
    for (const kel_acl_ace_t &ace : aces)
        ask(TOV_ACL_ACE_ENTRY_CREATE, acl_argument(name, type, ace));
}

void make_host_acl(const std::string &name, u32 type, u8 hosts)
{
    std::vector<kel_acl_ace_t> aces;

    // Wider than `hosts` on purpose: a u8 could never exceed 255 and the loop would not end.
    for (u32 host = 1; host <= hosts; host++)
        aces.push_back(host_ace(type, host, KEL_ACL_USR_PERMIT, host));
    make_acl(name, type, aces);
}

sys_err_t bind_acl(const std::string &name, u32 type, const sys_logic_portmask_t &lports)
{
    tov_acl_ioctl_t argument{.binding = {.aclType = type}, .ports = lports};

    // The remainder keeps the index below KEL_ACL_USR_END, so a test can try a type out of range:
    // KEL_ACL_USR_END itself fills slot 0, while aclType still carries it unchanged.
    put_name(argument.binding.aclName[type % KEL_ACL_USR_END], name);
    return command(TOV_ACL_ENTRY_BIND, argument);
}

sys_err_t unbind_acl(u32 type, const sys_logic_portmask_t &lports)
{
    return command(TOV_ACL_ENTRY_UNBIND, tov_acl_ioctl_t{.type = type, .ports = lports});
}
