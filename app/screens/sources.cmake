# The QML module "Tavero" of the App library: the screens and their C++ state classes.
# Each part of the UI lists its files in its own include:
#   shell.cmake - start-up, root, splash, theme object, shared components, login, signup
#   home.cmake  - the home screen frame and its tabs
# and appends to TAVERO_QML_FILES (QML), TAVERO_QML_CPP (C++ registered with QML) and
# TAVERO_QML_RESOURCES (icons, images, fonts).
set(TAVERO_QML_FILES "")
set(TAVERO_QML_CPP "")
set(TAVERO_QML_RESOURCES "")
include(${CMAKE_CURRENT_LIST_DIR}/shell.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/home.cmake OPTIONAL)

if(TAVERO_QML_FILES OR TAVERO_QML_CPP)
  qt_add_qml_module(App
    URI Tavero
    VERSION 1.0
    RESOURCE_PREFIX /
    OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/qml/Tavero
    QML_FILES ${TAVERO_QML_FILES}
    SOURCES ${TAVERO_QML_CPP}
    RESOURCES ${TAVERO_QML_RESOURCES}
    NO_PLUGIN)
endif()
