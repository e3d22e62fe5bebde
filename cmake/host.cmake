# The driver, the simulator and os/host in one process, and the tests on top.

add_library(tov_driver OBJECT ${DRIVER_SOURCES})
add_library(tov_simulator OBJECT ${SIM_SOURCES})
target_compile_options(tov_driver PRIVATE ${FREESTANDING})
target_compile_options(tov_simulator PRIVATE ${FREESTANDING})

find_package(Threads REQUIRED)
find_sources(HOST_SOURCES os/host)
add_library(tov_host STATIC ${HOST_SOURCES} $<TARGET_OBJECTS:tov_driver> $<TARGET_OBJECTS:tov_simulator>)
target_link_libraries(tov_host PUBLIC Threads::Threads)

if(CMAKE_CROSSCOMPILING)
    target_link_libraries(tov_host PUBLIC atomic)
    foreach(library tov_driver tov_simulator tov_host)
        target_compile_options(${library} PRIVATE ${TARGET_OPTIMISATION})
    endforeach()

    set(googletest /usr/src/googletest)
    add_library(gmock STATIC ${googletest}/googletest/src/gtest-all.cc ${googletest}/googlemock/src/gmock-all.cc)
    target_include_directories(gmock PRIVATE ${googletest}/googletest ${googletest}/googlemock)
    target_include_directories(gmock SYSTEM PUBLIC ${googletest}/googletest/include ${googletest}/googlemock/include)
    target_compile_options(gmock PRIVATE -w -O1)
    add_library(GTest::gmock ALIAS gmock)
else()
    find_package(GTest REQUIRED)
endif()

# The tests' own code is built for a short compile time.
function(add_test_program name)
    add_executable(${name} ${ARGN})
    target_compile_options(${name} PRIVATE -O0 -fno-sanitize=undefined -fpch-preprocess -Wno-sign-compare)
    target_precompile_headers(${name} PRIVATE <gmock/gmock.h>)
    target_link_libraries(${name} PRIVATE GTest::gmock)
endfunction()

list(TRANSFORM TOV_TESTS PREPEND tests/ OUTPUT_VARIABLE test_folders)
find_sources(TEST_SOURCES tests/support ${test_folders})
list(FILTER TEST_SOURCES EXCLUDE REGEX /fuzzer/)
add_test_program(tov_tests ${TEST_SOURCES})
target_link_libraries(tov_tests PRIVATE $<LINK_LIBRARY:WHOLE_ARCHIVE,tov_host>)

# A name on an export list must exist with C linkage, also where no kernel module is built.
foreach(list IN LISTS EXPORT_LISTS)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
    file(STRINGS ${list} names REGEX "^[^#]")
    list(TRANSFORM names PREPEND "LINKER:--require-defined=")
    target_link_options(tov_tests PRIVATE ${names})
endforeach()

if(CMAKE_CXX_FLAGS MATCHES fuzzer)
    add_executable(tov_fuzz tests/fuzz/targets.cpp tests/fuzz/fuzzer/main.cpp)
    target_link_libraries(tov_fuzz PRIVATE tov_host -fsanitize=fuzzer)
endif()

if(TOV_BENCH)
    find_package(benchmark REQUIRED)
    add_executable(tov_bench bench/host.cpp)
    target_link_libraries(tov_bench PRIVATE tov_host benchmark::benchmark)
endif()
