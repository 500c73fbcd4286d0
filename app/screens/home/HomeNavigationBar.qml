// The home screen's bottom navigation bar: Home, Orders, Kitchen and More, all enabled,
// their labels always shown. The selection is the state's selected tab; pressing a
// destination picks its tab (pressing the selected one changes nothing).
pragma ComponentBehavior: Bound
import QtQuick
import Tavero

Rectangle {
    id: bar
    required property HomeScreenState homeState
    // The platform's texts of the Ctrl+1 … Ctrl+4 shortcuts, in tab order.
    property var shortcutTexts: []

    readonly property string icons: "qrc:/Tavero/assets/icons/"
    readonly property var destinations: [
        { name: "homeTab", label: qsTr("Home"), icon: "outlined/home.svg", selectedIcon: "round/home.svg" },
        { name: "ordersTab", label: qsTr("Orders"), icon: "outlined/receipt_long.svg", selectedIcon: "filled/receipt_long.svg" },
        { name: "kitchenTab", label: qsTr("Kitchen"), icon: "outlined/soup_kitchen.svg", selectedIcon: "filled/soup_kitchen.svg" },
        { name: "moreTab", label: qsTr("More"), icon: "round/grid_view.svg", selectedIcon: "round/grid_view.svg" },
    ]

    implicitHeight: HomeStyle.navigationHeight
    color: Theme.color.surfaceContainer
    Accessible.role: Accessible.PageTabList
    Accessible.name: qsTr("Home screen tabs")

    // Left and Right on a destination pick its neighbour and move the focus there, as the
    // tabs of a desktop tab bar do; the ends do not wrap.
    function selectNext(fromIndex, step) {
        const next = fromIndex + step
        if (next < 0 || next >= destinations.length) return
        homeState.selectedTab = next
        const destination = destinationRepeater.itemAt(next) as Item
        destination.forceActiveFocus(Qt.TabFocusReason)
    }

    Row {
        anchors.fill: parent
        Repeater {
            id: destinationRepeater
            model: bar.destinations
            HomeNavigationDestination {
                required property var modelData
                required property int index
                objectName: modelData.name
                width: bar.width / bar.destinations.length
                text: modelData.label
                iconSource: bar.icons + modelData.icon
                selectedIconSource: bar.icons + modelData.selectedIcon
                selected: bar.homeState.selectedTab === index
                shortcutText: bar.shortcutTexts[index] ?? ""
                onClicked: bar.homeState.selectedTab = index
                onNeighbourRequested: (step) => bar.selectNext(index, step)
            }
        }
    }
}
