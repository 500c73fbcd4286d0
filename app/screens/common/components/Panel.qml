// The white, borderless panel of the home tabs: radius 14, padding 16. Put its content
// inside as children (a Pane: one child fills it, or set contentItem).
import QtQuick
import QtQuick.Templates as T
import Tavero

T.Pane {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    padding: 16
    background: Rectangle {
        color: Theme.panel.color
        radius: Theme.panel.radius
        border.width: Theme.panel.outlineWidth
        border.color: Theme.panel.outline
    }
}
