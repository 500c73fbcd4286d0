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
        // No current row: the list keeps the focus it is given itself (as the named "Desk"),
        // instead of passing it on to a row.
        currentIndex: -1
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
    // The list knows the place of the rows it has laid out; beyond them its extent is an
    // estimate from the average row. So the ends come from the first and last rows whenever
    // those are laid out, and a move that reaches an end lays the rows out there and settles
    // on the exact end in the same key press.
    readonly property real lineStep: 48
    function topEnd() {
        const first = list.itemAtIndex(0)
        return (first ? first.y : list.originY) - list.topMargin
    }
    function bottomEnd() {
        const last = list.itemAtIndex(list.count - 1)
        const end = last ? last.y + last.height : list.originY + list.contentHeight
        return Math.max(topEnd(), end + list.bottomMargin - list.height)
    }
    // A move that reaches an end holds that end (1 the bottom, -1 the top) while the rows
    // laid out there settle: rows just made can still change the list's extent once drawn.
    // The hold ends with the next move of the list, by key or by hand, or a new set of rows.
    property int heldEnd: 0
    property bool placing: false
    function scrollTo(y) {
        // Each pass lays out the rows at the new place, which may correct an estimated end;
        // two passes settle it once the end row is laid out, a third is to spare. A move that
        // reaches an end goes to that end, wherever laying out the rows there puts it.
        let to = y
        placing = true
        for (let pass = 0; pass < 3; ++pass) {
            if (to >= bottomEnd()) to = Infinity
            else if (to <= topEnd()) to = -Infinity
            const target = Math.max(topEnd(), Math.min(to, bottomEnd()))
            if (list.contentY === target) break
            list.contentY = target
            list.forceLayout()
        }
        placing = false
        heldEnd = to === Infinity ? 1 : to === -Infinity ? -1 : 0
    }
    function holdEnd() {
        if (heldEnd !== 0 && !placing) scrollTo(heldEnd > 0 ? Infinity : -Infinity)
    }
    Connections {
        target: list
        function onContentHeightChanged() { body.holdEnd() }
        function onOriginYChanged() { body.holdEnd() }
        function onHeightChanged() { body.holdEnd() }
        function onMovementStarted() { body.heldEnd = 0 }
        function onCountChanged() { body.heldEnd = 0 }
    }
    function scrollByKey(key) {
        switch (key) {
        case Qt.Key_Up: scrollTo(list.contentY - lineStep); return true
        case Qt.Key_Down: scrollTo(list.contentY + lineStep); return true
        case Qt.Key_PageUp: scrollTo(list.contentY - (list.height - lineStep)); return true
        case Qt.Key_PageDown: scrollTo(list.contentY + (list.height - lineStep)); return true
        // Positioning first lays out the rows at that end, so the end is exact there.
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
