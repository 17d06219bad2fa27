# quendle-cli: the pedal from a terminal, on the session alone (no Qt Gui).
add_library(quendle_cli STATIC cli/Cli.cpp cli/Cli.h)
target_link_libraries(quendle_cli PUBLIC quendle_session)
add_executable(quendle-cli cli/main.cpp)
target_link_libraries(quendle-cli PRIVATE quendle_cli)
