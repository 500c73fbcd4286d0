// The home screen's body: one virtualised list over the state's rows (the banner, then the
// selected tab's headings, panels, bills or tickets), with a delegate type per kind of row.
// Only rows in view have delegates. The list can always be dragged, also when its content
// is short, and pulling it down past its top starts a refresh.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Qt.labs.qmlmodels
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
        focus: true
        keyNavigationEnabled: false
        // The list has no visible highlight, but ListView still makes an empty one and
        // animates it to each current row's size: frames drawn while nothing changes.
        highlightMoveDuration: 0
        highlightResizeDuration: 0
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Desk")

        onDragEnded: if (verticalOvershoot <= -HomeStyle.pullThreshold) body.homeState.pullToRefresh()

        T.ScrollBar.vertical: HomeScrollBar {}

        delegate: DelegateChooser {
            role: "kind"
            DelegateChoice { roleValue: "banner"; HomeBannerRow {} }
            DelegateChoice { roleValue: "dayHeading"; HomeHeadingRow { size: 22 } }
            DelegateChoice { roleValue: "heading"; HomeHeadingRow { size: 20 } }
            DelegateChoice { roleValue: "syncLine"; HomeSyncLine {} }
            DelegateChoice { roleValue: "statPair"; HomeStatPair {} }
            DelegateChoice { roleValue: "infoCard"; HomeInfoCard {} }
            DelegateChoice { roleValue: "order"; HomeOrderRow {} }
            DelegateChoice { roleValue: "ticket"; HomeTicketRow {} }
        }

        // Keyboard scrolling when the list has focus.
        Keys.onUpPressed: flick(0, 800)
        Keys.onDownPressed: flick(0, -800)
    }

    HomePullIndicator {
        anchors.horizontalCenter: parent.horizontalCenter
        list: list
        refreshing: body.homeState.refreshing
    }
}
