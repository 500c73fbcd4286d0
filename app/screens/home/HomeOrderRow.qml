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
    // The row itself is the list item assistive technology reads: Qt 6.4 gives a control
    // (the panel) the role of its own type whatever role is declared on it, so the panel
    // stays out of the tree.
    Accessible.role: Accessible.ListItem
    Accessible.name: row.title + ", " + row.subtitle + ", " + row.amount

    Panel {
        width: parent.width
        topPadding: 14
        bottomPadding: 14
        Accessible.ignored: true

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
