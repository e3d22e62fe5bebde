// On the host: the cost of a command, and how the heavy paths grow from one eighth to full size.

#include <benchmark/benchmark.h>

#include <tov/l2.h>
#include <tov/system.h>
#include <tov/trunk.h>
#include <tov/vlan.h>

#include "os/host/host.h"
#include "os/module.h"
#include "plat/kel/acl/kel_acl.h"
#include "plat/kel/nic/kel_nic.h"
#include "plat/linux/tov/tov_command.h"
#include "sim/chip/l2.h"
#include "sim/chip/link.h"

using namespace std::chrono_literals;

namespace {

// Measures driver commands, frame reception, ACL insertion and address table regeneration in one
// process, against a simulated switch. main starts the simulator, then the core, then the extra
// command handler and the links, and only then runs the benchmarks. These share that one switch,
// so those that add VLANs, handlers or ACL entries remove them again, and regenerate clears the
// address table before it fills it. RatioReporter collects the results and prints a ratio for each
// pair.
constexpr auto SPARE_GROUP = tov_group_t(5);
constexpr u32 VLANS = 4094, HANDLERS = 16, MAC_ENTRIES = 16384;

// _Exit skips static destructors and exit handlers, so a failure ends the process at once, with
// the driver still up.
void must(long result)
{
    if (result != 0) {
        std::fprintf(stderr, "a step failed with %ld\n", result);
        std::_Exit(EXIT_FAILURE);
    }
}

// The argument is a copy, so callers can send the same one again; what the command writes back is
// dropped.
template <typename Argument> void issue(tov_cmd_t cmd, Argument argument)
{
    static const std::string device = "tov";

    must(os_host::ioctl(device, cmd, &argument, sizeof(argument)));
}

// The baseline for a command: one buffer and two copies, with no work between. The single | runs
// both copies, and an error from either leaves the result nonzero.
sys_err_t allocate_and_copy(tov_cmd_t, unsigned long address)
{
    sys_buffer<tov_trunk_ioctl_t> argument(SYS_COMP_LAG);

    return tov_copy_in(*argument, address) | tov_copy_out(address, *argument);
}

// Both captures send the same argument type, so they differ in the handler and not in the size
// copied.
void command(benchmark::State &state, tov_cmd_t cmd)
{
    for (auto _ : state)
        issue(cmd, tov_trunk_ioctl_t{});
}

// One port joins a VLAN and leaves it.
void vlan_member(benchmark::State &state)
{
    tov_vlan_ioctl_t change{.mask = {3, SYS_VLAN_TAGGED}};

    change.mask.vlans.set(10);
    // Creates VLANs 2 to the argument, so 16 gives 15 of them. VLAN 10, which the loop changes,
    // must be among them.
    for (u32 vid = 2; vid <= state.range(); vid++)
        issue(TOV_VLAN_ADMINENTRY_CREATE, tov_vlan_ioctl_t{.name = {vid}});
    for (auto _ : state) {
        issue(TOV_VLAN_PORTADMINVLANMASK_ADD, change);
        issue(TOV_VLAN_PORTADMINVLANMASK_DEL, change);
    }
    for (u32 vid = 2; vid <= state.range(); vid++)
        issue(TOV_VLAN_ADMINENTRY_DESTROY, tov_vlan_ioctl_t{.value = vid});
}

// Frames that every handler is asked about, and that none takes.
void receive(benchmark::State &state)
{
    constexpr u32 BURST = 64;
    const sim_nic_rx_t rx{.length = 64, .frame = {2, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 2, 0x08}};
    // The vector is not resized after this, so each handler is unregistered at the address it was
    // registered with.
    std::vector<kel_nic_handler_t> handlers(state.range());

    for (u32 i = 0; i < handlers.size(); i++) {
        // The EtherTypes start at 0x9000, while the frame carries 0x0800 in bytes 12 and 13, so
        // none matches.
        handlers[i] = {.priority = u8(100 + i), .etherType = u16(0x9000 + i)};
        std::snprintf(handlers[i].name, sizeof(handlers[i].name), "bench%u", i);
        must(kel_nic_handler_register(&handlers[i]));
    }
    // Counts 64 iterations per pass, which makes the reported time that of one frame.
    while (state.KeepRunningBatch(BURST)) {
        for (u32 i = 0; i < BURST; i++)
            must(!sim_nic_inject(&rx));
        os_host::settle();
    }
    for (kel_nic_handler_t &handler : handlers)
        must(kel_nic_handler_unregister(&handler));
}

constexpr u32 ACL_PROTO = KEL_ACL_PROTO_USER_MAC;

// Each entry belongs in front of all that are there. Returns how many have found room.
u32 acl_add(u32 count)
{
    const kel_acl_entryAction_t action{.actionMask = KEL_ACL_ACTION_DROP};
    kel_acl_entryField_t fields{};

    fields.select(KEL_ACL_FIELD_SMAC);
    for (u32 added = 0; added < count; added++) {
        // Keys count from 1, the same numbers that acl_delete goes through.
        const auto key = kel_acl_entryKey_t::of(added + 1);
        if (kel_acl_entry_add(ACL_PROTO, &key, &action, &fields, SYS_ENABLED) != SYS_ERR_OK)
            return added;
    }
    return count;
}

void acl_delete(u32 count)
{
    for (u32 number = 1; number <= count; number++) {
        const auto key = kel_acl_entryKey_t::of(number);
        must(kel_acl_entry_del(ACL_PROTO, &key));
    }
}

// The argument is the eighths of the table to fill.
void acl_fill(benchmark::State &state)
{
    // Static, because its address is handed to the registration and must outlive this call. With 1
    // to 4 stored, a new 5 compares as higher than each of them.
    static constexpr kel_acl_cb_t highest_first{[](const kel_acl_entry_t *entry, const kel_acl_entry_t *stored) -> i32 {
        return entry->key.as<u32>() > stored->key.as<u32>();
    }};

    kel_acl_cb_register(ACL_PROTO, &highest_first);
    // Finds the capacity by adding until an entry is refused, then empties the table. With room
    // for 1000, an argument of 1 would give 125 entries and 8 all 1000.
    const u32 room = acl_add(~0u), count = room * state.range() / 8;
    acl_delete(room);

    state.counters["entries"] = count;
    for (auto _ : state) {
        must(acl_add(count) != count);
        // The deletion is not timed, and it lets each iteration start from an empty table.
        state.PauseTiming();
        acl_delete(count);
        state.ResumeTiming();
    }
}

void regenerate(benchmark::State &state)
{
    u32 learned = 0;

    issue(TOV_L2_MAC_CLEAR, tov_l2_ioctl_t{.clear = {KEL_L2_CLEAR_ALL}});
    // An address whose bucket in the chip is full is not learned; the switch's own takes one place.
    for (u32 host = 0; learned < state.range() - 1 && host < 64 * MAC_ENTRIES; host++) {
        qon_l2_ucastAddr_t entry{};
        entry.vid = 1;
        // The loop's bound of 64 * 16384 is 2^20, so three bytes hold every host number without
        // repeats.
        entry.mac = {2, 0, 1, u8(host >> 16), u8(host >> 8), u8(host)};
        sim_l2_learn(host % SIM_FRONT_PORTS, entry.vid, &entry.mac);
        learned += sim_l2_peek(&entry);
    }
    // Shows the number really reached, which is lower than asked if the hosts run out first.
    state.counters["addresses"] = learned;
    for (auto _ : state)
        issue(TOV_L2_DB_GEN, tov_l2_ioctl_t{});
}

// The order matters: the reporter divides each second result by the one before it, so the base or
// the smaller size comes first.
BENCHMARK_CAPTURE(command, bare, tov_cmd(SPARE_GROUP, TOV_FIRST_GET_INDEX));
BENCHMARK_CAPTURE(command, get, TOV_TRUNK_HASHALGO_GET);
BENCHMARK(vlan_member)->Arg(16)->Arg(VLANS);
// Wall time also covers work done outside the benchmark's own thread.
BENCHMARK(receive)->Arg(HANDLERS / 8)->Arg(HANDLERS)->UseRealTime();
BENCHMARK(acl_fill)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(regenerate)->Arg(MAC_ENTRIES / 8)->Arg(MAC_ENTRIES)->Unit(benchmark::kMillisecond);

// The benchmarks come in pairs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        runs_.insert(runs_.end(), runs.begin(), runs.end());
    }

    // Pairs go by position, and an odd last run gets no ratio. Both runs of a pair need the same
    // time unit, since the adjusted times are divided as they are.
    void Finalize() override
    {
        for (size_t i = 1; i < runs_.size(); i += 2)
            std::printf("%-22s : %-22s = %.2f\n", runs_[i].benchmark_name().c_str(),
                        runs_[i - 1].benchmark_name().c_str(),
                        runs_[i].GetAdjustedRealTime() / runs_[i - 1].GetAdjustedRealTime());
    }

private:
    std::vector<Run> runs_;
};

} // namespace

int main(int argc, char **argv)
{
    RatioReporter reporter;

    benchmark::Initialize(&argc, argv);
    must(tov_sim_init("X2A", SIM_BOARD_REFERENCE));
    // Set once the simulator has its board and before the core starts, to make room for the
    // largest vlan_member run.
    sim_board.defaults[DEFDB_VLAN_MAX] = VLANS;
    must(tov_core_init());
    must(tov_handler_register(SPARE_GROUP, allocate_and_copy));
    issue(TOV_SYS_STATUS_SET, tov_sys_ioctl_t{.value = KEL_SYS_STATUS_READY});
    for (u32 port : sim_board.frontPorts)
        sim_link_set(port, true);
    os_host::advance(1s);

    benchmark::RunSpecifiedBenchmarks(&reporter);
    tov_core_exit();
    tov_sim_exit();
}
