# The home screen's tests: its rows from small desks, its list model, and the screen itself
# loaded offscreen over a real session.
tavero_add_gtest(home_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/home_tabs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/home_rows_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/home_screen_test.cpp
  GUI)
