# The Linux host's network-link plug-in. Included from the runner's CMakeLists.txt.
#
# tavero_network_link_monitor: follows the interfaces through rtnetlink and names the kinds
#   of link that are up; depends on Qt Core only, so it builds and tests without App.
# tavero_network_link: the plug-in that serves the monitor's answer on the
#   "tavero/network_link" channel of App's plug-in registry.

find_package(Threads REQUIRED)

add_library(tavero_network_link_monitor STATIC
  ${CMAKE_CURRENT_LIST_DIR}/network_link_classifier.h ${CMAKE_CURRENT_LIST_DIR}/network_link_classifier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/network_link_sysfs.h ${CMAKE_CURRENT_LIST_DIR}/network_link_sysfs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/network_link_netlink.h ${CMAKE_CURRENT_LIST_DIR}/network_link_netlink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/network_link_table.h ${CMAKE_CURRENT_LIST_DIR}/network_link_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/network_link_monitor.h ${CMAKE_CURRENT_LIST_DIR}/network_link_monitor.cpp)
target_include_directories(tavero_network_link_monitor PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tavero_network_link_monitor PUBLIC Qt6::Core PRIVATE Threads::Threads)

add_library(tavero_network_link STATIC
  ${CMAKE_CURRENT_LIST_DIR}/network_link_plugin.h ${CMAKE_CURRENT_LIST_DIR}/network_link_plugin.cpp)
target_link_libraries(tavero_network_link PUBLIC tavero_network_link_monitor App Qt6::Core QCoro6::Core)

foreach(_tavero_target IN ITEMS tavero_network_link_monitor tavero_network_link)
  set_target_properties(${_tavero_target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_definitions(${_tavero_target} PRIVATE QT_NO_CAST_FROM_ASCII)
endforeach()
