// The error banner: the session's error text, verbatim, above the tab's content.
import QtQuick
import Tavero

HomeRowFrame {
    id: row
    required property string text
    objectName: "errorBanner"
    gap: HomeStyle.sectionGap

    Rectangle {
        width: parent.width
        implicitHeight: message.implicitHeight + 28
        radius: HomeStyle.bannerRadius
        color: HomeStyle.bannerBackground
        Accessible.role: Accessible.AlertMessage
        Accessible.name: row.text

        Text {
            id: message
            x: 16
            y: 14
            width: parent.width - 32
            text: row.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: HomeStyle.bannerText
            font: HomeStyle.font(14, Font.DemiBold)
        }
    }
}
