# The application shell: start-up and the root, the splash, the theme object, the shared
# components, and the login and signup screens with their state classes.
set(_shell ${CMAKE_CURRENT_LIST_DIR})
# QML files are named relative to app/, so that they sit at qrc:/Tavero/screens/...

target_sources(App PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/main/app_main.h ${CMAKE_CURRENT_SOURCE_DIR}/main/app_main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/main/root_view.h ${CMAKE_CURRENT_SOURCE_DIR}/main/root_view.cpp)

list(APPEND TAVERO_QML_CPP
  ${CMAKE_CURRENT_SOURCE_DIR}/theme/theme.h ${CMAKE_CURRENT_SOURCE_DIR}/theme/theme.cpp
  ${_shell}/session_type.h
  ${_shell}/form_state.h ${_shell}/form_state.cpp
  ${_shell}/login_state.h ${_shell}/login_state.cpp
  ${_shell}/signup_state.h ${_shell}/signup_state.cpp
  ${_shell}/components/rounded_image.h ${_shell}/components/rounded_image.cpp
  ${_shell}/components/progress_arc.h ${_shell}/components/progress_arc.cpp
  ${_shell}/components/outline_frame.h ${_shell}/components/outline_frame.cpp)

list(APPEND TAVERO_QML_FILES
  screens/TaveroApp.qml
  screens/Splash.qml
  screens/StartupFailure.qml
  screens/LoginScreen.qml
  screens/SignupScreen.qml
  screens/components/BrandTabBar.qml
  screens/components/BrandTabButton.qml
  screens/components/Chip.qml
  screens/components/CircularProgress.qml
  screens/components/FilledButton.qml
  screens/components/FocusRing.qml
  screens/components/IconButton.qml
  screens/components/MessageLine.qml
  screens/components/PagedView.qml
  screens/components/Panel.qml
  screens/components/ProductMark.qml
  screens/components/SelectableText.qml
  screens/components/StateLayer.qml
  screens/components/TextButton.qml
  screens/components/TextInputField.qml
  screens/components/ToolTipBubble.qml
  screens/components/TopBar.qml)

# The generated type registrations include the headers above by their file names.
target_include_directories(App PRIVATE ${_shell} ${_shell}/components ${CMAKE_CURRENT_SOURCE_DIR}/theme)

# The mark and the icons live in the repository's assets/ folder and appear in the module
# as qrc:/Tavero/assets/...
set(_assets ${PROJECT_SOURCE_DIR}/assets)
file(GLOB_RECURSE _asset_files CONFIGURE_DEPENDS ${_assets}/tavero-mark.png ${_assets}/mark/*.png
     ${_assets}/icons/*.svg)
foreach(_file IN LISTS _asset_files)
  file(RELATIVE_PATH _alias ${PROJECT_SOURCE_DIR} ${_file})
  set_source_files_properties(${_file} PROPERTIES QT_RESOURCE_ALIAS ${_alias})
  list(APPEND TAVERO_QML_RESOURCES ${_file})
endforeach()

# Every QML file and C++ type above goes into the "Tavero" QML module; QtQuick.Templates,
# Layouts and Controls.impl are loaded at run time from the system's QML modules.
