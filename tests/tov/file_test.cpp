/*
 * Checks the module's file helpers on simulated files: reads and writes at a given position, the
 * size query, and the copy of a whole file. The copy cases cover success, failures that leave the
 * destination as it was, and a disk that fills up during the write.
 */
#include "plat/linux/tov/tov_util.h"
#include "tests/support/switch.h"

namespace {

using os_host::file_read;
using os_host::file_write;

class File : public Switch {};

TEST_F(File, ReadsAndWritesNameTheirPosition)
{
    EXPECT_EQ(tov_util_file_open("/tmp/a", OS_O_RDONLY, 0), nullptr);
    EXPECT_EQ(tov_util_file_open(nullptr, OS_O_RDONLY, 0), nullptr);

    tov_open_file handle("/tmp/a", OS_O_RDWR | OS_O_CREAT);
    char text[8] = {};

    EXPECT_EQ(tov_util_file_write(handle, 0, "switch", 6), 6);
    // Turns "switch" into "swatch"; the read from position 1 then stops at the end after 5 of the
    // 7 bytes, and the zeroed buffer ends the string.
    EXPECT_EQ(tov_util_file_write(handle, 2, "a", 1), 1);
    EXPECT_EQ(tov_util_file_read(handle, 1, text, 7), 5);
    EXPECT_STREQ(text, "watch");

    EXPECT_EQ(tov_util_file_read(handle, 0, nullptr, 1), SYS_ERR_FAILED);
    EXPECT_EQ(tov_util_file_write(nullptr, 0, text, 1), SYS_ERR_FAILED);

    EXPECT_EQ(tov_util_file_size(handle), 6u);
    EXPECT_EQ(tov_util_file_size(nullptr), 0u);
    os_host::fail_file_size_queries(true);
    EXPECT_EQ(tov_util_file_size(handle), 0u);
}

TEST_F(File, CopyReplacesTheDestinationWhole)
{
    // The sizes shrink, so the tail of a longer earlier copy would show, and 0 must leave an empty
    // file.
    for (size_t size : {10000, 4097, 4096, 0}) {
        std::string content;
        // The pattern repeats after 251 bytes, so offset 4096 holds 80, not 0, and a misplaced
        // block shows.
        while (content.size() < size)
            content += char(content.size() % 251);
        file_write("/tmp/a", content);

        EXPECT_EQ(tov_util_file_copy("/tmp/a", "/mntlog/b"), SYS_ERR_OK);
        EXPECT_TRUE(file_read("/mntlog/b") == content) << size;
    }
}

TEST_F(File, CopyThatCannotStartSparesTheDestination)
{
    file_write("/tmp/a", "new");
    file_write("/tmp/b", "old");

    EXPECT_EQ(tov_util_file_copy(nullptr, "/tmp/b"), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(tov_util_file_copy("/tmp/b", "/tmp/b"), SYS_ERR_INPUT);
    EXPECT_EQ(tov_util_file_copy("/tmp/missing", "/tmp/b"), SYS_ERR_FAILED);
    EXPECT_THAT(kernel_log(), HasSubstr("Open file failed: 0x0 0x0\n"));
    EXPECT_EQ(tov_util_file_copy("/tmp/a", "/nowhere/b"), SYS_ERR_FAILED);
    fail("osapi_malloc_track");
    EXPECT_EQ(tov_util_file_copy("/tmp/a", "/tmp/b"), SYS_ERR_FAILED);
    os_host::fail_file_size_queries(true);
    EXPECT_EQ(tov_util_file_copy("/tmp/a", "/tmp/b"), SYS_ERR_FAILED);
    EXPECT_EQ(tov_util_file_size(tov_open_file("/tmp/a", OS_O_RDONLY)), 0u);

    EXPECT_EQ(file_read("/tmp/b"), "old");
}

TEST_F(File, IncompleteCopyIsAFailure)
{
    file_write("/tmp/a", std::string(5000, 'a'));

    // Room for the 5000 bytes of the source and 4999 of the copy, one short.
    os_host::set_disk_size(9999);
    EXPECT_EQ(tov_util_file_copy("/tmp/a", "/tmp/b"), SYS_ERR_FAILED);
    EXPECT_THAT(kernel_log(), HasSubstr("Write to file failed.\nCopy file /tmp/a failed.\n"));
}

} // namespace
