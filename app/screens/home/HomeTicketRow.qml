// One kitchen ticket (KOT): the table and the status mark, then the items line when there
// is one.
import QtQuick
import QtQuick.Layouts
import Tavero

HomeRowFrame {
    id: row
    required property string title
    required property string badge
    required property string text
    gap: HomeStyle.rowGap
    // The row itself is the list item assistive technology reads: Qt 6.4 gives a control
    // (the panel) the role of its own type whatever role is declared on it, so the panel
    // stays out of the tree.
    Accessible.role: Accessible.ListItem
    Accessible.name: row.text.length > 0 ? row.title + ", " + row.badge + ", " + row.text
                                          : row.title + ", " + row.badge

    Panel {
        width: parent.width
        topPadding: 14
        bottomPadding: 14
        Accessible.ignored: true

        contentItem: Column {
            spacing: 6
            RowLayout {
                width: parent.width
                spacing: 12
                Text {
                    Layout.fillWidth: true
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.ink
                    font: HomeStyle.font(16, Font.Bold)
                }
                Text {
                    Layout.alignment: Qt.AlignVCenter
                    text: row.badge
                    textFormat: Text.PlainText
                    color: Theme.brand
                    font: HomeStyle.font(11, Font.ExtraBold)
                }
            }
            Text {
                width: parent.width
                visible: row.text.length > 0
                text: row.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                // 1.35 times the font size; Qt's proportional mode would multiply the
                // font's own, larger, line spacing.
                lineHeightMode: Text.FixedHeight
                lineHeight: font.pixelSize * 1.35
                color: Theme.muted
                font: HomeStyle.font(14, Font.Normal)
            }
        }
    }
}
