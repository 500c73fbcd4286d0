// Shown in place of every screen when the local data could not be opened or read at
// start-up: what failed, where the file is and what the user can do. Nothing is deleted or
// retried.
//   reason: the failure's text
//   filePath: the cache file
//   advice: what the user can do, fitted to the failure
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavero

Rectangle {
    id: screen
    property string reason
    property string filePath
    property string advice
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
                objectName: "startupFailureAdvice"
                Layout.fillWidth: true
                text: screen.advice
                font: Theme.font.bodyMedium
                color: Theme.muted
                wrapMode: Text.Wrap
            }
        }
    }
}
