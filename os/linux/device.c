#include <linux/delay.h>
#include <linux/fs.h>
#include <linux/mm.h>
#include <linux/module.h>
#include <linux/rwsem.h>
#include <linux/vmalloc.h>

#include "os/device.h"
#include "os/linux/device.h"

static_assert(PAGE_SIZE == OS_PAGE_SIZE);

// By major number. A row is set before its device can be opened, and stays.
static const struct os_device *devices[CHRDEV_MAJOR_MAX];
// Whether the kernel still routes new opens to a device. Opens that found it before may still be on their way in.
static bool registered[CHRDEV_MAJOR_MAX];

// Taken shared by each open and command, and exclusively to change `admitted` and `shut`. Each module that links this
// file has its own. Not taken by mmap, which the kernel calls with the process's mmap_lock held, while a command may
// fault under the gate; a mapping needs an open file anyway.
static DECLARE_RWSEM(device_gate);
static bool admitted;
// Set by os_devices_refuse. From then on a gated device stays registered, refusing, until os_devices_unregister_shut:
// see refused_open_delay_ms.
static bool shut;

// How long an open that the gate refuses sleeps before it answers. Programs that wait for the switch retry at once,
// and each refused open leaves the kernel a file to free after an RCU grace period: on one processor a few of them
// free files faster than RCU gets to them, and hold up each wait for RCU in a start and in its undo. So the devices
// stay registered, and refused opens slow, until the undo is over. An open of an unregistered device answers at once:
// the kernel keeps handing the device to new opens for as long as earlier ones overlap. Tests lengthen the sleep to
// hold opens in the module's code. A refused start waits for the opens asleep here, so the sleep is short and a
// signal ends it. It lasts at least until the next clock tick, 0 included: refused opens that answered at once would
// keep RCU from freeing their files for as long as the programs retried, and the undo with it.
static unsigned int refused_open_delay_ms = 10;
enum { REFUSED_OPEN_DELAY_MAX_MS = 1000 };

// Read as C reads a number: 0x starts hex, a leading 0 octal. Anything but such a number, or one above the bound,
// refuses the load with -EINVAL (-ERANGE past 32 bits), before the module's start runs.
static int refused_open_delay_set(const char *value, const struct kernel_param *param)
{
    return param_set_uint_minmax(value, param, 0, REFUSED_OPEN_DELAY_MAX_MS);
}

static const struct kernel_param_ops refused_open_delay_operations = {
    .set = refused_open_delay_set,
    .get = param_get_uint,
};
module_param_cb(refused_open_delay_ms, &refused_open_delay_operations, &refused_open_delay_ms, 0);

static const struct os_device *device_of(const struct file *file)
{
    return devices[imajor(file_inode(file))];
}

static int device_open(struct inode *inode, struct file *file)
{
    bool refused = true;
    int err = -EAGAIN;

    down_read(&device_gate);
    if (admitted || !device_of(file)->gated) {
        refused = false;
        err = device_of(file)->open ? device_of(file)->open() : 0;
    }
    up_read(&device_gate);

    // Interrupted or not, the open is refused. The sleep is rounded up to whole ticks and then lasts until the next
    // tick, so 0 waits for the next tick.
    if (refused && READ_ONCE(registered[imajor(inode)]))
        msleep_interruptible(refused_open_delay_ms);
    return err;
}

static int device_release(struct inode *inode, struct file *file)
{
    return device_of(file)->release ? device_of(file)->release() : 0;
}

static long device_ioctl(struct file *file, unsigned int command, unsigned long argument)
{
    long result = -EAGAIN;

    down_read(&device_gate);
    if (admitted || !device_of(file)->gated)
        result = device_of(file)->ioctl ? device_of(file)->ioctl(command, argument) : -ENOTTY;
    up_read(&device_gate);
    return result;
}

static int device_mmap(struct file *file, struct vm_area_struct *vma)
{
    struct os_mapping mapping = {.length = vma->vm_end - vma->vm_start, .page_offset = vma->vm_pgoff, .target = vma};

    return device_of(file)->mmap ? device_of(file)->mmap(&mapping) : -ENODEV;
}

static const struct file_operations device_operations = {
    .owner = THIS_MODULE,
    .open = device_open,
    .release = device_release,
    .unlocked_ioctl = device_ioctl,
    .mmap = device_mmap,
};

int os_device_register(const struct os_device *device)
{
    int err;

    if (device->major == 0 || device->major >= ARRAY_SIZE(devices))
        return -EINVAL;

    devices[device->major] = device;
    err = register_chrdev(device->major, device->name, &device_operations);
    WRITE_ONCE(registered[device->major], err == 0);
    return err;
}

static void device_unregister(unsigned int major)
{
    unregister_chrdev(major, devices[major]->name);
    WRITE_ONCE(registered[major], false);
}

void os_device_unregister(const struct os_device *device)
{
    if (!device->gated || !shut)
        device_unregister(device->major);
}

void os_devices_unregister_shut(void)
{
    for (unsigned int major = 0; major < ARRAY_SIZE(devices); major++)
        if (registered[major] && devices[major]->gated)
            device_unregister(major);
}

void os_devices_admit(void)
{
    down_write(&device_gate);
    admitted = true;
    up_write(&device_gate);
}

void os_devices_refuse(void)
{
    down_write(&device_gate);
    admitted = false;
    shut = true;
    up_write(&device_gate);
}

// Such an area is aligned so that the kernel's view and a process's fall on the same cache lines.
void *os_area_alloc(size_t size)
{
    return vmalloc_user(size);
}

void os_area_free(void *area)
{
    vfree(area);
}

int os_area_map(struct os_mapping *mapping, void *area, bool writable)
{
    struct vm_area_struct *vma = mapping->target;

    if (!writable) {
        if (vma->vm_flags & VM_WRITE)
            return -EPERM;
        vma->vm_flags &= ~VM_MAYWRITE;
    }
    return remap_vmalloc_range(vma, area, 0);
}
