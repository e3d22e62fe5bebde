// What the PoE controller does with a message, and its ports.
#include "sim/board/poe.h"

#include <cstring>
#include <iterator>

#include "sim/board/gpio.h"

sim_poe_t sim_poe;
constinit sim_poe_health_t sim_poe_health;

namespace {

// The first byte of a message. The host sends the first three; answers carry KEY_TELEMETRY or
// KEY_REPORT.
enum : u8 { KEY_COMMAND = 0x00, KEY_PROGRAM = 0x01, KEY_REQUEST = 0x02, KEY_TELEMETRY = 0x03, KEY_REPORT = 0x52 };
enum : u8 { CHANNEL = 0x05, GLOBAL = 0x07, SUPPLY = 0x0B };
enum : u32 { EXECUTED = 0x0000FFFF, BAD_SUBJECT = 0x0001FFFF, BAD_DATA = 0x8001FFFF, BAD_KEY = 0xFFFF0000 };

// A frame's data starts after two leading bytes and holds 11, which is also how many ports one
// answer can list.
constexpr u32 DATA = 2, DATA_SIZE = 11;
constexpr u8 UNUSED = 0xFF;

// The only bank that the supply messages accept. set_budget insists on these two parameters, and
// get_supply reports them.
constexpr u8 BANK = 3;
constexpr u16 BANK_PARAMETERS[] = {585, 522};
constexpr u16 DECIVOLTS = 540;
constexpr u8 PRIORITY_CRITICAL = 1, PRIORITY_LOW = 3;
constexpr u8 NO_CLASS = 0x0C;

// What the all-ports counter request calls type 0 to 4.
constexpr sim_poe_counter_t counter_types[] = {SIM_POE_BAD_SIGNATURES, SIM_POE_DENIALS, SIM_POE_OVERLOADS,
                                               SIM_POE_UNDERLOADS, SIM_POE_SHORTS};

constexpr sim_poe_settings_t &settings = sim_poe.settings;

// ---- Ports

void settings_reset()
{
    // Ports go back to driving the channel of their own number. The channels themselves, with what
    // is attached and their counts, are not settings and survive.
    settings = {.limitMode = {4, 1, 0}, .budget = 380};
    std::ranges::fill(settings.masks, 1);
    for (u8 index = 0; sim_poe_port_t & port : settings.ports) {
        port = {.channel = index, .nextChannel = index, .enable = true, .priority = PRIORITY_LOW, .limit = 15400};
        index++;
    }
}

sim_poe_channel_t &channel_of(const sim_poe_port_t &port)
{
    return sim_poe.channels[port.channel];
}

// The order decides which reason is told: the disable pin outranks the port's own switch, and both
// hide the channel's code. That code counts only while something is attached, so one left from
// before a detach is not seen.
u8 code_of(const sim_poe_port_t &port)
{
    if (sim_line_active(SIM_LINE_POE_DISABLE))
        return SIM_POE_PIN_DISABLED;
    if (!port.enable)
        return SIM_POE_USER_DISABLED;
    return channel_of(port).attached ? channel_of(port).code : u8{SIM_POE_DETECTING};
}

u32 load_of(const sim_poe_port_t &port)
{
    return code_of(port) == SIM_POE_POWERED ? channel_of(port).load : 0;
}

// A power agreed over L2, in tenths of a watt, replaces the measured load: l2Power 255 reserves
// 25500 mW. Without one, or when the port is not powered, the load stands.
u32 allocation_of(const sim_poe_port_t &port)
{
    return port.l2Power && code_of(port) == SIM_POE_POWERED ? port.l2Power * 100u : load_of(port);
}

u32 watts_of_all(u32 (*power_of)(const sim_poe_port_t &))
{
    u32 milliwatts = 0;

    for (const sim_poe_port_t &port : settings.ports)
        milliwatts += power_of(port);
    // Rounding down once, after the sum, keeps the fractions: two ports at 700 mW make 1 W, not 0.
    return milliwatts / 1000;
}

// Each event is told once, to whichever request comes first.
u8 take_count(const sim_poe_port_t &port, u32 counter)
{
    // A count above one byte is told in parts: 300 gives 255 now and 45 at the next request.
    u32 &count = channel_of(port).counts[counter];
    u8 told = u8(std::min(count, 255u));

    count -= told;
    return told;
}

// ---- Messages

// One message and its answer. Arguments are read, and telemetry is written, from the front.
struct exchange_t {
    const u8 *in;
    u8 *out;
    // Set before the handler runs, and only for messages that start with CHANNEL; the other
    // handlers must not use it.
    sim_poe_port_t *port; // that a channel message names
    bool valid = true;
    bool wantsLoader = false;

