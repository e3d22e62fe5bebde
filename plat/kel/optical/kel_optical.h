// The data of the SFP modules.
#pragma once

#include <tov/error.h>
#include <tov/optical.h>

struct seq_file;

// `data` holds KEL_OPTICAL_WORDS words. With an empty cage it stays as it is, and the call succeeds. May sleep.
sys_err_t kel_optical_data_get(u32 lport, u32 item, u32 *data);

int kel_optical_proc_dump(seq_file *file);
