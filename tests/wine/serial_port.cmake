# The Windows serial port on a COM port that Wine maps to a pseudo-terminal:
# with-com-port starts com-peer (python3) as the port's other end and runs the
# test under Wine in the prefix $WINEPREFIX. Needs no Qt.
add_executable(test_serial_port_win ${CMAKE_CURRENT_LIST_DIR}/test_serial_port_win.cpp)
set_target_properties(test_serial_port_win PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(test_serial_port_win PRIVATE bootlink_serial GTest::gtest GTest::gtest_main)
add_test(NAME test_serial_port_win
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/with-com-port $<TARGET_FILE:test_serial_port_win>)
set_tests_properties(test_serial_port_win PROPERTIES TIMEOUT 300 LABELS wine)
