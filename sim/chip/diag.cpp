/*
 * Simulates the cable test of the front ports and answers requests for register and table dumps
 * with a line in the log. sim_cable_set stores what is plugged into a port. Starting a test copies
 * that into `tests` with the time, and the result is read from this copy, so a cable changed later
 * shows only after a new start. Until SIM_CABLE_TEST_MS have passed, a started test is reported as
 * not finished.
 */
#include "sim/chip/diag.h"

#include "os/clock.h"
#include "sim/sim_sdk.h"

namespace {

struct cable_t {
    u32 status; // KEL_CABLEDIAG_UNTESTED stands for no cable
    u32 lengthCm;
};

struct cable_test_t {
    cable_t found;
    u32 startedMs;
};

constinit sim_setting<cable_t, sim_front_port_key> cables;
cable_test_t tests[SYS_MAX_CHIP_PORTS];

qon_err_t dump(sim_caller caller, const char *what)
{
    SIM_SDK_TRY(caller.admit());
    os_printk("qon: %s of chip %08x\n", what, sim_board.device.chipId);
    return QON_ERR_OK;
}

} // namespace

qon_err_t qon_diag_peripheral_register_dump(u32 unit)
{
    return dump(unit, "peripheral registers");
}

qon_err_t qon_diag_reg_whole_read(u32 unit)
{
    return dump(unit, "MAC registers");
}

qon_err_t qon_diag_phy_reg_whole_read(u32 unit)
{
    return dump(unit, "PHY registers");
}

qon_err_t qon_diag_table_whole_read(u32 unit, u32 table)
{
    return dump(unit, table == QON_DIAG_ALL_TABLES ? "all tables" : "one table");
}

qon_err_t qon_diag_kombEnable_set(u32 unit, const sys_physic_portmask_t *ports)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(ports == nullptr, QON_ERR_NULL_POINTER);
    // One port outside the front ports refuses the whole mask, before a test is started on the
    // others.
    SIM_SDK_CHK((*ports - sim_board.frontPorts).any(), QON_ERR_PORT_ID);

    for (u32 port : *ports) {
        const cable_t &cable = cables.at(port);
        // A port without a cable is recorded as open at 0 cm, so a started test does not hold
        // KEL_CABLEDIAG_UNTESTED.
        tests[port] = {cable.status == KEL_CABLEDIAG_UNTESTED ? cable_t{KEL_CABLEDIAG_OPEN} : cable, os_uptime_ms()};
    }
    return QON_ERR_OK;
}

qon_err_t qon_diag_portKombResult_get(u32 unit, u32 port, kel_cablediag_result_t *result)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(sim_front_port_key::check(port));
    SIM_SDK_CHK(result == nullptr, QON_ERR_NULL_POINTER);

    auto [found, startedMs] = tests[port];
    // The unsigned difference stays right when the clock wraps: a start at 0xFFFFFFF0 read at 0x10
    // gives 32 ms.
    SIM_SDK_CHK(found.status != KEL_CABLEDIAG_UNTESTED && os_uptime_ms() - startedMs < SIM_CABLE_TEST_MS,
                QON_ERR_PORT_KOMB_NOT_FINISHED);

    for (auto &pair : result->pairs)
        pair = {found.status, found.lengthCm};
    return QON_ERR_OK;
}

qon_err_t sim_cable_set(u32 port, u32 status, u32 lengthCm)
{
    return cables.set(0, port, cable_t{status, lengthCm});
}
