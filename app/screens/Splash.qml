// The splash shown while the session is being restored: the mark, the name and a spinner,
// centred on the page. No controls.
import QtQuick
import Tavero

Rectangle {
    objectName: "splash"
    color: Theme.pageBackground

    Column {
        anchors.centerIn: parent
        ProductMark {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 96
            radius: 24
        }
        Item { width: 1; height: 18 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Tavero"
            font.family: Theme.fontFamily
            font.pixelSize: 28
            font.weight: Font.ExtraBold
            color: Theme.ink
        }
        Item { width: 1; height: 16 }
        CircularProgress {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 28
            height: 28
            strokeWidth: 2.6
            color: Theme.brand
        }
    }
}
