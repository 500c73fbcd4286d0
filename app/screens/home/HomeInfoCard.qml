// A white panel with a title above a grey text: the cache note, the empty tabs, the venue.
import QtQuick
import Tavero

HomeRowFrame {
    id: row
    required property string title
    required property string text
    gap: HomeStyle.sectionGap

    Panel {
        width: parent.width
        Accessible.role: Accessible.StaticText
        Accessible.name: row.title + ". " + row.text

        contentItem: Column {
            spacing: 8
            Text {
                width: parent.width
                text: row.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.ink
                font: HomeStyle.font(16, Font.Bold)
            }
            Text {
                objectName: "infoCardText"
                width: parent.width
                text: row.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                // 1.4 times the font size (see HomeTicketRow).
                lineHeightMode: Text.FixedHeight
                lineHeight: font.pixelSize * 1.4
                color: Theme.muted
                font: HomeStyle.font(14, Font.Normal)
            }
        }
    }
}
