// The keyboard focus ring of a control: a 2-px outline shown while the control has focus
// from the keyboard. By default near-black, with a 1-px gap outside the control's shape:
// near-black on the page and the white bars keeps far above 3:1 against its surroundings.
// Controls that fill their width (the filled button) wear it inside instead, in their
// content colour (white on the brand orange, 3.3:1). Place it inside the background.
//   control: the control whose visualFocus it shows
//   shapeRadius: the corner radius of the control's shape
//   inset: how far inside the parent's edges the shape lies (default 0)
//   inside: draw the ring 2 px inside the shape (default false)
//   ringColor: default Theme.ink
import QtQuick
import QtQuick.Templates as T
import Tavero

Rectangle {
    required property T.AbstractButton control
    property real shapeRadius: 0
    property real inset: 0
    property bool inside: false
    property color ringColor: Theme.ink
    // How far the ring's outer edge lies beyond the shape: gap 1 + width 2, or 2 inside.
    readonly property real spread: inside ? -2 : 3
    anchors.fill: parent
    anchors.margins: inset - spread
    radius: Math.max(0, shapeRadius + spread)
    color: "transparent"
    border.width: 2
    border.color: ringColor
    visible: control.visualFocus
}
