/*
 * Turns os_proc_entry records into /proc entries. The record itself is the entry's private data,
 * so it must stay in place until os_proc_remove. On a read, single_open hands it to entry_show,
 * which lets it print; a write passes the user's address on to it.
 */
#include <linux/proc_fs.h>
#include <linux/seq_file.h>

#include "os/proc.h"

static int entry_show(struct seq_file *file, void *unused)
{
    const struct os_proc_entry *entry = file->private;

    /* A text that outgrows the buffer is discarded and printed again into a larger one, so one
       read can call this more than once. */
    if (entry->show)
        entry->show(file);
    return 0;
}

static int entry_open(struct inode *inode, struct file *file)
{
    return single_open(file, entry_show, pde_data(inode));
}

static ssize_t entry_write(struct file *file, const char __user *text, size_t length, loff_t *position)
{
    const struct os_proc_entry *entry = pde_data(file_inode(file));

    return entry->write ? entry->write((unsigned long)text, length) : -EIO;
}

static const struct proc_ops entry_operations = {
    .proc_open = entry_open,
    .proc_read = seq_read,
    .proc_write = entry_write,
    .proc_lseek = seq_lseek,
    .proc_release = single_release,
};

int os_proc_create(const struct os_proc_entry *entry)
{
    struct proc_dir_entry *created;

    /* A record with neither function makes a directory, which has to be created before the entries
       in it and removed after them. */
    if (entry->show || entry->write)
        created = proc_create_data(entry->path, entry->mode, NULL, &entry_operations, (void *)entry);
    else
        created = proc_mkdir_mode(entry->path, entry->mode, NULL);
    return created ? 0 : -ENOMEM;
}

void os_proc_remove(const struct os_proc_entry *entry)
{
    remove_proc_entry(entry->path, NULL);
}

void os_seq_printf(struct seq_file *file, const char *format, ...)
{
    va_list args;

    va_start(args, format);
    seq_vprintf(file, format, args);
    va_end(args);
}
