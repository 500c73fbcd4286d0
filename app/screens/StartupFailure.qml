// Shown in place of every screen when the local data could not be opened or read at
// start-up: what failed and where the file is. Nothing is deleted or retried.
//   reason: the failure's text
//   filePath: the cache file
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavero

Rectangle {
    id: screen
    property string reason
    property string filePath
    color: Theme.pageBackground

    Panel {
        anchors.centerIn: parent
        width: Math.min(520, screen.width - 48)
        padding: 24

        ColumnLayout {
            width: parent.width
            spacing: 12
            ProductMark {
                Layout.alignment: Qt.AlignLeft
                size: 48
                radius: 12
            }
            T.Label {
                Layout.fillWidth: true
                text: "Tavero could not open its data on this device"
                font: Theme.font.headlineSmall
                color: Theme.ink
                wrapMode: Text.Wrap
            }
            // The reason and the path can be selected and copied, e.g. into a support request.
            SelectableText {
                objectName: "startupFailureReason"
                Layout.fillWidth: true
                text: screen.reason
                font: Theme.font.bodyMedium
                color: Theme.errorAccent
            }
            SelectableText {
                objectName: "startupFailureFile"
                Layout.fillWidth: true
                text: "File: " + screen.filePath
                font: Theme.font.bodyMedium
                color: Theme.ink
                wrapMode: TextEdit.WrapAnywhere
            }
            T.Label {
                Layout.fillWidth: true
                // Opening the file may have narrowed its permissions to the owner (it holds the
                // sign-in token); its contents are never touched on this path.
                text: "Tavero changed nothing that the file holds; at most it made the file private to your user account. Check that the file and its folder can be read and written, then start Tavero again."
                font: Theme.font.bodyMedium
                color: Theme.muted
                wrapMode: Text.Wrap
            }
        }
    }
}
