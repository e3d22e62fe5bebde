// The stand-in for the debug message cache.
#include "sim/system/debug.h"

#include <algorithm>
#include <cstring>

#include "os/clock.h"
#include "os/proc.h"
#include "os/task.h"
#include "siblings/debug.h"
#include "siblings/qoncore/nic.h"
#include "sim/sim.h"
#include "sim/system/ring.h"

namespace {

constexpr u32 CACHE_LINES = 1024;
// Taken from the array that sys_dbg_cache_sniffer_dump fills, so that a full ring just fits into
// it.
constexpr u32 SNIFFED_PACKETS = std::extent_v<decltype(sys_dbg_sniffer_t::packets)>;
constexpr u32 CLEARED = SYS_COMP_COUNT; // the component of a record that has been cleared

// Indexed by component number, so the entries of component.def must stand in the order of the
// constants.
constexpr const char *component_names[] = {
#define SYS_COMPONENT(constant, name, description) name,
#include <tov/component.def>
};

// While registered is false, config is not looked at and the component's lines and packets pass
// its filter.
struct component_t {
    bool registered;
    sys_dbg_comp_config_t config;
};

os_spinlock *cache_lock; // guards all of the below
sys_dbg_config_t cache_config = {SYS_ENABLED, SYS_ENABLED};
component_t components[SYS_COMP_COUNT];
// Allocated at start: on MIPS that memory is mostly outside the mapped area of module data, where the lines,
// each in another place, would mostly miss the processor's few TLB entries.
sim_ring<sys_dbg_line_t, CACHE_LINES> *line_ring;

// Valid only between sim_debug_start and sim_debug_stop; nothing here tests the pointer.
sim_ring<sys_dbg_line_t, CACHE_LINES> &lines()
{
    return *line_ring;
}
sim_ring<sys_dbg_packet_t, SNIFFED_PACKETS> packets;
// Sequence number at which sys_dbg_cache_getnext goes on. There is one for all callers, so two
// readers share the lines between them.
u32 read_cursor;
sys_dbg_extFunc_t driver;

// Copies what fits, terminated. The bytes after the end are left as they were.
template <size_t N> void copy_text(char (&to)[N], const char *from)
{
    // Looks at no more than N - 1 characters, which leaves room for the terminator and lets a
    // longer text be cut.
    size_t length = strnlen(from, N - 1);

    memcpy(to, from, length);
    to[length] = '\0';
}

// A cached line as it leaves the cache: a slot keeps what its earlier lines left behind their ends.
template <typename Record> void copy_record(Record &to, const sys_dbg_line_t &from)
{
    // Clears the whole target first, so that the bytes behind each text are zero and not those of
    // an older line.
    memset(&to, 0, sizeof(to));
    to.sequence = from.sequence;
    to.component = from.component;
    to.level = from.level;
    to.unit = from.unit;
    to.line = from.line;
    copy_text(to.time, from.time);
    copy_text(to.file, from.file);
    copy_text(to.function, from.function);
    copy_text(to.text, from.text);
}

// The time of day once the driver says that the system is up, the uptime to the last clock tick before.
// Lines come in bursts, so the text of the latest time is kept.
void stamp(sys_dbg_line_t &line)
{
    constexpr u32 MINUTE = 60, HOUR = 60 * MINUTE, DAY = 24 * HOUR;
    // These two need no lock of their own, as the caller holds cache_lock.
    static char text[sizeof(line.time)];
    static u32 text_time;
    u32 status = 0;
    i32 zoneMinutes = 0;

    const bool ready = driver.status_get && driver.status_get(&status) == SYS_ERR_OK && status != 0 &&
                       driver.tz_diff_get(&zoneMinutes) == SYS_ERR_OK;
    // The remainder brings a sum past midnight back into the day: 23:30:00 is 84600, a zone of 60
    // minutes makes it 88200, and 1800 is left, shown as 00:30:00. An uptime of 65043 ms is shown
    // as +65.043.
    const u32 time = ready ? (os_time_of_day(nullptr) + u32(zoneMinutes) * MINUTE) % DAY : os_uptime_coarse_ms();

    // The leading plus sign tells which kind the kept text is. The last test catches a change of
    // kind with an equal number: 5000 is +5.000 as uptime but 01:23:20 as time of day.
    if (text[0] == '\0' || time != text_time || ready == (text[0] == '+')) {
        if (ready)
            os_snprintf(text, sizeof(text), "%02u:%02u:%02u", time / HOUR, time % HOUR / MINUTE, time % MINUTE);
        else
            os_snprintf(text, sizeof(text), "+%u.%03u", time / 1000, time % 1000);
        text_time = time;
    }
    copy_text(line.time, text);
}

// The cache's own switch overrules all. A registered component also needs its own switch on and a
// level up to its limit: with a limit of 3, level 3 is kept and level 4 dropped. The caller has
// checked the component and holds cache_lock.
bool is_wanted(u32 component, u32 level)
{
    const auto &[registered, config] = components[component];

    return cache_config.enable && (!registered || (config.enable && level <= config.level));
}

// The caller holds cache_lock. The visitor gets the record itself and may change it, as clear
// does.
template <typename Ring, typename Visit> void for_each_record(Ring &ring, Visit visit)
{
    for (u32 sequence = ring.first; sequence != ring.end; sequence++)
        if (ring[sequence].component != CLEARED)
            visit(ring[sequence]);
}

// Marks records instead of removing them, so the sequence numbers of the others and the count of
// lines written stay as they are. SYS_COMP_FIRST as the component means all of them.
template <typename Ring> sys_err_t clear(Ring &ring, const sys_dbg_clear_t *request)
{
    if (request->component >= SYS_COMP_COUNT)
        return SYS_ERR_INPUT;

    os_spin_guard guard(cache_lock);
    for_each_record(ring, [&](auto &record) {
        if (request->component == SYS_COMP_FIRST || request->component == record.component)
            record.component = CLEARED;
    });
    return SYS_ERR_OK;
}

// Checks and then replaces the whole state under the lock, so that a writer of lines never sees a
// new switch with an old level.
sys_err_t component_set(u32 component, const component_t &state)
{
    const sys_dbg_comp_config_t &config = state.config;

    if (component >= SYS_COMP_COUNT || config.enable > SYS_ENABLED || config.level >= SYS_DBG_LEVEL_END ||
        config.sniffer > SYS_ENABLED)
        return SYS_ERR_INPUT;

    os_spin_guard guard(cache_lock);
    components[component] = state;
    return SYS_ERR_OK;
}

} // namespace

