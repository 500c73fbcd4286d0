// A figure of the Home tab on a white panel: the label above the value.
import QtQuick
import Tavero

// The card is the label assistive technology reads: Qt 6.4 gives a control (the panel) the
// role of its own type whatever role is declared on it, so the panel stays out of the tree.
Item {
    id: card
    required property string label
    // Not "value": the accessibility layer takes an item's value property for the value of a
    // slider or a spin box and reports each change as one, which the AT-SPI bridge refuses
    // for a label (and says so on the console). A new figure is a new name instead.
    required property string figure
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + figure
    implicitWidth: panel.implicitWidth
    implicitHeight: panel.implicitHeight

    Panel {
        id: panel
        width: parent.width
        Accessible.ignored: true

        contentItem: Column {
            spacing: 6
            Text {
                width: parent.width
                text: card.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.muted
                font: HomeStyle.font(13, Font.DemiBold)
            }
            Text {
                width: parent.width
                text: card.figure
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.ink
                font: HomeStyle.font(26, Font.ExtraBold)
            }
        }
    }
}
