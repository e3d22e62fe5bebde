// The kernel log, text formatting and the facts of the running system.
#include "os/console.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "os/host/private.h"
#include "os/system.h"

namespace {

// Formats text by the kernel's rules and keeps the log as one string in memory. os_printk,
// os_snprintf and os_vsnprintf all pass through os_host::vformat, which hands the C library one
// conversion at a time. Appending, reading and clearing the log share one mutex.
constexpr size_t LONGEST_LOG_LINE = 992;

std::mutex log_mutex;
std::string log_text;
std::atomic<unsigned> unkillable_count;

// The first snprintf only measures. The second is given one byte more than the new text, since its
// terminator falls on the one that the string itself keeps.
template <typename Value> void append(std::string &text, const std::string &conversion, Value value)
{
    size_t start = text.size();

    text.resize(start + std::snprintf(nullptr, 0, conversion.c_str(), value));
    std::snprintf(text.data() + start, text.size() - start + 1, conversion.c_str(), value);
}

} // namespace

// Conversion by conversion, since the kernel's %p and null %s differ from the C library's, and it has no %n.
std::string os_host::vformat(const char *format, va_list args)
{
    std::string text;

    for (const char *percent; (percent = std::strchr(format, '%'));) {
        text.append(format, percent);

        std::string conversion = "%";
        // A star is replaced by its argument's digits, so that append passes a single value:
        // "%-*d" with 5 becomes "%-5d".
        for (format = percent + 1; *format && std::strchr("-+ #0123456789.*hlz", *format); format++)
            conversion += *format == '*' ? std::to_string(va_arg(args, int)) : std::string(1, *format);
        conversion += *format;

        if (*format == '%') {
            text += '%';
        } else if (*format == 's') {
            const char *string = va_arg(args, const char *);
            append(text, conversion, string ? string : "(null)");
        } else if (*format == 'p') {
            append(text, "%08x", os_pointer_hash(va_arg(args, const void *)));
        } else if (!*format || !std::strchr("cdiouxX", *format)) {
            // The end of the format needs its own test, because strchr also finds the terminator
            // of the set it searches.
            panic("the kernel has no conversion " + conversion);
        } else if (conversion.find("ll") != std::string::npos) {
            append(text, conversion, va_arg(args, long long));
        } else if (conversion.find_first_of("lz") != std::string::npos) {
            append(text, conversion, va_arg(args, long));
        } else {
            // Variadic arguments narrower than int arrive promoted, so the h and hh conversions
            // are fetched as int too.
            append(text, conversion, va_arg(args, int));
        }
        format++;
    }
    return text + format;
}

int os_vsnprintf(char *buffer, size_t size, const char *format, va_list args)
{
    std::string text = os_host::vformat(format, args);

    // With size 0 the buffer is not touched. With size 4, "hello" is stored as "hel" and a
    // terminator, and the result is still 5, which tells the caller of the cut.
    if (size > 0)
        buffer[text.copy(buffer, size - 1)] = '\0';
    return int(text.size());
}

int os_snprintf(char *buffer, size_t size, const char *format, ...)
{
    va_list args;

    va_start(args, format);
    int length = os_vsnprintf(buffer, size, format, args);
    va_end(args);
    return length;
}

uint32_t os_pointer_hash(const void *pointer)
{
    constexpr uint64_t GOLDEN_RATIO = 0x9E3779B97F4A7C15;

    return uint32_t(reinterpret_cast<uintptr_t>(pointer) * GOLDEN_RATIO >> 32);
}

void os_printk(const char *format, ...)
{
    va_list args;

    if (std::string_view(format).starts_with(OS_KERN_INFO))
        format += std::strlen(OS_KERN_INFO);
    va_start(args, format);
    // The cut comes before the check for a newline, so a shortened line still ends in one.
    std::string line = os_host::vformat(format, args).substr(0, LONGEST_LOG_LINE);
    va_end(args);

    std::lock_guard lock(log_mutex);
    log_text += line.ends_with('\n') ? line : line + '\n';
}

size_t os_log_read(char *buffer, size_t size)
{
    std::lock_guard lock(log_mutex);

    // Copies the tail: with 10 bytes logged and room for 4, it starts at offset 6.
    return log_text.copy(buffer, size, log_text.size() - std::min(size, log_text.size()));
}

std::string os_host::kernel_log()
{
    std::lock_guard lock(log_mutex);
    return log_text;
}

void os_host::kernel_log_clear()
{
    std::lock_guard lock(log_mutex);
    log_text.clear();
}

const char *os_version_stamp()
{
    return "#1 PREEMPT Thu Jan  1 00:00:00 UTC 2026";
}

void os_process_make_unkillable()
{
    unkillable_count++;
}

unsigned os_host::unkillable_marks()
{
    return unkillable_count;
}