bool sim_debug_start()
{
    line_ring = static_cast<decltype(line_ring)>(os_alloc_large(sizeof(*line_ring)));
    if (!line_ring)
        return false;
    // Zeroed memory is the empty ring: the sequence numbers start at 0.
    memset(line_ring, 0, sizeof(*line_ring));
    // If this fails, the ring stays allocated until sim_debug_stop frees it.
    return (cache_lock = os_spinlock_create("cache_lock")) != nullptr;
}

// No other call may be running or follow, since they use the lock and the ring without a test.
void sim_debug_stop()
{
    if (cache_lock)
        os_spinlock_destroy(cache_lock);
    cache_lock = nullptr;
    os_free(line_ring);
    line_ring = nullptr;
}

sys_err_t sys_dbg_cache_printf(u32 component, i32 unit, u32 level, const char *file, const char *function, u32 line,
                               const char *format, ...)
{
    if (component >= SYS_COMP_COUNT || level >= SYS_DBG_LEVEL_END)
        return SYS_ERR_INPUT;

    os_spin_guard guard(cache_lock);
    // Tested before the push, so that an unwanted line takes neither a slot nor a sequence number.
    // The caller gets the same OK as for a stored one.
    if (!is_wanted(component, level))
        return SYS_ERR_OK;

    // Lines come often and are read seldom: only their texts' ends are written, and readers copy up to them.
    sys_dbg_line_t &record = lines().push();
    // The push has already moved the end on, so the new line's number is one below it.
    record.sequence = lines().end - 1;
    record.component = component;
    record.level = level;
    record.unit = unit;
    record.line = line;
    stamp(record);
    copy_text(record.file, file);
    copy_text(record.function, function);

    va_list args;
    va_start(args, format);
    os_vsnprintf(record.text, sizeof(record.text), format, args);
    va_end(args);
    return SYS_ERR_OK;
}

