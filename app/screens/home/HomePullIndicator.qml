// The pull-to-refresh indicator: a white disc with a brand-orange spinner that follows the
// list down while it is pulled past its top, and stays in place while the refresh runs.
import QtQuick
import Tavero

Rectangle {
    id: indicator
    required property Flickable list
    required property bool refreshing
    readonly property real pulled: Math.max(0, -list.verticalOvershoot)

    objectName: "pullIndicator"

    width: 40
    height: 40
    radius: 20
    color: HomeStyle.pullDisc
    border.width: 1
    border.color: Theme.color.outlineVariant
    visible: refreshing || pulled > 0
    opacity: refreshing ? 1 : Math.min(1, pulled / HomeStyle.pullThreshold)
    y: refreshing ? 16 : Math.min(pulled, HomeStyle.pullThreshold + 16) - height
    Behavior on y { enabled: !indicator.list.dragging; NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
    Accessible.role: Accessible.ProgressBar
    Accessible.name: qsTr("Refreshing")
    Accessible.ignored: !refreshing

    CircularProgress {
        anchors.centerIn: parent
        width: 24
        height: 24
        strokeWidth: 3
        color: Theme.brand
        running: indicator.visible
    }
}
