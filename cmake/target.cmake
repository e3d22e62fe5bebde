# The two kernel modules, and the programs that run beside them in the guest.

# The C library's headers ask for this file when there is no floating-point unit.
file(CONFIGURE OUTPUT kernel_include/gnu/stubs-o32_soft.h CONTENT "")

function(add_kernel_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} SYSTEM PRIVATE ${PROJECT_BINARY_DIR}/kernel_include)
    target_compile_options(${name} PRIVATE ${FREESTANDING}
        ${TARGET_OPTIMISATION} -Wframe-larger-than=1280 -fno-asynchronous-unwind-tables -fno-stack-protector -fno-common
        -fno-delete-null-pointer-checks -EB -mabi=32 -march=mips32r2 -msoft-float -G0 -mno-abicalls -fno-pic
        -mlong-calls -mno-check-zero-division)
endfunction()

add_kernel_library(kernel_driver ${DRIVER_SOURCES})
add_kernel_library(kernel_simulator ${SIM_SOURCES})

file(GLOB LINUX_SOURCES CONFIGURE_DEPENDS os/*.h os/linux/*.[ch] os/linux/Kbuild)
add_custom_command(
    OUTPUT modules/tov.ko modules/tov_sim.ko
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/link-modules modules $<TARGET_FILE:kernel_driver> $<TARGET_FILE:kernel_simulator>
    DEPENDS kernel_driver kernel_simulator ${LINUX_SOURCES} ${EXPORT_LISTS} scripts/link-modules scripts/guest/kernel.config
    COMMENT "Linking tov.ko and tov_sim.ko")

add_executable(init scripts/guest/init.cpp)
add_custom_target(tov_modules DEPENDS modules/tov.ko modules/tov_sim.ko init)

find_sources(TOUR_SOURCES examples/tour)
add_executable(tour ${TOUR_SOURCES})

add_executable(tov_bench bench/guest.cpp)
target_compile_options(tov_bench PRIVATE -O2)

find_sources(SYSTEM_TEST_SOURCES tests/system)
add_test_program(tov_system_tests ${SYSTEM_TEST_SOURCES} tests/support/main.cpp)
