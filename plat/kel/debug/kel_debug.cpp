#include "plat/kel/debug/kel_debug.h"

#include "plat/common/sys.h"
#include "siblings/qon/diag.h"

sys_err_t kel_debug_socRegister_dump()
{
    SYS_ERR_XLATE_CHK(qon_diag_peripheral_register_dump(SYS_UNIT));
    return SYS_ERR_OK;
}

sys_err_t kel_debug_macRegister_dump()
{
    SYS_ERR_XLATE_CHK(qon_diag_reg_whole_read(SYS_UNIT));
    return SYS_ERR_OK;
}

sys_err_t kel_debug_phyRegister_dump()
{
    SYS_ERR_XLATE_CHK(qon_diag_phy_reg_whole_read(SYS_UNIT));
    return SYS_ERR_OK;
}

sys_err_t kel_debug_macTable_dump()
{
    SYS_ERR_XLATE_CHK(qon_diag_table_whole_read(SYS_UNIT, QON_DIAG_ALL_TABLES));
    return SYS_ERR_OK;
}
