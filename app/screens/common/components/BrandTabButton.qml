// One tab of a BrandTabBar: its label in the title-small type, coloured by the bar.
//   text: the label
import QtQuick
import QtQuick.Templates as T
import Tavero

T.TabButton {
    id: control
    readonly property var bar: T.TabBar.tabBar

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 48
    padding: 12
    font: Theme.font.titleSmall
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    // Return and Enter press it as Space does; focus given back keeps its reason (and ring).
    ReturnKeyPress.enabled: true
    FocusReasonKeeper.enabled: true
    // Left and Right select the neighbouring tab and take the focus there.
    Keys.onLeftPressed: if (control.bar) control.bar.selectNext(T.TabBar.index, -1)
    Keys.onRightPressed: if (control.bar) control.bar.selectNext(T.TabBar.index, 1)

    contentItem: Text {
        text: control.text
        font: control.font
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: !control.bar ? Theme.ink
               : control.checked ? control.bar.selectedLabelColor : control.bar.labelColor
        Behavior on color { enabled: !!control.bar && control.bar.shown; ColorAnimation { duration: 150 } }
    }

    background: Item {
        implicitHeight: 48
        StateLayer {
            control: control
            style: Theme.textButton
            color: control.bar ? control.bar.indicatorColor : Theme.brand
        }
        // Inside the tab, so neighbouring tabs' rings never overlap.
        FocusRing { control: control; shapeRadius: 8; inset: 4 }
    }
}
