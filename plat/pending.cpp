// Stop-gap bodies of functions whose features have not landed. They are weak: the real one wins.
#include "plat/pending.h"

#include "plat/common/sys.h"
#include "plat/common/sys_features.h"
#include "plat/common/sys_notifier.h"
#include "plat/kel/acl/kel_acl_private.h"
#include "plat/kel/l2/kel_l2.h"
#include "plat/kel/port/kel_port.h"
#include "plat/linux/tov/chip/tov_init.h"

// clang-format off
#define PENDING(function, ...) [[gnu::weak]] sys_err_t function(__VA_ARGS__) { return SYS_ERR_NOT_INIT; }
// An absent start step lets the sequence go on.
#define PENDING_STEP(function) [[gnu::weak]] sys_err_t function() { return SYS_ERR_OK; }

// counters
PENDING_STEP(kel_mapper_init)
PENDING_STEP(tov_mib_init)
