// The signup page, opened above the login screen: name, restaurant and either a verified
// mobile number (first tab) or an e-mail address and a password. Its state and actions
// live in SignupState; this file holds the layout. It closes itself after a signup.
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavero

// A silent focus scope: the page stack focuses the page itself, and while the form is busy
// its disabled button's focus rests here, unannounced, until the button is enabled again.
SilentFocusScope {
    id: page
    required property SessionController session
    readonly property alias form: form

    objectName: "signupScreen"

    Rectangle {
        anchors.fill: parent
        color: Theme.pageBackground
    }

    SignupState {
        id: form
        session: page.session
        onCloseRequested: {
            const stack = page.T.StackView.view
            if (stack && stack.currentItem === page) stack.pop()
        }
    }

    // The first field takes the focus when the page opens, straight from the control that
    // opened it (at the start of the slide, before the screen beneath hides and would leave
    // the focus to the page stack); after a code was sent, the code field does. Escape leaves
    // the page like its back control.
    T.StackView.onActivating: nameField.forceActiveFocus(Qt.OtherFocusReason)
    readonly property bool codeSent: form.codeSent
    // (Qt 6.4's type information declares Qt.callLater a value, not a method: the check
    // of that one call is off.)
    onCodeSentChanged: if (codeSent) Qt.callLater(() => codeField.forceActiveFocus(Qt.TabFocusReason)) // qmllint disable type
    Shortcut {
        sequence: "Escape"
        enabled: page.T.StackView.status === T.StackView.Active
        onActivated: form.close()
    }

    TopBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        title: "Create account"
        backEnabled: true
        onBackClicked: form.close()
    }

    ScrollingColumn {
        id: scroller
        objectName: "signupScroller"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(420, scroller.width - 48)
            x: Math.round((scroller.width - width) / 2) // on whole pixels
            y: 24
            spacing: 14

            BrandTabBar {
                Layout.fillWidth: true
                Layout.bottomMargin: 6
                currentIndex: form.tab
                onCurrentIndexChanged: form.tab = currentIndex
                BrandTabButton { objectName: "signupPhoneTab"; text: "Phone" }
                BrandTabButton { objectName: "signupEmailTab"; text: "Email" }
            }
            // Qt has no "capitalise each word" hint for input methods; the names are sent
            // as typed (trimmed).
            TextInputField {
                id: nameField
                objectName: "nameField"
                focus: true // the page's first focus, when the stack focuses the page
                Layout.fillWidth: true
                label: "Your name"
                text: form.name
                onTextEdited: form.name = text
            }
            TextInputField {
                objectName: "restaurantField"
                Layout.fillWidth: true
                label: "Restaurant name"
                text: form.restaurant
                onTextEdited: form.restaurant = text
            }
            TextInputField {
                objectName: "signupEmailField"
                Layout.fillWidth: true
                visible: form.tab === 1
                label: "Email"
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                text: form.email
                onTextEdited: form.email = text
            }
            TextInputField {
                objectName: "signupPasswordField"
                Layout.fillWidth: true
                visible: form.tab === 1
                label: "Password (8+ characters)"
                obscured: true
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData
                text: form.password
                onTextEdited: form.password = text
            }
            TextInputField {
                objectName: "signupPhoneField"
                Layout.fillWidth: true
                visible: form.tab === 0
                label: "Mobile number"
                prefixText: "+91 "
                inputMethodHints: Qt.ImhDialableCharactersOnly
                text: form.phone
                onTextEdited: form.phone = text
            }
            TextInputField {
                id: codeField
                objectName: "signupCodeField"
                Layout.fillWidth: true
                visible: form.tab === 0 && form.codeSent
                label: "6-digit code"
                maximumLength: 6
                inputMethodHints: Qt.ImhDigitsOnly
                text: form.code
                onTextEdited: form.code = text
            }
            MessageLine {
                objectName: "signupErrorLine"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                visible: form.hasError
                error: true
                text: form.error
            }
            MessageLine {
                objectName: "signupNoticeLine"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                visible: form.hasNotice
                text: form.notice
            }
            FilledButton {
                objectName: "signupButton"
                Layout.fillWidth: true
                Layout.topMargin: 6
                text: form.mainActionLabel
                busy: form.busy
                enabled: !form.busy
                onClicked: form.mainAction()
            }
        }
    }
}
