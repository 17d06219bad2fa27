# The pedal session without a window: a core application, the session library
# and the virtual pedal only (no Qt Gui, no widgets).
add_executable(session_tests
    ${CMAKE_CURRENT_LIST_DIR}/SessionMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PedalSessionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditHistoryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OperationsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SessionFixture.h)
target_link_libraries(session_tests PRIVATE quendle_session GTest::gtest)
gtest_discover_tests(session_tests DISCOVERY_TIMEOUT 60)
