/*
 * Runs frames through the network driver while handlers are registered and removed, a link flaps
 * and the management address is rewritten and read. It then checks that packets arrived and none
 * is still held, and finally unloads the driver with traffic still running.
 */
#include <atomic>

#include <tov/l3.h>

#include "plat/kel/nic/kel_nic.h"
#include "plat/kel/sys/kel_sys.h"
#include "sim/chip/link.h"
#include "tests/support/packet.h"
#include "tests/support/port.h"

namespace {

using NicUnderTraffic = Switch;

constexpr int ROUNDS = 300;

TEST_F(NicUnderTraffic, HandlersComeAndGoAndTheDriverUnloads)
{
    // Static, so that echo needs no capture and can convert to the handler's plain function
    // pointer.
    static std::atomic<u32> received;
    const auto echo = [](drv_nic_pkt_t *packet, void *) {
        received++;
        return kel_nic_pktBlkPort_flood(packet, 1, packet->rx.port, 0);
    };
    const kel_nic_handler_t copier = {.matchAny = true, .action = KEL_NIC_ACTION_COPY, .receive = echo};
    // The taker matches the same frames as the copier, so each registration changes who gets a
    // frame in flight.
    const kel_nic_handler_t taker = {.priority = 1, .matchAny = true, .action = KEL_NIC_ACTION_TAKE, .receive = echo};
    const auto traffic = [] {
        for (int i = 0; i < ROUNDS; i++) {
            trap_frame(1 + i % 2, Frame{});
            os_host::net_send("intfm", Frame{});
            os_host::tick(1ms);
        }
    };

    link_up({1, 2});
    ASSERT_EQ(kel_nic_handler_register(&copier), SYS_ERR_OK);
    os_host::run_in_parallel({
        traffic,
        [&] {
            for (int i = 0; i < ROUNDS / 10; i++) {
                EXPECT_EQ(kel_nic_handler_register(&taker), SYS_ERR_OK);
                // The last round, 29, is odd and leaves port 2 up.
                sim_link_set(chip_port(2), i % 2);
                EXPECT_EQ(kel_nic_handler_unregister(&taker), SYS_ERR_OK);
            }
        },
        [] {
            for (u32 i = 0; i < ROUNDS; i++)
                ask(TOV_L3_INTFIP_ADD, tov_l3_ioctl_t{.intf = {SYS_L3_INTF_MGMT}, .ip = {.ipv4 = {i, 24}}});
        },
        [] {
            sys_l3_ipv4_t ipv4;
            for (int i = 0; i < ROUNDS; i++)
                EXPECT_EQ(kel_sys_mgmtIPv4Addr_get(&ipv4), SYS_ERR_OK);
        },
    });
    // Gives packets still under way time to be finished before they are counted.
    advance(100ms);
    EXPECT_GT(received, 0u);
    EXPECT_EQ(sim_nic_packets_ret(), 0u);

    // The copier is still registered here, so the unload meets frames that are being handled.
    os_host::run_in_parallel({traffic, [&] { unload(); }});
}

} // namespace
