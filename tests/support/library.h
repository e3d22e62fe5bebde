// A switch that is powered on without the driver, for tests that start single services of the base library.
#pragma once

#include "os/device.h"
#include "plat/common/sys.h"
#include "plat/common/sys_proc.h"
#include "tests/support/switch.h"

class Library : public Switch {
protected:
    // Open to user space from the first, where the driver opens its devices once its start has kept the module.
    void SetUp() override
    {
        power_on();
        os_devices_admit();
    }

    void TearDown() override
    {
        sim_faults_clear();
        os_devices_refuse();
        sys_proc_remove_all();
        sys_undo_all();
        Switch::TearDown();
    }

    // The driver's first start steps, up to the first failure.
    static sys_err_t start_port_views()
    {
        for (auto step : {sys_dev_init, sys_port_num_init, sys_physic_portview_init})
            if (sys_err_t err = step())
                return err;
        return SYS_ERR_OK;
    }
};
