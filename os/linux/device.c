#include <linux/fs.h>
#include <linux/mm.h>
#include <linux/module.h>
#include <linux/rwsem.h>
#include <linux/vmalloc.h>

#include "os/device.h"

static_assert(PAGE_SIZE == OS_PAGE_SIZE);

// By major number. A row is set before its device can be opened, and stays.
static const struct os_device *devices[CHRDEV_MAJOR_MAX];

// Taken shared by each open and command, and exclusively to change `admitted`. Each module that links this file has
// its own. Not taken by mmap, which the kernel calls with the process's mmap_lock held, while a command may fault
// under the gate; a mapping needs an open file anyway.
static DECLARE_RWSEM(device_gate);
static bool admitted;

static const struct os_device *device_of(const struct file *file)
{
    return devices[imajor(file_inode(file))];
}

static int device_open(struct inode *inode, struct file *file)
{
    int err = -EAGAIN;

    down_read(&device_gate);
    if (admitted || !device_of(file)->gated)
        err = device_of(file)->open ? device_of(file)->open() : 0;
    up_read(&device_gate);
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
    if (device->major == 0 || device->major >= ARRAY_SIZE(devices))
        return -EINVAL;

    devices[device->major] = device;
    return register_chrdev(device->major, device->name, &device_operations);
}

void os_device_unregister(const struct os_device *device)
{
    unregister_chrdev(device->major, device->name);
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
