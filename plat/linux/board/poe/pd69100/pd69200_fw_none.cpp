// The controller's firmware is its maker's, and no image is shipped. The build replaces this source when given one.
#include "plat/linux/board/poe/pd69100/pd69200_fw.h"

constinit pd69200_fw_info_t pd69200_fw_info;
