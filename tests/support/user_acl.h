// User ACLs, as a management program makes and binds them.
#pragma once

#include <string>

#include <tov/acl.h>

#include "tests/support/acl.h"
#include "tests/support/switch.h"

// Fills a name field; a name as long as the field leaves it without a terminator.
template <size_t Size> void put_name(char (&field)[Size], const std::string &name)
{
    std::memset(field, 0, Size);
    name.copy(field, Size);
}

tov_acl_ioctl_t acl_argument(const std::string &name, u32 type = KEL_ACL_USR_MAC, const kel_acl_ace_t &ace = {});

// An ACE that matches the frames of one host, and such a frame. Hosts of different types share no frame.
kel_acl_ace_t host_ace(u32 type, u8 host, u32 action = KEL_ACL_USR_PERMIT, u32 seq = KEL_ACL_USR_SEQ_NEXT);
sim_acl_frame_t host_frame(u32 type, u8 host, u32 lport);

// These must succeed.
void make_acl(const std::string &name, u32 type, const std::vector<kel_acl_ace_t> &aces);
// The ACL permits hosts 1 to `hosts`, each under its own number as the sequence.
void make_host_acl(const std::string &name, u32 type, u8 hosts);

sys_err_t bind_acl(const std::string &name, u32 type, const sys_logic_portmask_t &lports);
sys_err_t unbind_acl(u32 type, const sys_logic_portmask_t &lports);