sys_err_t sys_dbg_cache_sniffer(u32 component, const drv_nic_pkt_t *packet, u32, u32 vid, const char *kind,
                                u32 direction, u32)
{
    if (component >= SYS_COMP_COUNT || !packet || !packet->data)
        return SYS_ERR_INPUT;

    os_spin_guard guard(cache_lock);
    // The same rule as for lines, with the sniffer switches and no level.
    if (cache_config.snifferEnable && (!components[component].registered || components[component].config.sniffer)) {
        // Assigning the whole record also clears its head, so a short packet is not followed by
        // bytes of an older one. The length is that of the full packet, even if only its first
        // bytes fit.
        sys_dbg_packet_t &record = packets.push() = {component, direction, vid, packet->length};
        copy_text(record.kind, kind);
        memcpy(record.head, packet->data, std::min<size_t>(packet->length, sizeof(record.head)));
    }
    return SYS_ERR_OK;
}

sys_err_t sys_dbg_cache_comp_register(u32 component, u32 enable, u32 level, u32 sniffer)
{
    return component_set(component, {true, {enable, level, sniffer}});
}

// An empty state means not registered, so the component's lines are then kept whatever their
// level.
sys_err_t sys_dbg_cache_comp_deregister(u32 component)
{
    return component_set(component, {});
}

sys_err_t sys_dbg_cache_comp_config_get(u32 component, sys_dbg_comp_config_t *config)
{
    if (component >= SYS_COMP_COUNT)
        return SYS_ERR_INPUT;

    os_spin_guard guard(cache_lock);
    if (!components[component].registered)
        return SYS_ERR_ENTRY_NOT_FOUND;
    *config = components[component].config;
    return SYS_ERR_OK;
}

sys_err_t sys_dbg_cache_comp_config_set(u32 component, const sys_dbg_comp_config_t *config)
{
    sys_dbg_comp_config_t old;

    // Called for its error alone: it refuses a component that is out of range or not registered.
    // The old values are not used.
    if (sys_err_t err = sys_dbg_cache_comp_config_get(component, &old))
        return err;
    return component_set(component, {true, *config});
}

sys_err_t sys_dbg_cache_config_get(sys_dbg_config_t *config)
{
    os_spin_guard guard(cache_lock);

    *config = cache_config;
    return SYS_ERR_OK;
}

sys_err_t sys_dbg_cache_config_set(const sys_dbg_config_t *config)
{
    if (config->enable > SYS_ENABLED || config->snifferEnable > SYS_ENABLED)
        return SYS_ERR_INPUT;

    os_spin_guard guard(cache_lock);
    cache_config = *config;
    return SYS_ERR_OK;
}

sys_err_t sys_dbg_cache_clear(const sys_dbg_clear_t *request)
{
    return clear(lines(), request);
}

sys_err_t sys_dbg_cache_sniffer_clear(const sys_dbg_clear_t *request)
{
    return clear(packets, request);
}

// After ten lines and a clear of all components, written is 10 and cached is 0.
sys_err_t sys_dbg_cache_info_get(sys_dbg_info_t *info)
{
    os_spin_guard guard(cache_lock);

    *info = {.capacity = CACHE_LINES, .written = lines().end};
    for_each_record(lines(), [&](const sys_dbg_line_t &) { info->cached++; });
    return SYS_ERR_OK;
}

