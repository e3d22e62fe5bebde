/*
 * Copies to and from user space; the kernel returns the number of bytes left uncopied, so even a
 * partial copy becomes -EFAULT.
 */
#include <linux/uaccess.h>

#include "os/user.h"

int os_copy_from_user(void *to, unsigned long from, size_t size)
{
    return copy_from_user(to, (const void __user *)from, size) ? -EFAULT : 0;
}

int os_copy_to_user(unsigned long to, const void *from, size_t size)
{
    return copy_to_user((void __user *)to, from, size) ? -EFAULT : 0;
}
