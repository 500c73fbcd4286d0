// The flat, white top bar: title at the start, optional back control, actions at the end.
//   title: the title text
//   backEnabled: shows the back arrow; backClicked() when it is pressed
//   actions (default property): items placed at the end, e.g. IconButtons
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavero

T.ToolBar {
    id: control
    property string title
    property bool backEnabled: false
    default property alias actions: actionRow.data
    signal backClicked()

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Theme.topBar.height
    leftPadding: backEnabled ? 4 : 16
    rightPadding: 4

    // Built as a property, not in the deferred content item, so that the actions' row can
    // have the id the default property needs.
    readonly property RowLayout content: RowLayout {
        spacing: 4
        IconButton {
            objectName: "backButton"
            visible: control.backEnabled
            iconSource: "qrc:/Tavero/assets/icons/filled/arrow_back.svg"
            iconColor: Theme.topBar.foreground
            toolTip: qsTr("Back")
            onClicked: control.backClicked()
        }
        Text {
            Layout.fillWidth: true
            Layout.leftMargin: control.backEnabled ? 8 : 0
            text: control.title
            font: Theme.topBar.titleFont
            color: Theme.topBar.foreground
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Row {
            id: actionRow
            Layout.alignment: Qt.AlignVCenter
        }
    }

    contentItem: content

    background: Rectangle {
        color: Theme.topBar.background
    }
}
