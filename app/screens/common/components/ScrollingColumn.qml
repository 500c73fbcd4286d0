// The vertically scrolling area of a form screen (login, signup). It keeps the focused
// control in view, its focus ring included, whenever the focus moves or the area changes
// size, and shows a scroll indicator at its right edge while its content is taller than it.
// Place the column in it as its content; set contentHeight.
import QtQuick
import QtQuick.Templates as T
import Tavero

Flickable {
    id: scroller
    contentWidth: width
    boundsBehavior: Flickable.StopAtBounds

    // Room kept around a control brought into view: its ring reaches 3 px outside it.
    readonly property real focusMargin: 8

    function holds(item) {
        for (let up = item; up; up = up.parent)
            if (up === scroller.contentItem) return true
        return false
    }
    function bringIntoView(item) {
        if (!item || !holds(item)) return
        const area = item.mapToItem(scroller.contentItem, -focusMargin, -focusMargin,
                                    item.width + 2 * focusMargin, item.height + 2 * focusMargin)
        const lowest = Math.max(0, contentHeight - height)
        if (area.y + area.height > contentY + height)
            contentY = Math.min(lowest, area.y + area.height - height)
        if (area.y < contentY)
            contentY = Math.max(0, area.y)
    }
    // After the layout has taken in what the same change showed or hid (an error line, the
    // code field), the control's place is final: look again then.
    function followFocus() {
        // A larger area or a shorter content may leave the view past the content's end.
        contentY = Math.max(0, Math.min(contentY, contentHeight - height))
        const window = scroller.Window.window
        if (!window) return
        bringIntoView(window.activeFocusItem)
        Qt.callLater(() => bringIntoView(window.activeFocusItem)) // qmllint disable type
    }
    Connections {
        target: scroller.Window.window
        function onActiveFocusItemChanged() { scroller.followFocus() }
    }
    onHeightChanged: followFocus()
    onContentHeightChanged: followFocus()

    T.ScrollIndicator.vertical: T.ScrollIndicator {
        id: indicator
        objectName: "scrollIndicator"
        parent: scroller
        anchors.top: scroller.top
        anchors.right: scroller.right
        anchors.bottom: scroller.bottom
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        padding: 2
        // Shown whenever there is more to scroll to, stronger while the area moves.
        visible: indicator.size < 1.0
        contentItem: Rectangle {
            implicitWidth: 4
            implicitHeight: 4
            radius: width / 2
            color: Theme.muted
            opacity: indicator.active ? 0.7 : 0.4
            Behavior on opacity { NumberAnimation { duration: 200 } }
        }
    }
}
