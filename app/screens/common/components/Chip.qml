// A Material 3 chip: 32 high, radius 8, an outline when unselected and the secondary
// container when checked.
//   text: the label
//   iconSource: optional leading 18-px SVG icon
//   checkable / checked: as for any button (a filter chip); leave unset for an assist chip
import QtQuick
import QtQuick.Templates as T
import Tavero

T.Button {
    id: control
    property url iconSource
    readonly property color contentColor: checked ? Theme.color.onSecondaryContainer
                                                   : Theme.color.onSurfaceVariant

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 32
    leftPadding: String(iconSource).length > 0 ? 8 : 16
    rightPadding: 16
    font: Theme.font.labelLarge
    Accessible.name: text

    contentItem: Row {
        spacing: 8
        TintedIcon {
            visible: String(control.iconSource).length > 0
            anchors.verticalCenter: parent.verticalCenter
            source: control.iconSource
            sourceSize.width: 18
            sourceSize.height: 18
            color: control.checked ? control.contentColor : Theme.color.primary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.contentColor
        }
    }

    background: Rectangle {
        implicitHeight: 32
        radius: 8
        color: control.checked ? Theme.color.secondaryContainer : "transparent"
        border.width: control.checked ? 0 : 1
        border.color: Theme.color.outlineVariant
        opacity: control.enabled ? 1 : Theme.disabledContentOpacity
        StateLayer {
            control: control
            style: Theme.textButton
            radius: parent.radius
            color: control.contentColor
        }
    }
}
