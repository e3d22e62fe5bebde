# Links the PoE controller's firmware into the driver. The driver checks the image's form before it uses it.

set(TOV_POE_FIRMWARE "" CACHE FILEPATH "S-record file with firmware 2.23 for the PD69200 (product 27); empty for none")

function(embed_poe_firmware image source)
    if(NOT EXISTS "${image}" OR IS_DIRECTORY "${image}")
        message(FATAL_ERROR "TOV_POE_FIRMWARE: there is no file ${image}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${image}")

    file(READ "${image}" digits HEX)
    string(REGEX REPLACE "(..)" "\\\\x\\1" text "${digits}")
    file(CONFIGURE OUTPUT "${source}" @ONLY CONTENT [[
#include "plat/linux/board/poe/pd69100/pd69200_fw.h"

static constexpr char pd69200_0223_fw_hex[] = "@text@";

constinit pd69200_fw_info_t pd69200_fw_info = {.image = {pd69200_0223_fw_hex, sizeof(pd69200_0223_fw_hex) - 1}};
]])
endfunction()

if(TOV_POE_FIRMWARE)
    embed_poe_firmware("${TOV_POE_FIRMWARE}" "${PROJECT_BINARY_DIR}/pd69200_fw_image.cpp")
    list(FILTER DRIVER_SOURCES EXCLUDE REGEX "/pd69200_fw_none\\.cpp$")
    list(APPEND DRIVER_SOURCES "${PROJECT_BINARY_DIR}/pd69200_fw_image.cpp")
endif()
