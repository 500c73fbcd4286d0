# The home screen: its frame, its four tabs and the C++ that builds what they show.
# QML files are listed relative to app/, the folder of the module's target, so that they
# land in the module as qrc:/Tavero/screens/...; an absolute path would become the alias.
set(_home ${CMAKE_CURRENT_LIST_DIR})
set(_home_qml screens)

list(APPEND TAVERO_QML_CPP
  ${_home}/home_row.h
  ${_home}/home_tabs.h ${_home}/home_tabs.cpp
  ${_home}/home_rows_model.h ${_home}/home_rows_model.cpp
  ${_home}/home_screen_state.h ${_home}/home_screen_state.cpp)

set_source_files_properties(${_home_qml}/home/HomeStyle.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
list(APPEND TAVERO_QML_FILES
  ${_home_qml}/HomeScreen.qml
  ${_home_qml}/home/HomeStyle.qml
  ${_home_qml}/home/HomeTopBar.qml
  ${_home_qml}/home/HomeStatusChip.qml
  ${_home_qml}/home/HomeBody.qml
  ${_home_qml}/home/HomePullIndicator.qml
  ${_home_qml}/home/HomeScrollBar.qml
  ${_home_qml}/home/HomeRowFrame.qml
  ${_home_qml}/home/HomeBannerRow.qml
  ${_home_qml}/home/HomeHeadingRow.qml
  ${_home_qml}/home/HomeSyncLine.qml
  ${_home_qml}/home/HomeStatPair.qml
  ${_home_qml}/home/HomeStatCard.qml
  ${_home_qml}/home/HomeInfoCard.qml
  ${_home_qml}/home/HomeOrderRow.qml
  ${_home_qml}/home/HomeTicketRow.qml
  ${_home_qml}/home/HomeNavigationBar.qml
  ${_home_qml}/home/HomeNavigationDestination.qml)

# The generated QML type registrations include the registered headers by their bare names.
target_include_directories(App PRIVATE ${_home})
