#include "plat/linux/tov/tov_util.h"

#include <algorithm>

#include "os/console.h"
#include "plat/common/sys_memory.h"

namespace {

constexpr u32 COPY_CHUNK = 4096;

sys_err_t _tov_util_open_failed(const file *source)
{
    os_printk("Open file failed: 0x%x 0x%x\n", source ? os_pointer_hash(source) : 0, 0);
    return SYS_ERR_FAILED;
}

sys_err_t _tov_util_copy_failed(const char *sourcePath)
{
    os_printk("Copy file %s failed.\n", sourcePath);
    return SYS_ERR_FAILED;
}

bool _tov_util_content_copy(file *source, file *destination, i64 size, u8 *buffer)
{
    i64 offset = 0;

    while (offset < size) {
        i32 count = tov_util_file_read(source, offset, buffer, std::min<i64>(size - offset, COPY_CHUNK));
        if (count < 0)
            os_printk("Read from file failed.\n");
        if (count <= 0)
            break;

        if (tov_util_file_write(destination, offset, buffer, count) != count) {
            os_printk("Write to file failed.\n");
            break;
        }
        offset += count;
    }
    return offset == size;
}

} // namespace

file *tov_util_file_open(const char *path, int flags, int mode)
{
    SYS_PARAM_CHK_RET(path == nullptr, nullptr);
    return os_file_open(path, flags, mode);
}

void tov_util_file_close(file *handle)
{
    if (handle)
        os_file_close(handle);
}

i32 tov_util_file_read(file *handle, i64 position, void *buffer, u32 count)
{
    SYS_PARAM_CHK(!handle || !buffer, SYS_ERR_FAILED);
    return os_file_read(handle, position, buffer, count);
}

i32 tov_util_file_write(file *handle, i64 position, const void *buffer, u32 count)
{
    SYS_PARAM_CHK(!handle || !buffer, SYS_ERR_FAILED);
    return os_file_write(handle, position, buffer, count);
}

u32 tov_util_file_size(file *handle)
{
    return handle ? u32(std::max<i64>(os_file_size(handle), 0)) : 0;
}

sys_err_t tov_util_file_copy(const char *sourcePath, const char *destinationPath)
{
    SYS_PARAM_CHK(!sourcePath || !destinationPath, SYS_ERR_NULL_POINTER);
    SYS_PARAM_CHK(strcmp(sourcePath, destinationPath) == 0, SYS_ERR_INPUT);

    sys_buffer<u8> buffer(SYS_COMP_SYS, COPY_CHUNK);
    if (!buffer) {
        os_printk("Allocate memory failed.\n");
        return SYS_ERR_FAILED;
    }

    // Opening the destination empties it, so that waits until there is something to copy.
    tov_open_file source(sourcePath, OS_O_RDONLY);
    if (!source)
        return _tov_util_open_failed(source);
    // Not tov_util_file_size, to which a failed query looks like an empty file.
    const i64 size = os_file_size(source);
    if (size < 0)
        return _tov_util_copy_failed(sourcePath);
    tov_open_file destination(destinationPath, OS_O_RDWR | OS_O_CREAT | OS_O_TRUNC);
    if (!destination)
        return _tov_util_open_failed(source);

    if (!_tov_util_content_copy(source, destination, size, buffer.get()))
        return _tov_util_copy_failed(sourcePath);
    return SYS_ERR_OK;
}
