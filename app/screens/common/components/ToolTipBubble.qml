// The plain tooltip of Material 3: inverse surface, small body text, radius 4.
// Used by IconButton; usable on its own as any ToolTip.
import QtQuick
import QtQuick.Templates as T
import Tavero

T.ToolTip {
    id: control
    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: parent ? parent.height + 4 : 0
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    margins: 8
    leftPadding: 8
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    delay: 500
    timeout: -1
    font: Theme.font.bodySmall
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        text: control.text
        font: control.font
        color: Theme.color.inverseOnSurface
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        implicitHeight: 24
        radius: 4
        color: Theme.color.inverseSurface
    }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 90 } }
}
