// One open bill: the table and "status · channel" on the left, the amount on the right.
import QtQuick
import QtQuick.Layouts
import Tavero

HomeRowFrame {
    id: row
    required property string title
    required property string subtitle
    required property string amount
    gap: HomeStyle.rowGap

    Panel {
        width: parent.width
        topPadding: 14
        bottomPadding: 14
        Accessible.role: Accessible.ListItem
        Accessible.name: row.title + ", " + row.subtitle + ", " + row.amount

        contentItem: RowLayout {
            spacing: 12
            Column {
                Layout.fillWidth: true
                spacing: 3
                Text {
                    width: parent.width
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.ink
                    font: HomeStyle.font(16, Font.Bold)
                }
                Text {
                    width: parent.width
                    text: row.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.muted
                    font: HomeStyle.font(13, Font.Normal)
                }
            }
            Text {
                Layout.alignment: Qt.AlignVCenter
                text: row.amount
                textFormat: Text.PlainText
                color: Theme.ink
                font: HomeStyle.font(16, Font.ExtraBold)
            }
        }
    }
}
