// The Material state layer of a control: its content colour laid over it at the theme's
// hover, pressed and focus opacities. Place it inside a control's background.
//   control: the control whose hovered/pressed/visualFocus it shows
//   color: the control's content colour
//   style: a Theme button style (opacities), default Theme.filledButton
//   radius: corner radius
import QtQuick
import QtQuick.Templates as T
import Tavero

Rectangle {
    id: layer
    required property T.AbstractButton control
    property var style: Theme.filledButton
    anchors.fill: parent
    opacity: !control.enabled ? 0
           : control.pressed ? style.pressedOpacity
           : control.visualFocus ? style.focusOpacity
           : control.hovered ? style.hoverOpacity : 0
    // True once the layer has been on screen: what it shows first is drawn at once, and
    // only later changes animate (no frames spent animating the first layout).
    property bool shown: false
    Connections {
        target: layer.Window.window
        enabled: !layer.shown
        function onFrameSwapped() { layer.shown = true }
    }
    Behavior on opacity { enabled: layer.shown; NumberAnimation { duration: 120 } }
}
