// The home screen's body: one virtualised list over the state's rows (the banner, then the
// selected tab's headings, panels, bills or tickets), with a delegate type per kind of row.
// Only rows in view have delegates. The list can always be dragged, also when its content
// is short, and pulling it down past its top starts a refresh.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Qt.labs.qmlmodels // DelegateChooser, see the list's delegate
import Tavero

Item {
    id: body
    required property HomeScreenState homeState
    readonly property alias list: list

    clip: true

    ListView {
        id: list
        objectName: "homeList"
        anchors.fill: parent
        model: body.homeState.rows
        topMargin: 16
        bottomMargin: 16
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        reuseItems: true
        keyNavigationEnabled: false
        // The list has no visible highlight, but ListView still makes an empty one and
        // animates it to each current row's size: frames drawn while nothing changes.
        highlightMoveDuration: 0
        highlightResizeDuration: 0
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Desk")

        onDragEnded: if (verticalOvershoot <= -HomeStyle.pullThreshold) body.homeState.pullToRefresh()

        T.ScrollBar.vertical: HomeScrollBar {}

        // A delegate type per kind of row, each with its own pool of reused delegates: only
        // the labs module's DelegateChooser does this (a Loader in one delegate would make a
        // row anew whenever a reused delegate changes kind). The linter cannot resolve the
        // chooser (see .qmllint.ini in this folder), so its checks are off for it here.
        // qmllint disable import type unqualified
        delegate: DelegateChooser {
            role: "kind"
            DelegateChoice { roleValue: HomeRowKind.Banner; HomeBannerRow {} }
            DelegateChoice { roleValue: HomeRowKind.DayHeading; HomeHeadingRow { size: 22 } }
            DelegateChoice { roleValue: HomeRowKind.Heading; HomeHeadingRow { size: 20 } }
            DelegateChoice { roleValue: HomeRowKind.SyncLine; HomeSyncLine {} }
            DelegateChoice { roleValue: HomeRowKind.StatPair; HomeStatPair {} }
            DelegateChoice { roleValue: HomeRowKind.InfoCard; HomeInfoCard {} }
            DelegateChoice { roleValue: HomeRowKind.Order; HomeOrderRow {} }
            DelegateChoice { roleValue: HomeRowKind.Ticket; HomeTicketRow {} }
        }
        // qmllint enable import type unqualified
    }

    // Keyboard scrolling: a line (48 px) with Up and Down, a page less one line with Page Up
    // and Page Down, the ends with Home and End. True when `key` was one of these.
    readonly property real lineStep: 48
    function scrollTo(y) {
        const top = list.originY - list.topMargin
        const bottom = list.originY + list.contentHeight + list.bottomMargin - list.height
        list.contentY = Math.max(top, Math.min(y, bottom))
    }
    function scrollByKey(key) {
        switch (key) {
        case Qt.Key_Up: scrollTo(list.contentY - lineStep); return true
        case Qt.Key_Down: scrollTo(list.contentY + lineStep); return true
        case Qt.Key_PageUp: scrollTo(list.contentY - (list.height - lineStep)); return true
        case Qt.Key_PageDown: scrollTo(list.contentY + (list.height - lineStep)); return true
        // Positioning first makes the list lay out the rows at that end, so its extent is
        // exact there; then the margin is included.
        case Qt.Key_Home: list.positionViewAtBeginning(); scrollTo(-Infinity); return true
        case Qt.Key_End: list.positionViewAtEnd(); scrollTo(Infinity); return true
        }
        return false
    }

    HomePullIndicator {
        anchors.horizontalCenter: parent.horizontalCenter
        list: list
        refreshing: body.homeState.refreshing
    }
}
