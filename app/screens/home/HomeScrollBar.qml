// A thin vertical scroll bar for the home body, shown while the list moves or is hovered.
import QtQuick
import QtQuick.Templates as T
import Tavero

T.ScrollBar {
    id: control
    implicitWidth: 10
    padding: 2
    minimumSize: 0.05
    visible: size < 1.0
    Accessible.name: qsTr("Scroll the desk")

    contentItem: Rectangle {
        implicitWidth: 6
        radius: width / 2
        color: Theme.muted
        opacity: control.pressed ? 0.7 : control.active || control.hovered ? 0.45 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
}
