// The table of resolved host names. Entries leave it when their time is up, and user space is told so.
#pragma once

#include <tov/error.h>

struct seq_file;

enum kel_dns_type_t : u32 {
    KEL_DNS_TYPE_IPV4,
    KEL_DNS_TYPE_IPV6,
};

sys_err_t kel_dns_init();
// Only writes a debug line.
sys_err_t kel_dns_enable_set(u32 enable);

// `address` holds 4 or 16 bytes, in network order. With 0 seconds to live, the entry stays.
sys_err_t kel_dns_host_add(const char *hostname, kel_dns_type_t type, const u8 *address, u32 seconds);
sys_err_t kel_dns_clear_set();

int kel_dns_dump(seq_file *file);
