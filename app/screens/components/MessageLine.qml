// A line of feedback under a form, semi-bold: the error in Theme.errorAccent or a notice in
// Theme.muted. A Label, so screen readers hear it.
//   text; error: true for the error style
import QtQuick
import QtQuick.Templates as T
import Tavero

T.Label {
    property bool error: false
    font.family: Theme.fontFamily
    font.pixelSize: Theme.font.bodyMedium.pixelSize
    font.weight: Font.DemiBold
    color: error ? Theme.errorAccent : Theme.muted
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignLeft
}
