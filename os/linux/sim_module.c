// The simulator's module frame and its control device.
#include <linux/capability.h>
#include <linux/module.h>
#include <linux/slab.h>
#include <linux/uaccess.h>

#include "os/device.h"
#include "os/module.h"
#include "os/sim_device.h"

// The control device calls exports through this type; a function with fewer parameters leaves the
// remaining words unread.
typedef u64 (*any_function_t)(u32, u32, u32, u32, u32, u32, u32, u32, u32, u32);

static char *chip = "X2A";
module_param(chip, charp, 0);
MODULE_PARM_DESC(chip, "X1A, X1B, X2A, X2B, X3A or X3B");

static unsigned int board;
module_param(board, uint, 0);
MODULE_PARM_DESC(board, "0: the reference board; 1: chip ports that differ from the logical ones");

static struct module *driver;
static DEFINE_MUTEX(driver_mutex);

static int driver_track(struct notifier_block *block, unsigned long state, void *data)
{
    struct module *module = data;

    if (strcmp(module->name, "tov") == 0) {
        mutex_lock(&driver_mutex);
        // A module is live only after its start has succeeded. In the other states the pointer is
        // null, so it does not outlast the module.
        driver = state == MODULE_STATE_LIVE ? module : NULL;
        mutex_unlock(&driver_mutex);
    }
    return NOTIFY_DONE;
}

static struct notifier_block driver_notifier = {.notifier_call = driver_track};

// Null unless the driver is loaded; it then stays until module_put.
static struct module *driver_get(void)
{
    struct module *module;

    mutex_lock(&driver_mutex);
    // try_module_get succeeds on null and fails on a module that is being unloaded; either way the
    // result is null. The mutex holds up driver_track, so the module cannot be freed between the
    // read and the reference.
    module = try_module_get(driver) ? driver : NULL;
    mutex_unlock(&driver_mutex);
    return module;
}

static any_function_t export_find(const struct module *module, const char *name)
{
    // A null module has no exports, so control_ioctl can pass the result of driver_get unchecked.
    for (unsigned int i = 0; module && i < module->num_syms; i++)
        if (strcmp(module->syms[i].name, name) == 0)
            return (any_function_t)module->syms[i].value;
    return NULL;
}

// A size of 0 passes the word as a value; any other size makes it the address of a user buffer, of
// which the function gets a kernel copy. With words 5 and p and sizes 0 and 16, it gets 5 and a
// copy of the 16 bytes at p. After the call each copy goes back, changed or not, so the buffers
// must be writable.
static int call_run(any_function_t function, struct sim_device_call *call)
{
    void *copies[SIM_DEVICE_WORDS] = {};
    u32 w[SIM_DEVICE_WORDS];
    u64 result;
    int err = 0;

    for (int i = 0; i < SIM_DEVICE_WORDS && !err; i++) {
        w[i] = call->words[i];
        if (call->sizes[i] > SIM_DEVICE_BUFFER_MAX) {
            err = -EINVAL;
        } else if (call->sizes[i]) {
            copies[i] = vmemdup_user((void __user *)call->words[i], call->sizes[i]);
            err = PTR_ERR_OR_ZERO(copies[i]);
            w[i] = (u32)copies[i];
        }
    }

    if (!err) {
        result = function(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9]);
        memcpy(call->result, &result, sizeof(result));
    }

    for (int i = 0; i < SIM_DEVICE_WORDS; i++) {
        // Null for a plain word or one not reached, an error pointer for a buffer that could not
        // be copied in.
        if (IS_ERR_OR_NULL(copies[i]))
            continue;
        // Once a copy back fails, the remaining ones are only freed; the function has run all the
        // same.
        if (!err && copy_to_user((void __user *)call->words[i], copies[i], call->sizes[i]))
            err = -EFAULT;
        kvfree(copies[i]);
    }
    return err;
}

static long control_ioctl(uint32_t command, unsigned long argument)
{
    struct sim_device_call call;
    struct module *held = NULL;
    any_function_t function;
    int err;

    // The caller chooses the arguments of kernel functions: as much power as loading a module.
    if (!capable(CAP_SYS_MODULE))
        return -EPERM;
    if (command != SIM_DEVICE_CALL)
        return -ENOTTY;
    if (copy_from_user(&call, (void __user *)argument, sizeof(call)))
        return -EFAULT;
    call.function[sizeof(call.function) - 1] = '\0';

    // The simulator's exports come first, so they win over a driver export of the same name.
    function = export_find(THIS_MODULE, call.function);
    if (!function) {
        held = driver_get();
        function = export_find(held, call.function);
    }
    err = function ? call_run(function, &call) : -ENOENT;
    // The reference lasts until the call is over, so the driver's code cannot be unloaded under
    // it.
    module_put(held);

    // An earlier error is returned as it is, and the caller's struct is then left unwritten.
    return err ?: copy_to_user((void __user *)argument, &call, sizeof(call)) ? -EFAULT : 0;
}

static const struct os_device control_device = {.name = "tov_sim", .major = SIM_DEVICE_MAJOR, .ioctl = control_ioctl};

static int __init sim_module_init(void)
{
    int err = tov_sim_init(chip, board);

    if (err)
        return err;

    // Comes after tov_sim_init because a call can arrive as soon as the device is registered.
    err = os_device_register(&control_device);
    if (err) {
        tov_sim_exit();
        return err;
    }

    register_module_notifier(&driver_notifier);
    return 0;
}

static void __exit sim_module_exit(void)
{
    unregister_module_notifier(&driver_notifier);
    os_device_unregister(&control_device);
    tov_sim_exit();
}

module_init(sim_module_init);
module_exit(sim_module_exit);

MODULE_DESCRIPTION("A simulated switch chip and board, and the modules that tov expects");
MODULE_LICENSE("GPL");