    u8 get8() { return *in++; }

    u16 get16()
    {
        // The high byte is read in a statement of its own because the operands of | have no fixed
        // order. 0x02, 0x49 gives 585.
        u16 high = get8();
        return high << 8 | get8();
    }

    // An argument that must be below `end`; else the message is refused, and this gives 0.
    u8 below(u32 end)
    {
        u8 value = get8();
        // Once false it stays false, so a good argument cannot make up for an earlier bad one. The
        // 0 returned below can index a table, but a handler must look at `valid` before it stores
        // anything.
        valid &= value < end;
        return value < end ? value : 0;
    }

    void put(std::initializer_list<u32> bytes)
    {
        for (u32 byte : bytes)
            *out++ = u8(byte);
    }

    void put16(u32 value) { put({value >> 8, value}); }
};

void set_budget(exchange_t &x)
{
    u8 bank = x.get8();
    // The three are read in this order, which is their order in the message.
    u16 watts = x.get16(), first = x.get16(), second = x.get16();

    x.valid = bank == BANK && first == BANK_PARAMETERS[0] && second == BANK_PARAMETERS[1];
    if (x.valid)
        settings.budget = watts;
}

void get_supply(exchange_t &x)
{
    x.put16(watts_of_all(load_of));
    x.put16(BANK_PARAMETERS[0]);
    x.put16(BANK_PARAMETERS[1]);
    x.put({UNUSED, BANK});
    x.put16(settings.budget);
}

void set_mask(exchange_t &x)
{
    u8 mask = x.get8();
    settings.masks[mask] = x.get8();
}

void set_class_power(exchange_t &x)
{
    // Without the test of `valid`, a class out of range would overwrite the power of class 0.
    if (u8 pdClass = x.below(BOARD_POE_CLASSES); x.valid)
        settings.classPower[pdClass] = x.get16();
}

// set_channel only notes the wanted channel; this puts all of them in force together. Ports 0 and
// 1 can thus swap channels without sharing one in between.
void apply_map(exchange_t &)
{
    for (sim_poe_port_t &port : settings.ports)
        port.channel = port.nextChannel;
}

// Unlike the plain reset among the commands, this also raises the flag that get_system reports.
void factory_default(exchange_t &)
{
    settings_reset();
    sim_poe_health.factorySettings = true;
}

void set_channel(exchange_t &x)
{
    if (u8 channel = x.below(SIM_POE_PORTS); x.valid)
        x.port->nextChannel = channel;
}

void set_enable(exchange_t &x)
{
    // Both arguments are checked before either is stored, so a refused message leaves the port as
    // it was.
    if (u8 enable = x.below(2), at = x.below(2); x.valid) {
        x.port->enable = enable;
        x.port->at = at;
    }
}

void set_priority(exchange_t &x)
{
    u8 priority = x.get8();

    x.valid = priority >= PRIORITY_CRITICAL && priority <= PRIORITY_LOW;
    if (x.valid)
        x.port->priority = priority;
}

void set_l2(exchange_t &x)
{
    x.port->l2Type = x.get8();
    x.port->l2Power = x.get16();
}

void get_l2(exchange_t &x)
{
    x.put16(x.port->l2Power);
    x.put({x.port->l2Type, UNUSED, UNUSED, UNUSED, 0});
}

void get_system(exchange_t &x)
{
    const sim_poe_health_t &health = sim_poe_health;

    // The first byte packs two flags, error in bit 0 and downloadRequired in bit 1, so both
    // together give 3.
    x.put({u32(health.error | health.downloadRequired << 1), health.memoryError, UNUSED, health.internalError, UNUSED,
           health.factorySettings ? 0xFFu : 0});
}

void get_totals(exchange_t &x)
{
    x.put16(watts_of_all(load_of));
    x.put16(watts_of_all(allocation_of));
}

void get_limit(exchange_t &x)
{
    x.put16(x.port->limit);
    x.put16(allocation_of(*x.port));
}

void get_measurements(exchange_t &x)
{
    u32 load = load_of(*x.port);

    x.put16(DECIVOLTS);
    // Milliwatts times 10 over decivolts gives milliamperes: 15400 mW at 54.0 V is 285 mA.
    x.put16(load * 10 / DECIVOLTS);
    x.put16(load);
    x.put({UNUSED});
    x.put16(load ? DECIVOLTS : 0);
}

void get_port_status(exchange_t &x)
{
    const sim_poe_port_t &port = *x.port;

    // The switch sits in the high half of the byte and `at` in the low: an enabled port with `at`
    // set gives 0x11.
    x.put({u32(port.enable << 4 | port.at), UNUSED, code_of(port),
           channel_of(port).attached ? channel_of(port).pdClass : NO_CLASS});
    // Reading the status uses up these events, so a later get_counters does not tell them again.
    for (u32 counter = 0; counter < SIM_POE_COUNTERS; counter++)
        x.put({take_count(port, counter)});
}

// One code for each port from First on. With the full Count, get_codes<11> covers ports 11 to 21.
template <u32 First, u32 Count = DATA_SIZE> void get_codes(exchange_t &x)
{
    for (const sim_poe_port_t &port : std::span(settings.ports).subspan(First, Count))
        x.put({code_of(port)});
}

void get_codes_22_to_25(exchange_t &x)
{
    get_codes<22, 2>(x);
    // The gap puts ports 24 and 25 at data bytes 5 and 6.
    x.put({UNUSED, UNUSED, UNUSED});
    get_codes<24, 2>(x);
}

void get_counters(exchange_t &x)
{
    u32 counter = counter_types[x.below(SIM_POE_COUNTERS)];
    // The second argument picks a group of 11 ports: group 4 starts at port 44. The + 1 admits the
    // last, partly filled group, whose places past the last port are sent as 0.
    u32 first = x.below(SIM_POE_PORTS / DATA_SIZE + 1) * DATA_SIZE;

    // Taking a count lowers it, so a refused request must not enter the loop.
    for (u32 index = first; x.valid && index < first + DATA_SIZE; index++)
        x.put({index < SIM_POE_PORTS ? take_count(settings.ports[index], counter) : 0u});
}

void get_version(exchange_t &x)
{
    x.put({UNUSED, UNUSED, sim_poe_health.product});
    x.put16(sim_poe_health.version);
}

// There is one device.
void get_device(exchange_t &x)
{
    // Only index 0 exists; for another index both presence bytes are 0.
    u32 present = x.get8() == 0;

    x.put({UNUSED, UNUSED, UNUSED, present, UNUSED, present, 0, sim_poe_health.celsius, UNUSED, UNUSED, 0});
}

// `bytes` must open the message's data. What follows them are the arguments, where `run` starts to
// read.
struct subject_t {
    u8 key;
    std::initializer_list<u8> bytes;
    void (*run)(exchange_t &);
};

// The first match wins, so under one key no entry's bytes may be the start of a later entry's. In
// a CHANNEL message the port number comes right after these bytes and is consumed before the
// handler runs.
constexpr subject_t subjects[] = {
    {KEY_COMMAND,
     {GLOBAL, SUPPLY, 0x5F},
     [](auto &x) { memcpy(settings.limitMode, x.in, sizeof(settings.limitMode)); }},
    {KEY_COMMAND, {GLOBAL, 0x55, 0x00, 0x55, 0x00, 0x55}, [](auto &) { settings_reset(); }},
    {KEY_COMMAND, {GLOBAL, 0x56}, set_mask},
    {KEY_COMMAND, {GLOBAL, SUPPLY, 0x57}, set_budget},
    {KEY_COMMAND, {GLOBAL, SUPPLY, 0xA7}, [](auto &x) { x.valid = x.get8() == BANK; }},
    {KEY_COMMAND, {GLOBAL, 0xBB}, set_class_power},
    {KEY_COMMAND, {GLOBAL, 0x43}, apply_map},
    {KEY_COMMAND, {GLOBAL, 0x63}, [](auto &x) { settings.interruptMask = x.get16(); }},
    {KEY_COMMAND, {CHANNEL, 0x43}, set_channel},
    {KEY_COMMAND, {CHANNEL, 0x0C}, set_enable},
    {KEY_COMMAND, {CHANNEL, 0x0A}, set_priority},
    {KEY_COMMAND, {CHANNEL, SUPPLY}, [](auto &x) { x.port->limit = x.get16(); }},
    {KEY_COMMAND, {CHANNEL, 0xA6}, set_l2},
    {KEY_PROGRAM, {0x2D}, factory_default},
    {KEY_PROGRAM, {0xFF, 0x99, 0x15, 0x16, 0x16, 0x99}, [](auto &x) { x.wantsLoader = true; }},
    {KEY_REQUEST, {GLOBAL, SUPPLY, 0x5F}, [](auto &x) { std::ranges::copy(settings.limitMode, x.out); }},
    {KEY_REQUEST, {GLOBAL, 0x3D}, get_system},
    {KEY_REQUEST, {GLOBAL, SUPPLY, 0x17}, get_supply},
    {KEY_REQUEST, {GLOBAL, 0x56}, [](auto &x) { x.put({settings.masks[x.get8()]}); }},
    {KEY_REQUEST, {GLOBAL, SUPPLY, 0x60}, get_totals},
    {KEY_REQUEST, {GLOBAL, 0xBB}, [](auto &x) { x.put16(settings.classPower[x.below(BOARD_POE_CLASSES)]); }},
    {KEY_REQUEST, {GLOBAL, 0x31}, get_codes<0>},
    {KEY_REQUEST, {GLOBAL, 0x32}, get_codes<11>},
    {KEY_REQUEST, {GLOBAL, 0x33}, get_codes_22_to_25},
    {KEY_REQUEST, {GLOBAL, 0x47}, get_codes<26>},
    {KEY_REQUEST, {GLOBAL, 0x48}, get_codes<37>},
    {KEY_REQUEST, {GLOBAL, 0x04}, get_counters},
    {KEY_REQUEST, {GLOBAL, 0x63}, [](auto &x) { x.put16(settings.interruptMask); }},
    {KEY_REQUEST, {GLOBAL, 0x1E, 0x21}, get_version},
    {KEY_REQUEST, {GLOBAL, 0x87}, get_device},
    {KEY_REQUEST, {CHANNEL, 0x0A}, [](auto &x) { x.put({x.port->priority}); }},
    {KEY_REQUEST, {CHANNEL, SUPPLY}, get_limit},
    {KEY_REQUEST, {CHANNEL, 0x25}, get_measurements},
    {KEY_REQUEST, {CHANNEL, 0xB0}, get_port_status},
    {KEY_REQUEST, {CHANNEL, 0xA8}, get_l2},
};

// Bytes that a handler does not write stay UNUSED.
void answer_start(u8 key, sim_poe_frame_t &answer)
{
    std::ranges::fill(answer.bytes, UNUSED);
    answer.bytes[0] = key;
}

// Runs `change` on the output that the board has wired to a logical port.
template <typename Change> qon_err_t with_channel(u32 lport, Change change)
{
    SIM_SDK_CHK(lport >= SIM_COPPER_PORTS, QON_ERR_PORT_ID);
    // This is the board's wiring, not the map that the host sets. With neighbours crossed, lport 0
    // acts on channel 1, and the controller's port 1 shows it until the host maps the ports.
    u32 channel = sim_conf.poePorts[lport].controllerPort;
    SIM_SDK_CHK(channel >= SIM_POE_PORTS, QON_ERR_PORT_ID);

    os_spin_guard guard(sim_lock);
    change(sim_poe.channels[channel]);
    return QON_ERR_OK;
}

} // namespace

