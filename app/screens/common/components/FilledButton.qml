// The full-width main action button: brand orange, white label 16/700, 52 high, radius 14.
//   text: the label
//   busy: shows a 22 x 22 white spinner instead of the label (set enabled: false with it)
// It fills its parent's width when placed with anchors or Layout.fillWidth.
import QtQuick
import QtQuick.Templates as T
import Tavero

T.Button {
    id: control
    property bool busy: false
    readonly property var style: Theme.filledButton

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(style.height, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: style.horizontalPadding
    rightPadding: style.horizontalPadding
    font: style.font
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    // Return and Enter press it as Space does; focus given back keeps its reason (and ring).
    ReturnKeyPress.enabled: true
    FocusReasonKeeper.enabled: true

    // The label's size; no ids inside the deferred content item.
    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight
        Text {
            anchors.centerIn: parent
            visible: !control.busy
            text: control.text
            font: control.font
            color: control.enabled ? control.style.foreground : Theme.color.onSurface
            opacity: control.enabled ? 1 : Theme.disabledContentOpacity
            elide: Text.ElideRight
        }
        CircularProgress {
            anchors.centerIn: parent
            visible: control.busy
            running: control.busy
            width: 22
            height: 22
            strokeWidth: 2.4
            color: control.style.foreground
        }
    }

    background: Rectangle {
        implicitHeight: control.style.height
        radius: control.style.radius
        color: control.enabled ? control.style.background
                               : Theme.withAlpha(Theme.color.onSurface, Theme.disabledContainerOpacity)
        StateLayer {
            control: control
            style: control.style
            radius: parent.radius
            color: control.style.foreground
        }
        // Inside: the button fills its column, whose edges may clip.
        FocusRing { control: control; shapeRadius: parent.radius; inside: true; ringColor: control.style.foreground }
    }
}
