// Copies between user space and the kernel. They may sleep. Both return 0 or -OS_EFAULT.
#pragma once

#include "os/base.h"

OS_BEGIN_DECLS

int os_copy_from_user(void *to, unsigned long from, size_t size);
int os_copy_to_user(unsigned long to, const void *from, size_t size);

OS_END_DECLS
