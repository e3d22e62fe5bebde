/*
 * Maps the driver's memory devices from user space, to check which mappings of the log catalogue
 * are refused and that a mapping holds the module in place.
 */
#include <sys/mman.h>

#include <tov/syslog.h>

#include "tests/system/guest.h"

namespace {

using Area = Guest;

TEST_F(Area, TheLogCatalogueCanBeReadButNeverWritten)
{
    Mapping<sys_log_db_t> log("/dev/syslog", SYS_LOG_AREA_SIZE, PROT_READ);

    ASSERT_TRUE(log);
    EXPECT_EQ(log->catNum, 28u);
    EXPECT_EQ(log->logNum, 539u);
    EXPECT_STREQ(log->categories[SYS_LOG_CAT_PORT].name, "PORT");

    // A mapping opened for reading must not become writable later either.
    EXPECT_NE(mprotect(&*log, SYS_LOG_AREA_SIZE, PROT_READ | PROT_WRITE), 0);
    EXPECT_FALSE(Mapping<char>("/dev/syslog", SYS_LOG_AREA_SIZE, PROT_READ | PROT_WRITE));
    EXPECT_FALSE(Mapping<char>("/dev/syslog", SYS_LOG_AREA_SIZE + getpagesize(), PROT_READ));
    EXPECT_FALSE(Mapping<char>("/dev/syslog", getpagesize(), PROT_READ, getpagesize()));
}

TEST_F(Area, AMappingKeepsTheModuleLoaded)
{
    for (const char *device : {"/dev/syslog", "/dev/l2db", "/dev/l3db"}) {
        Mapping<char> area(device, getpagesize(), PROT_READ);

        ASSERT_TRUE(area) << device;
        // The kernel's answer for a module in use, asked for while the mapping is still in scope.
        EXPECT_EQ(module_unload("tov"), EWOULDBLOCK) << device;
    }
}

} // namespace
