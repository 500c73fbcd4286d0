// The home screen's top bar: the venue's name above the user's name, then the status chip
// and the Refresh and Log out actions.
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavero

T.ToolBar {
    id: bar
    required property HomeScreenState homeState
    // The platform's text of the Refresh shortcut ("Ctrl+R"), told to assistive technology.
    property string refreshShortcutText
    // The user line's metrics, so that the line keeps its height when the name is empty.
    readonly property FontMetrics userLineMetrics: FontMetrics { font: HomeStyle.font(12, Font.Medium) }

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Theme.topBar.height
    leftPadding: 16
    rightPadding: 8

    contentItem: RowLayout {
        spacing: 4

        Column {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            Text {
                objectName: "venueTitle"
                width: parent.width
                text: bar.homeState.title
                font: HomeStyle.font(17, Font.Bold)
                color: Theme.topBar.foreground
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "userLine"
                width: parent.width
                height: Math.max(implicitHeight, bar.userLineMetrics.height) // kept when the name is empty
                text: bar.homeState.userName
                font: HomeStyle.font(12, Font.Medium)
                color: Theme.muted
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        HomeStatusChip {
            objectName: "statusChip"
            Layout.alignment: Qt.AlignVCenter
            Layout.rightMargin: 4
            online: bar.homeState.online
            label: bar.homeState.statusLabel
        }

        IconButton {
            objectName: "refreshButton"
            iconSource: "qrc:/Tavero/assets/icons/round/sync.svg"
            iconColor: Theme.topBar.foreground
            toolTip: qsTr("Refresh")
            // Qt 6.4's bridge carries no key binding for a Qt Quick item: the description says it.
            Accessible.description: bar.refreshShortcutText
            onClicked: bar.homeState.refresh()
        }

        IconButton {
            objectName: "logoutButton"
            iconSource: "qrc:/Tavero/assets/icons/round/logout.svg"
            iconColor: Theme.topBar.foreground
            toolTip: qsTr("Log out")
            onClicked: bar.homeState.logout()
        }
    }

    background: Rectangle {
        color: Theme.topBar.background
    }
}
