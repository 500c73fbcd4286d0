// One destination of the home screen's navigation bar: an icon in a pill-shaped indicator
// above a label that is always shown. The selected destination shows its filled (or
// rounded) icon on the secondary container.
import QtQuick
import QtQuick.Templates as T
import Tavero

T.TabButton {
    id: control
    // Selection follows the screen's state; a press only asks for it (see HomeNavigationBar).
    required property bool selected
    required property url iconSource
    required property url selectedIconSource
    // The platform's text of the destination's shortcut ("Ctrl+2"), told to assistive
    // technology as the description (Qt 6.4's bridge carries no key binding for it).
    property string shortcutText

    implicitHeight: HomeStyle.navigationHeight
    checked: selected
    focusPolicy: Qt.StrongFocus
    // A page tab for assistive technology. Qt 6.4 gives a control the role of its own type
    // whatever role is declared, hence a TabButton; it is no checkable button of a group here:
    // the selection follows the screen's state only.
    checkable: false
    autoExclusive: false
    Accessible.role: Accessible.PageTab
    // Assistive technology can press it as before (a page tab has no press action by itself).
    Accessible.onPressAction: control.clicked()
    Accessible.name: text
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.description: shortcutText
    // Return and Enter press it as Space does; focus given back keeps its reason (and ring).
    ReturnKeyPress.enabled: true
    FocusReasonKeeper.enabled: true
    // Left and Right pick the neighbouring destination (see HomeNavigationBar).
    signal neighbourRequested(int step)
    Keys.onLeftPressed: neighbourRequested(-1)
    Keys.onRightPressed: neighbourRequested(1)

    contentItem: Item {
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 12
            width: HomeStyle.indicatorWidth
            height: HomeStyle.indicatorHeight
            radius: height / 2
            color: control.checked ? Theme.color.secondaryContainer : "transparent"
            Behavior on color { ColorAnimation { duration: 150 } }

            StateLayer {
                control: control
                style: Theme.textButton
                radius: parent.radius
                color: Theme.color.onSurface
            }
            FocusRing { control: control; shapeRadius: parent.radius }

            TintedIcon {
                anchors.centerIn: parent
                source: control.checked ? control.selectedIconSource : control.iconSource
                sourceSize.width: 24
                sourceSize.height: 24
                color: control.checked ? Theme.color.onSecondaryContainer : Theme.color.onSurfaceVariant
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            // 4 below the indicator.
            y: 12 + HomeStyle.indicatorHeight + 4
            text: control.text
            font: Theme.font.labelMedium // weight 500, selected or not
            color: control.checked ? Theme.color.onSurface : Theme.color.onSurfaceVariant
        }
    }

    background: Item {}
}
