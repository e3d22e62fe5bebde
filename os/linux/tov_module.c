#include <linux/delay.h>
#include <linux/jiffies.h>
#include <linux/module.h>

#include "os/linux/device.h"
#include "os/module.h"

// Accepted for the firmware's load scripts; the device's major number is fixed.
static unsigned int ioctl_major;
module_param(ioctl_major, uint, 0);

enum {
    LOADER_REFERENCES = 1, // the loader holds the module until the start returns
    OPENS_WARN_MS = 10000,
};

// The kernel frees a module whose start it refuses once RCU readers are done, without looking at the references that
// an open holds from the device's lookup until after its open function has returned. So an open that the gate
// refused may still be in our code, asleep in it or waiting for the processor, when the devices have gone; it must
// have left first, however long that takes. A refused open sleeps for a second at most, so a long wait means that an
// opener is kept off the processor: that is said once.
static void __init refused_opens_wait(void)
{
    unsigned long warn_at = jiffies + msecs_to_jiffies(OPENS_WARN_MS);
    bool warned = false;

    while (module_refcount(THIS_MODULE) > LOADER_REFERENCES) {
        if (!warned && time_after(jiffies, warn_at)) {
            pr_warn("tov: a refused start still waits for opens to leave the module\n");
            warned = true;
        }
        msleep(1);
    }
}

static int __init tov_module_init(void)
{
    int err = tov_core_init();

    if (err < 0) {
        os_devices_unregister_shut();
        refused_opens_wait();
    }
    return err;
}

static void __exit tov_module_exit(void)
{
    tov_core_exit();
    os_devices_unregister_shut();
}

module_init(tov_module_init);
module_exit(tov_module_exit);

MODULE_DESCRIPTION("Switch TOV Core Module");
MODULE_LICENSE("GPL");