sys_err_t sys_dbg_cache_getnext(sys_dbg_entry_t *entry)
{
    os_spin_guard guard(cache_lock);

    // Starts no earlier than the oldest line still held, in case the cursor has fallen behind it.
    for (read_cursor = std::max(read_cursor, lines().first); lines().holds(read_cursor);) {
        const sys_dbg_line_t &line = lines()[read_cursor++];

        if (line.component != CLEARED) {
            copy_record(*entry, line); // the same record with a shorter text
            return SYS_ERR_OK;
        }
    }
    // At the end the cursor goes back, so the call after this one starts again at the oldest line.
    read_cursor = 0;
    return SYS_ERR_ENTRY_NOT_FOUND;
}

sys_err_t sys_dbg_cache_sniffer_dump(sys_dbg_sniffer_t *records)
{
    os_spin_guard guard(cache_lock);

    memset(records, 0, sizeof(*records));
    for_each_record(packets, [&](const sys_dbg_packet_t &packet) { records->packets[records->count++] = packet; });
    return SYS_ERR_OK;
}

int sys_dbg_cache_proc_dump(seq_file *file)
{
    os_spin_guard guard(cache_lock);

    for_each_record(lines(), [&](const sys_dbg_line_t &line) {
        // Adds a line end only where the text lacks one. The test of the length keeps an empty
        // text from being read before its start.
        size_t length = strlen(line.text);
        os_seq_printf(file, "%s %-5s %u %s:%u %s: %s%s", line.time, component_names[line.component], line.level,
                      line.file, line.line, line.function, line.text,
                      length > 0 && line.text[length - 1] == '\n' ? "" : "\n");
    });
    return 0;
}

int sys_dbg_cache_pkt_proc_dump(seq_file *file)
{
    os_spin_guard guard(cache_lock);

    for_each_record(packets, [&](const sys_dbg_packet_t &packet) {
        os_seq_printf(file, "%-5s %s %s vid %u length %u:", component_names[packet.component],
                      packet.direction == SYS_DBG_RX ? "RX" : "TX", packet.kind, packet.vid, packet.length);
        // Stops at the end of the packet or of the stored head, whichever comes first.
        for (u32 i = 0; i < packet.length && i < sizeof(packet.head); i++)
            os_seq_printf(file, " %02x", packet.head[i]);
        os_seq_printf(file, "\n");
    });
    return 0;
}

sys_err_t sys_dbg_extFunc_register(const sys_dbg_extFunc_t *functions)
{
    // Taking the functions back is not counted and cannot be made to fail, so that cleanup always
    // gets through.
    if (sys_err_t fault = functions ? sim_enter() : 0)
        return fault;

    os_spin_guard guard(cache_lock);
    // A set status_get marks a registered block. The first registration adds 1, a replacement 1 -
    // 1 = 0, and a removal 0 - 1 = -1. This takes sim_leaf_lock inside cache_lock, so the two must
    // not be nested the other way round.
    sim_resource_add("function block of the debug cache", (functions != nullptr) - (driver.status_get != nullptr));
    driver = functions ? *functions : sys_dbg_extFunc_t{};
    return SYS_ERR_OK;
}

// A log that fills the whole buffer gets no terminator, so the caller has to go by the size.
void dump_log_buf(char *buffer, u32 size)
{
    size_t length = os_log_read(buffer, size);

    if (length < size)
        buffer[length] = '\0';
}

// Also the sequence number of the next line: a test can note it, act, and read from there with
// sim_debug_line_get.
u32 sim_debug_lines_ret()
{
    os_spin_guard guard(cache_lock);
    return lines().end;
}

bool sim_debug_line_get(u32 sequence, sys_dbg_line_t *line)
{
    os_spin_guard guard(cache_lock);

    if (!lines().holds(sequence) || lines()[sequence].component == CLEARED)
        return false;
    copy_record(*line, lines()[sequence]);
    return true;
}
