// A text button (Material 3): brand-orange label, weight 600, pill-shaped state layer.
//   text: the label
import QtQuick
import QtQuick.Templates as T
import Tavero

T.Button {
    id: control
    readonly property var style: Theme.textButton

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

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.enabled ? control.style.foreground : Theme.color.onSurface
        opacity: control.enabled ? 1 : Theme.disabledContentOpacity
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Item {
        implicitHeight: control.style.height
        StateLayer {
            control: control
            style: control.style
            radius: control.style.radius
            color: control.style.foreground
        }
        FocusRing { control: control; shapeRadius: control.style.radius }
    }
}
