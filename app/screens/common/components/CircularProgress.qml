// An indeterminate circular progress indicator (Material 3), brand orange by default.
//   color: stroke colour (default Theme.brand)
//   strokeWidth: default 4
//   running: spins while true
// Size it with width/height (default 48 x 48); the arc fits the smaller side.
import QtQuick
import Tavero

ProgressArc {
    implicitWidth: 48
    implicitHeight: 48
    color: Theme.brand
    strokeWidth: 4
    Accessible.role: Accessible.ProgressBar
    Accessible.name: qsTr("Loading")
}