bool sim_poe_start()
{
    settings_reset();
    return true;
}

// The code goes out high byte first: BAD_SUBJECT becomes 00 01 FF FF. The frame is started afresh,
// so nothing written to it earlier remains.
void sim_poe_report(u32 report, sim_poe_frame_t &answer)
{
    exchange_t x{.out = &answer.bytes[DATA]};

    answer_start(KEY_REPORT, answer);
    x.put16(report >> 16);
    x.put16(report);
}

// The caller must hold sim_lock, since handlers read the disable line and change shared state.
// `message` and `answer` must be different frames, because the answer is filled before the
// arguments are read. Gives true only when the message asked for the loader.
bool sim_poe_execute(const sim_poe_frame_t &message, sim_poe_frame_t &answer)
{
    const u8 key = message.bytes[0], *data = &message.bytes[DATA];
    const subject_t *subject = std::ranges::find_if(subjects, [&](const subject_t &known) {
        return known.key == key && memcmp(known.bytes.begin(), data, known.bytes.size()) == 0;
    });

    if (subject == std::end(subjects)) {
        // A known key with unknown data is a bad subject; a key above KEY_REQUEST is not one the
        // host may send.
        sim_poe_report(key > KEY_REQUEST ? BAD_KEY : BAD_SUBJECT, answer);
        return false;
    }

    exchange_t x{.in = data + subject->bytes.size(), .out = &answer.bytes[DATA]};
    answer_start(KEY_TELEMETRY, answer);
    if (data[0] == CHANNEL)
        x.port = &settings.ports[x.below(SIM_POE_PORTS)];
    if (x.valid)
        subject->run(x);

    // A request answers with its telemetry and gets a report only when refused, while commands and
    // programs get one either way. A handler may itself clear `valid`, so this comes after the
    // run.
    if (key != KEY_REQUEST || !x.valid)
        sim_poe_report(x.valid ? EXECUTED : BAD_DATA, answer);
    return x.wantsLoader;
}

