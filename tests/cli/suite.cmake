# quendle-cli run as a program against the pedal's pseudo-terminal.
add_executable(cli_tests ${CMAKE_CURRENT_LIST_DIR}/CliTest.cpp)
target_link_libraries(cli_tests PRIVATE Qt6::Core GTest::gtest GTest::gtest_main)
add_dependencies(cli_tests quendle-cli quendle-pedal-sim)
target_compile_definitions(cli_tests PRIVATE
    QUENDLE_CLI_PATH="$<TARGET_FILE:quendle-cli>"
    QUENDLE_PEDAL_SIM_PATH="$<TARGET_FILE:quendle-pedal-sim>")
gtest_discover_tests(cli_tests DISCOVERY_TIMEOUT 60)
