// Read-only text that the user can select with the mouse or the keyboard and copy (Ctrl+C);
// plain text, wrapped, out of the Tab chain, heard by screen readers as static text.
import QtQuick
import Tavero

TextEdit {
    readOnly: true
    selectByMouse: true
    selectByKeyboard: true
    activeFocusOnTab: false
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    selectionColor: Theme.color.primaryContainer
    selectedTextColor: Theme.color.onPrimaryContainer
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
