// A line of feedback under a form, semi-bold: the error in Theme.errorAccent or a notice in
// Theme.muted. Read-only but selectable, so a code or an error can be copied; screen
// readers hear it as static text.
//   text; error: true for the error style
import QtQuick
import Tavero

SelectableText {
    property bool error: false
    font.family: Theme.fontFamily
    font.pixelSize: Theme.font.bodyMedium.pixelSize
    font.weight: Font.DemiBold
    color: error ? Theme.errorAccent : Theme.muted
    horizontalAlignment: Text.AlignLeft
}
