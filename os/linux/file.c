/*
 * Gives portable code files by path, with the caller keeping the position: each transfer gets it
 * by value, and the kernel advances only that copy. An opened file belongs to the caller until
 * os_file_close.
 */
#include <linux/fs.h>
#include <linux/stat.h>

#include "os/file.h"

const int OS_O_RDONLY = O_RDONLY;
const int OS_O_WRONLY = O_WRONLY;
const int OS_O_RDWR = O_RDWR;
const int OS_O_CREAT = O_CREAT;
const int OS_O_TRUNC = O_TRUNC;
const int OS_O_APPEND = O_APPEND;
const int OS_O_SYNC = O_SYNC;

struct file *os_file_open(const char *path, int flags, unsigned short mode)
{
    struct file *file = filp_open(path, flags, mode);

    // The reason for a failed open is lost: callers see only null.
    return IS_ERR(file) ? NULL : file;
}

void os_file_close(struct file *file)
{
    filp_close(file, NULL);
}

// The kernel warns of a transfer that the file was not opened for.
int os_file_read(struct file *file, int64_t position, void *buffer, size_t count)
{
    return file->f_mode & FMODE_READ ? kernel_read(file, buffer, count, &position) : -EBADF;
}

int os_file_write(struct file *file, int64_t position, const void *buffer, size_t count)
{
    return file->f_mode & FMODE_WRITE ? kernel_write(file, buffer, count, &position) : -EBADF;
}

int64_t os_file_size(struct file *file)
{
    struct kstat status;
    int err = vfs_getattr(&file->f_path, &status, STATX_SIZE, AT_STATX_SYNC_AS_STAT);

    // Negative on failure, so the sign tells an error from a size.
    return err ? err : status.size;
}
