// A file system in memory.
#include "os/file.h"

#include <fcntl.h>

#include <map>
#include <mutex>

#include "os/host/private.h"

using namespace os_host;

// Keeps files as strings in a map from path to content, which the os_file calls and the os_host
// functions share. Handles on the same path see each other's writes at once. One mutex guards the
// map, the size limit, the failure switch and the count of open files; lock_disk takes it after
// announcing a possible sleep.
const int OS_O_RDONLY = O_RDONLY, OS_O_WRONLY = O_WRONLY, OS_O_RDWR = O_RDWR;
const int OS_O_CREAT = O_CREAT, OS_O_TRUNC = O_TRUNC, OS_O_APPEND = O_APPEND, OS_O_SYNC = O_SYNC;

struct file {
    // Stays valid while other files are created, since a map does not move its elements and
    // nothing here erases one.
    std::string &content;
    int flags;
};

namespace {

std::mutex disk_mutex;
std::map<std::string, std::string> disk;
size_t disk_size = SIZE_MAX;
size_t open_files;
bool size_queries_fail;

std::unique_lock<std::mutex> lock_disk()
{
    might_sleep("file access");
    return std::unique_lock(disk_mutex);
}

size_t free_space()
{
    size_t used = 0;

    for (const auto &[path, content] : disk)
        used += content.size();
    // The limit can be set below what is already stored; without the min the subtraction would
    // then wrap around.
    return disk_size - std::min(used, disk_size);
}

} // namespace

file *os_file_open(const char *path, int flags, unsigned short)
{
    auto lock = lock_disk();
    std::string name = path, folder = name.substr(0, name.rfind('/'));

    // A new file must lie directly in one of the two folders: "/tmp/a/b" has the folder "/tmp/a"
    // and is refused.
    if (!disk.contains(name) && !((flags & O_CREAT) && (folder == "/tmp" || folder == "/mntlog")))
        return nullptr;
    if (flags & O_TRUNC)
        disk[name].clear();
    open_files++;
    return new file{disk[name], flags};
}

void os_file_close(file *file)
{
    auto lock = lock_disk();

    open_files--;
    delete file;
}

int os_file_read(file *file, int64_t position, void *buffer, size_t count)
{
    auto lock = lock_disk();

    if ((file->flags & O_ACCMODE) == O_WRONLY || position < 0)
        return -OS_EINVAL;
    if (uint64_t(position) >= file->content.size())
        return 0;
    return int(file->content.copy(static_cast<char *>(buffer), count, position));
}

int os_file_write(file *file, int64_t position, const void *buffer, size_t count)
{
    auto lock = lock_disk();
    std::string &content = file->content;

    if ((file->flags & O_ACCMODE) == O_RDONLY || position < 0)
        return -OS_EINVAL;

    size_t start = file->flags & O_APPEND ? content.size() : size_t(position);
    // Overwriting costs no space. With 10 bytes stored and 5 free, 20 bytes written at 8 end at
    // 15, so 7 are moved. The inner min keeps the sum from overflowing when the disk is
    // practically unlimited.
    size_t end = std::min(start + count, content.size() + std::min(free_space(), start + count));
    if (end <= start)
        return count ? -OS_ENOSPC : 0;

    // The max preserves what lies beyond an overwrite; a start past the old end leaves a gap of
    // zero bytes.
    content.resize(std::max(content.size(), end));
    content.replace(start, end - start, static_cast<const char *>(buffer), end - start);
    return int(end - start);
}

int64_t os_file_size(file *file)
{
    auto lock = lock_disk();
    return size_queries_fail ? -OS_EIO : int64_t(file->content.size());
}

std::optional<std::string> os_host::file_read(const std::string &path)
{
    auto lock = lock_disk();
    // Looks first, because indexing the map would create the missing file.
    return disk.contains(path) ? std::optional(disk[path]) : std::nullopt;
}

void os_host::file_write(const std::string &path, std::string content)
{
    auto lock = lock_disk();
    disk[path] = std::move(content);
}

void os_host::set_disk_size(size_t bytes)
{
    auto lock = lock_disk();
    disk_size = bytes;
}

void os_host::fail_file_size_queries(bool fail)
{
    auto lock = lock_disk();
    size_queries_fail = fail;
}

size_t os_host::open_file_count()
{
    auto lock = lock_disk();
    return open_files;
}
