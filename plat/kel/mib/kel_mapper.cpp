/*
 * Points kel_mapper at one of three constant hook tables, testing for vardo, then selko, then jut,
 * and supplies the shared answer for unsupported operations.
 */
#include "plat/kel/mib/kel_mib_private.h"
#include "plat/kel/sys/kel_chip.h"

const kel_mapper_t *kel_mapper;

sys_err_t _kel_mapper_unavail()
{
    SYS_DBG(SYS_COMP_SYS, SYS_DBG_ERROR, "_kel_mapper_unavail");
    return SYS_ERR_CHIP_NOT_SUPPORTED;
}

sys_err_t kel_mapper_init()
{
    if (kel_chip_is_vardo())
        kel_mapper = &kel_vardo_mapper;
    else if (kel_chip_is_selko())
        kel_mapper = &kel_selko_mapper;
    else if (kel_chip_is_jut())
        kel_mapper = &kel_bruna_mapper;
    return SYS_ERR_OK;
}
