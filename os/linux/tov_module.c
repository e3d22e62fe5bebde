#include <linux/module.h>

#include "os/module.h"

// Accepted for the firmware's load scripts; the device's major number is fixed.
static unsigned int ioctl_major;
module_param(ioctl_major, uint, 0);

static int __init tov_module_init(void)
{
    return tov_core_init();
}

static void __exit tov_module_exit(void)
{
    tov_core_exit();
}

module_init(tov_module_init);
module_exit(tov_module_exit);

MODULE_DESCRIPTION("Switch TOV Core Module");
MODULE_LICENSE("GPL");
