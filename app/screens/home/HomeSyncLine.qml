// The grey line under "Today": the day and how long ago the desk was synced.
import QtQuick
import Tavero

HomeRowFrame {
    id: row
    required property string text
    gap: 16

    Text {
        objectName: "syncLine"
        width: parent.width
        height: Math.max(implicitHeight, metrics.height) // present even when empty
        text: row.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.muted
        font: HomeStyle.font(14, Font.Normal)
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        FontMetrics { id: metrics; font: HomeStyle.font(14, Font.Normal) }
    }
}
