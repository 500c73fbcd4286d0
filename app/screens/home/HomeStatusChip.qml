// The top bar's status chip: "Online" in green or "Offline · cached" in near-black, with a
// white label. Compact (24 high) and not interactive.
import QtQuick
import Tavero

Rectangle {
    id: chip
    required property bool online
    required property string label

    implicitWidth: text.implicitWidth + 20
    implicitHeight: 24
    radius: 8
    color: online ? HomeStyle.onlineChip : HomeStyle.offlineChip
    Accessible.role: Accessible.StaticText
    Accessible.name: label

    Text {
        id: text
        anchors.centerIn: parent
        text: chip.label
        color: HomeStyle.chipLabel
        font: HomeStyle.font(11, Font.Bold)
    }
}
