// A section heading: "Today" (size 22) or a counted heading such as "Open bills (3)" (20).
import QtQuick
import Tavero

HomeRowFrame {
    id: row
    required property string title
    property real size: 20
    gap: HomeStyle.rowGap

    Text {
        width: parent.width
        topPadding: 4
        text: row.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.ink
        font: HomeStyle.font(row.size, Font.ExtraBold)
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}
