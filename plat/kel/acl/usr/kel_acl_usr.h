// User ACLs, and the entries of the advanced QoS policies.
#pragma once

#include <tov/error.h>

struct seq_file;

// The first section of /proc/qos.
sys_err_t kel_acl_qosAdvProc_dump(seq_file *file);
