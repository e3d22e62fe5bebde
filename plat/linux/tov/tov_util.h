// Files by path, for the board's reset records and for sibling modules. Every call may sleep.
#pragma once

#include <tov/error.h>

#include "os/file.h"

extern "C" {
// Takes the platform's flags (OS_O_RDONLY ...). Null on any failure.
file *tov_util_file_open(const char *path, int flags, int mode);
void tov_util_file_close(file *handle);

// The number of bytes moved, or a negative number. The file's own position is neither used nor moved.
i32 tov_util_file_read(file *handle, i64 position, void *buffer, u32 count);
i32 tov_util_file_write(file *handle, i64 position, const void *buffer, u32 count);
// The low 32 bits of the size; 0 when it is not known.
u32 tov_util_file_size(file *handle);

// A copy that fails half way leaves the destination truncated or partly written.
sys_err_t tov_util_file_copy(const char *sourcePath, const char *destinationPath);
}

// A file that is open for a scope; null when it could not be opened.
class [[nodiscard]] tov_open_file {
public:
    tov_open_file(const char *path, int flags, int mode = 0) : handle_(tov_util_file_open(path, flags, mode)) {}
    tov_open_file(const tov_open_file &) = delete;
    ~tov_open_file() { tov_util_file_close(handle_); }

    operator file *() const { return handle_; }

private:
    file *handle_;
};
