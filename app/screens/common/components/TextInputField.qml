// The theme's text field: white fill, rounded outline (1.0 wide 0xFFE7E5E4, 1.4 wide brand
// orange on focus, radius 14), insets 16/14, and a label that floats onto the outline
// with a gap of 4 around it once the field has focus or text.
//   label: the floating label ("Mobile number")
//   hint: shown inside the empty field while the label floats (optional)
//   prefixText: display-only text in front of the input once the label floats ("+91 ")
//   obscured: shows each character as "•"
// Everything else is TextField's own: text, maximumLength, inputMethodHints, accepted().
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Tavero

T.TextField {
    id: control
    property string label
    property string hint
    property string prefixText
    property bool obscured: false
    readonly property var style: Theme.field
    readonly property bool floating: activeFocus || length > 0 || preeditText.length > 0

    // The body text's line height of the type scale: 24 for bodyLarge.
    readonly property real lineHeight: 24
    // True once the field has been on screen: what it shows first is drawn at once, and
    // only later changes animate (no frames spent animating the first layout).
    property bool shown: false
    Connections {
        target: control.Window.window
        enabled: !control.shown
        function onFrameSwapped() { control.shown = true }
    }

    implicitWidth: Math.max(implicitBackgroundWidth, 280)
    implicitHeight: Math.max(lineHeight, contentHeight) + topPadding + bottomPadding
    topPadding: style.verticalInset
    bottomPadding: style.verticalInset
    leftPadding: style.horizontalInset + (prefix.visible ? prefix.implicitWidth : 0)
    rightPadding: style.horizontalInset
    verticalAlignment: TextInput.AlignVCenter

    font: style.font
    color: style.text
    selectionColor: Theme.color.primaryContainer
    selectedTextColor: Theme.color.onPrimaryContainer
    placeholderTextColor: style.label
    echoMode: obscured ? TextInput.Password : TextInput.Normal
    passwordCharacter: "•"
    passwordMaskDelay: 0
    selectByMouse: true
    Accessible.name: label
    // The name again, for the accessible object of an obscured field (SecretFieldAccessible):
    // Qt 6.4's Accessible attached object withholds the name of a password field.
    readonly property string accessibleName: label
    // What the field shows around the typed text, read after its name: "+91 10-digit Indian
    // number". Qt 6.4's text field sets its placeholder text (none here) as the description
    // when accessibility turns on, over this one; the handler puts this one back.
    readonly property string accessibleDescription: (prefixText + hint).trim()
    Accessible.description: accessibleDescription
    Accessible.onDescriptionChanged: if (Accessible.description !== accessibleDescription)
                                         Accessible.description = accessibleDescription

    cursorDelegate: Rectangle {
        id: cursor
        width: 2
        color: control.style.focusOutline
        visible: control.activeFocus && control.selectionStart === control.selectionEnd
        // It blinks only while the window has the keyboard; otherwise it stays drawn and the
        // window draws nothing while it waits.
        readonly property bool blinking: visible && control.Window.active
        onBlinkingChanged: if (!blinking) opacity = 1
        SequentialAnimation on opacity {
            running: cursor.blinking
            loops: Animation.Infinite
            NumberAnimation { to: 0; duration: 0 }
            PauseAnimation { duration: 530 }
            NumberAnimation { to: 1; duration: 0 }
            PauseAnimation { duration: 530 }
        }
    }

    Text {
        id: prefix
        visible: control.prefixText.length > 0 && control.floating
        x: control.style.horizontalInset
        y: control.topPadding
        height: control.height - control.topPadding - control.bottomPadding
        verticalAlignment: Text.AlignVCenter
        text: control.prefixText
        font: control.font
        color: control.style.label
    }

    Text {
        visible: control.hint.length > 0 && control.floating && control.length === 0
        x: control.leftPadding
        y: control.topPadding
        height: control.height - control.topPadding - control.bottomPadding
        verticalAlignment: Text.AlignVCenter
        text: control.hint
        font: control.font
        color: control.style.label
        elide: Text.ElideRight
        width: control.width - control.leftPadding - control.rightPadding
    }

    // The label: inside the field at rest, on the top edge (at 3/4 size) once floating.
    Text {
        id: floatingLabel
        readonly property real restY: (control.height - height) / 2
        readonly property real floatY: -height / 2
        text: control.label
        font: control.font
        color: control.activeFocus ? control.style.focusOutline : control.style.label
        transformOrigin: Item.Left
        scale: control.floating ? 0.75 : 1
        x: control.style.horizontalInset
        y: control.floating ? floatY : restY
        width: implicitWidth
        Behavior on scale { enabled: control.shown; NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        Behavior on y { enabled: control.shown; NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
    }

    background: OutlineFrame {
        implicitWidth: 280
        implicitHeight: control.lineHeight + 2 * control.style.verticalInset
        fill: control.style.fill
        radius: control.style.radius
        outline: control.activeFocus ? control.style.focusOutline : control.style.outline
        outlineWidth: control.activeFocus ? control.style.focusOutlineWidth : control.style.outlineWidth
        gapStart: control.style.horizontalInset - control.style.labelGap
        gapWidth: control.floating && control.label.length > 0
                  ? floatingLabel.implicitWidth * 0.75 + 2 * control.style.labelGap : 0
        opacity: control.enabled ? 1 : Theme.disabledContentOpacity
    }
}