// The channel is powered at once, with no detection phase, but the disable pin or a port switched
// off still hides that. Earlier counts are kept.
qon_err_t sim_poe_attach(u32 lport, u32 pdClass, u32 milliwatts)
{
    return with_channel(lport, [&](sim_poe_channel_t &channel) {
        channel.attached = true;
        channel.pdClass = u8(pdClass);
        channel.code = SIM_POE_POWERED;
        channel.load = milliwatts;
    });
}

qon_err_t sim_poe_detach(u32 lport)
{
    return with_channel(lport, [](sim_poe_channel_t &channel) { channel.attached = false; });
}

qon_err_t sim_poe_code_set(u32 lport, u32 code)
{
    return with_channel(lport, [&](sim_poe_channel_t &channel) {
        channel.code = u8(code);
        // The comparison adds 1 or 0, so setting the same fault twice counts two events.
        channel.counts[SIM_POE_OVERLOADS] += code == SIM_POE_OVERLOAD;
        channel.counts[SIM_POE_SHORTS] += code == SIM_POE_SHORT;
    });
}

qon_err_t sim_poe_count(u32 lport, u32 counter, u32 events)
{
    SIM_SDK_CHK(counter >= SIM_POE_COUNTERS, QON_ERR_INPUT);
    return with_channel(lport, [&](sim_poe_channel_t &channel) { channel.counts[counter] += events; });
}

bool sim_poe_powered_ret(u32 lport)
{
    bool powered = false;

    with_channel(lport, [&](const sim_poe_channel_t &channel) {
        // The search goes from channel to port because the host's map decides which port drives
        // this output. If no port does, or lport is refused, the answer is false.
        powered = std::ranges::any_of(settings.ports, [&](const sim_poe_port_t &port) {
            return &channel_of(port) == &channel && code_of(port) == SIM_POE_POWERED;
        });
    });
    return powered;
}

void sim_poe_health_set(const sim_poe_health_t *health)
{
    os_spin_guard guard(sim_lock);
    // The whole state is replaced, so the caller must fill in the fields it wants to keep,
    // factorySettings among them.
    sim_poe_health = *health;
}
