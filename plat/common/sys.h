// The parts of the base library that nearly every source uses.
#pragma once

#include "plat/common/sys_atomic.h"
#include "plat/common/sys_check.h"
#include "plat/common/sys_def.h"
#include "plat/common/sys_lock.h"
#include "plat/common/sys_memory.h"
#include "plat/common/sys_portview.h"
#include "plat/common/sys_undo.h"
