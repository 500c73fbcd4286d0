// A fixed tab bar with equal tabs and a 2-px indicator under the selected tab's label.
// Fill it with BrandTabButton { text: "..." } items.
//   indicatorColor: default Theme.brand
//   selectedLabelColor: default Theme.ink
//   labelColor: unselected labels, default Theme.muted
import QtQuick
import QtQuick.Templates as T
import Tavero

T.TabBar {
    id: control
    property color indicatorColor: Theme.brand
    property color selectedLabelColor: Theme.ink
    property color labelColor: Theme.muted
    property real indicatorHeight: 2
    // True once the bar has been on screen: what it shows first is drawn at once, and
    // only later changes animate (no frames spent animating the first layout).
    property bool shown: false
    Connections {
        target: control.Window.window
        enabled: !control.shown
        function onFrameSwapped() { control.shown = true }
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    spacing: 0

    // Left and Right on a tab select its neighbour and move the focus there, as desktop tab
    // bars do; the ends do not wrap. The focus is the keyboard's, with its ring.
    function selectNext(fromIndex, step) {
        const next = fromIndex + step
        if (next < 0 || next >= count) return
        // Focus first: the list under the tabs gives its current tab the focus too, for
        // "other" reasons, which would leave the tab without its ring.
        itemAt(next).forceActiveFocus(Qt.TabFocusReason)
        setCurrentIndex(next)
    }

    contentItem: ListView {
        model: control.contentModel
        currentIndex: control.currentIndex
        spacing: control.spacing
        orientation: ListView.Horizontal
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.AutoFlickIfNeeded
        interactive: false
        highlightMoveDuration: control.shown ? 220 : 0
        highlightResizeDuration: control.shown ? 220 : 0
        highlightFollowsCurrentItem: true
        highlight: control.indicator
    }

    // The list's highlight: it moves under the current tab, and its line is as wide as the
    // tab's label. The list makes it from this component, so it reaches the bar through the
    // list, the bar's content item (Qt 6.4's list views do not make bound components).
    readonly property Component indicator: Item {
        z: 2
        Rectangle {
            id: line
            readonly property BrandTabBar bar: line.parent.ListView.view.parent as BrandTabBar
            readonly property T.TabButton tab: bar ? bar.currentItem as T.TabButton : null
            width: tab && tab.contentItem ? tab.contentItem.implicitWidth : 0
            height: bar ? bar.indicatorHeight : 0
            radius: height / 2
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            color: bar ? bar.indicatorColor : "transparent"
            Behavior on width { enabled: line.bar !== null && line.bar.shown; NumberAnimation { duration: 220 } }
        }
    }

    background: Item {
        implicitHeight: 48
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.color.surfaceVariant
        }
    }
}
