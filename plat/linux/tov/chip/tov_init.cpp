#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/board/poe/poe.h"

#include "plat/common/sys.h"
#include "plat/common/sys_notifier.h"
#include "plat/common/sys_proc.h"
#include "plat/kel/acl/kel_acl.h"
#include "plat/kel/dns/kel_dns.h"
#include "plat/kel/dos/kel_dos.h"
#include "plat/kel/mcast/kel_mcast.h"
#include "plat/kel/mib/kel_mib.h"
#include "plat/kel/optical/kel_optical.h"
#include "plat/kel/psecure/kel_psecure.h"
#include "plat/kel/qos/kel_qos.h"
#include "plat/kel/rate/kel_rate.h"
#include "plat/kel/stp/kel_stp.h"
#include "plat/kel/switch/kel_switch.h"
#include "plat/kel/trunk/kel_trunk.h"
#include "plat/kel/vlan/kel_vlan.h"

namespace {

struct tov_step_t {
    sys_err_t (*run)();
    sys_err_t (*report)(sys_err_t, sys_site_t) = sys_check_hdl;
};

// clang-format off
constexpr tov_step_t steps[] = {
    {tov_log_init},
    {sys_port_num_init},
    {sys_physic_portview_init},
    {sys_notifier_init},
    {kel_mapper_init},
    {tov_vlan_init},
    {tov_port_init},
    {kel_switch_init, sys_check_err},
    {kel_acl_init},
    {tov_l2_init},
    {tov_sched_init},
    {tov_psecure_init},
    {tov_trunk_init},
    {tov_mib_init},
    {tov_debug_init},
    {tov_mirror_init},
    {tov_switch_init},
    {tov_eee_init},
    {tov_gpio_init},
    {tov_optical_init},
    {tov_qos_init},
    {tov_qos_adv_init},
    {kel_mcast_init},
    {kel_ipmcast_init},
    {tov_acl_init},
    {tov_l3_init},
    {tov_rate_init},
    {tov_ipMcast_init},
    {tov_sys_init},
    {tov_dos_init},
    {tov_cablediag_init},
    {tov_acl_mgmt_init},
};
// clang-format on

constexpr os_proc_entry _tov_procEntry[] = {
    sys_proc_file("sysdbg", sys_dbg_cache_proc_dump),
    sys_proc_file("sysdbg_pkt", sys_dbg_cache_pkt_proc_dump),
    sys_proc_file("switchdev", sys_dev_proc_dump),
    sys_proc_file("trunk", kel_trunk_proc_dump),
    sys_proc_file("optical", kel_optical_proc_dump),
    sys_proc_file("psecure", kel_psecure_proc_dump),
    sys_proc_file("storm", kel_rate_stormProc_dump),
    sys_proc_file("qos", kel_qos_proc_dump),
    sys_proc_file("acl_template", kel_acl_tmpl_proc_dump),
    sys_proc_file("acl_entry", kel_acl_entry_proc_dump),
    sys_proc_file("acl_block", kel_acl_block_proc_dump),
    sys_proc_file("acl_range", kel_acl_range_proc_dump),
    sys_proc_file("acl_meter", kel_acl_meter_proc_dump),
    sys_proc_file("acl_proto", kel_acl_proto_proc_dump),
    sys_proc_file("vlan", kel_vlan_proc_dump),
    sys_proc_file("hosts", kel_dns_dump),
    sys_proc_file("dos", kel_dos_proc_dump),
    sys_proc_file("poe", poe_proc_dump),
    sys_proc_file("stp", kel_stp_proc_dump),
};

} // namespace

sys_err_t tov_chip_init()
{
    for (const tov_step_t &step : steps)
        if (sys_err_t err = step.run())
            return step.report(err, sys_site_t::here());
    return SYS_ERR_OK;
}

void tov_proc_init()
{
    sys_proc_create(_tov_procEntry);
}

void tov_proc_exit()
{
    sys_proc_remove_all();
}
