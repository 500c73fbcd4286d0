// A figure of the Home tab on a white panel: the label above the value.
import QtQuick
import Tavero

Panel {
    id: card
    required property string label
    required property string value
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + value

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
            text: card.value
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.ink
            font: HomeStyle.font(26, Font.ExtraBold)
        }
    }
}
