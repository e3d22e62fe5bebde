// The firmware that the module programs into a PD69200.
#pragma once

#include <span>

#include <tov/types.h>

struct pd69200_fw_info_t {
    u8 major = 2;
    u8 minor = 23;
    u32 product = 27;
    // S3 records and one final S7 record, each a line of at most 125 characters and CR LF.
    // Anything else counts as no image, and then the controller's flash is never touched.
    std::span<const char> image;
};

// Its image is the file that the build option TOV_POE_FIRMWARE names, and empty without that option.
extern pd69200_fw_info_t pd69200_fw_info;

enum pd69200_fw_result_t : u32 {
    PD69200_FW_NOTHING_DONE,
    PD69200_FW_PROGRAMMED,
    PD69200_FW_FAILED,
    PD69200_FW_CONTROLLER_ERROR,
};

// Programs a controller of the image's product that runs another version, or, with `force`, one that waits in its boot
// loader. That takes over 15 s, in which nothing else may talk to the controller.
pd69200_fw_result_t pd69200_fw_download(bool force);
