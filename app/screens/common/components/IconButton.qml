// A standard icon button (Material 3): a 24-px SVG icon in a 40-px round state layer,
// with a tooltip on hover or long press.
//   iconSource: URL of the SVG, e.g. "qrc:/Tavero/assets/icons/filled/sync.svg"
//   iconColor: default Theme.color.onSurfaceVariant
//   toolTip: the tooltip text; also the accessible name
import QtQuick
import QtQuick.Templates as T
import Tavero

T.ToolButton {
    id: control
    property url iconSource
    property color iconColor: Theme.color.onSurfaceVariant
    property string toolTip

    implicitWidth: 48
    implicitHeight: 48
    padding: 12
    focusPolicy: Qt.StrongFocus
    Accessible.name: toolTip
    Accessible.role: Accessible.Button
    // Return and Enter press it as Space does; focus given back keeps its reason (and ring).
    ReturnKeyPress.enabled: true
    FocusReasonKeeper.enabled: true

    contentItem: TintedIcon {
        source: control.iconSource
        sourceSize.width: 24
        sourceSize.height: 24
        color: control.iconColor
        opacity: control.enabled ? 1 : Theme.disabledContentOpacity
    }

    background: Item {
        implicitWidth: 40
        implicitHeight: 40
        Item {
            width: 40
            height: 40
            anchors.centerIn: parent
            StateLayer {
                control: control
                style: Theme.textButton
                radius: 20
                color: control.iconColor
            }
            FocusRing { control: control; shapeRadius: 20 }
        }
    }

    ToolTipBubble {
        text: control.toolTip
        visible: control.toolTip.length > 0 && (control.hovered || control.pressed)
    }
}
