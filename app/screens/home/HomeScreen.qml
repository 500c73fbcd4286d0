// The home screen: the daily floor desk of a signed-in user. The top bar (venue, user,
// status, Refresh, Log out), the body with the selected tab's content under the error
// banner, and the bottom navigation bar. Everything it shows is built by HomeScreenState
// from the session; this file holds the layout and the keyboard shortcuts.
import QtQuick
import Tavero

Rectangle {
    id: screen
    required property SessionController session
    readonly property alias homeState: homeState
    readonly property alias body: body

    objectName: "homeScreen"
    color: Theme.pageBackground

    // The list ("Desk") has the focus when the screen appears, so the list scrolls with the
    // arrow, page and Home/End keys at once and a screen reader starts at the desk; those
    // keys reach the list from every control of the screen. Tab goes on from the list to the
    // top bar's first control.
    Component.onCompleted: restoreFocus()
    function restoreFocus() { body.list.forceActiveFocus(Qt.OtherFocusReason) }
    Keys.onPressed: (event) => { if (!event.modifiers && body.scrollByKey(event.key)) event.accepted = true }

    HomeScreenState {
        id: homeState
        session: screen.session
    }

    // Ctrl stands for Command on macOS, so these read Cmd+R and Cmd+1 … Cmd+4 there.
    Shortcut {
        id: refreshShortcut
        sequence: "Ctrl+R"
        onActivated: homeState.refresh()
    }
    Shortcut { id: homeShortcut; sequence: "Ctrl+1"; onActivated: homeState.selectedTab = 0 }
    Shortcut { id: ordersShortcut; sequence: "Ctrl+2"; onActivated: homeState.selectedTab = 1 }
    Shortcut { id: kitchenShortcut; sequence: "Ctrl+3"; onActivated: homeState.selectedTab = 2 }
    Shortcut { id: moreShortcut; sequence: "Ctrl+4"; onActivated: homeState.selectedTab = 3 }

    HomeTopBar {
        id: topBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        homeState: homeState
        refreshShortcutText: refreshShortcut.nativeText
    }

    HomeBody {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: topBar.bottom
        anchors.bottom: navigation.top
        homeState: homeState
    }

    HomeNavigationBar {
        id: navigation
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        homeState: homeState
        shortcutTexts: [homeShortcut.nativeText, ordersShortcut.nativeText, kitchenShortcut.nativeText, moreShortcut.nativeText]
    }
}
