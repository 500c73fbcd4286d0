// A white panel with a title above a grey text: the cache note, the empty tabs, the venue.
import QtQuick
import Tavero

HomeRowFrame {
    id: row
    required property string title
    required property string text
    gap: HomeStyle.sectionGap
    // The row is the label assistive technology reads (a control such as the panel gets the
    // role of its own type in Qt 6.4, whatever is declared), so the panel stays out.
    Accessible.role: Accessible.StaticText
    Accessible.name: row.title + ". " + row.text

    Panel {
        width: parent.width
        Accessible.ignored: true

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
