// The sign-in screen: a mobile number and a one-time code (first tab) or an e-mail address
// and a password. Its state and actions live in LoginState; this file holds the layout.
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavero

Rectangle {
    id: screen
    required property SessionController session
    // Where "Create a restaurant account" opens the signup page.
    property T.StackView pageStack
    readonly property alias form: form

    objectName: "loginScreen"
    color: Theme.pageBackground

    function openSignup() {
        if (form.busy || !pageStack) return
        screen.focusBeforeSignup = Window.activeFocusItem
        pageStack.push(Qt.resolvedUrl("../signup/SignupScreen.qml"), { session: screen.session })
    }

    // The control that had the focus when the signup page opened; it gets it back when the
    // page closes, so the screen is exactly as it was (a control keeps the reason it had the
    // focus for, so a keyboard focus shows its ring again: FocusReasonKeeper).
    property Item focusBeforeSignup
    function restoreFocus() {
        if (focusBeforeSignup && focusBeforeSignup.enabled)
            focusBeforeSignup.forceActiveFocus(Qt.OtherFocusReason)
        else
            focusFirstField()
    }
    function focusFirstField() {
        (form.tab === 0 ? phoneField : emailField).forceActiveFocus(Qt.OtherFocusReason)
    }
    Component.onCompleted: focusFirstField()

    // A page of the paged view is shown (to the focus chain and to assistive technology)
    // only while some of it is in view: the other tab's controls are neither reached by
    // Tab nor announced, and both pages show while they slide.
    function pageInView(page) {
        const view = pages.contentItem
        return page.x + page.width > view.contentX + 1 && page.x < view.contentX + view.width - 1
    }

    // A sent code is typed next; back without the code field, the number is.
    readonly property bool codeSent: form.codeSent
    // (Qt 6.4's type information declares Qt.callLater a value, not a method: the check
    // of that one call is off.)
    onCodeSentChanged: Qt.callLater(() => (codeSent ? codeField : phoneField).forceActiveFocus(Qt.TabFocusReason)) // qmllint disable type

    LoginState {
        id: form
        session: screen.session
    }

    ScrollingColumn {
        id: scroller
        objectName: "loginScroller"
        anchors.fill: parent
        contentHeight: Math.max(height, column.implicitHeight + 48)

        ColumnLayout {
            id: column
            width: Math.min(420, scroller.width - 48)
            // On whole pixels, so 1-px outlines and the tab indicator stay sharp.
            x: Math.round((scroller.width - width) / 2)
            y: Math.max(24, Math.round((scroller.height - implicitHeight) / 2))
            spacing: 0

            ProductMark {
                Layout.alignment: Qt.AlignHCenter
                size: 84
                radius: 22
            }
            T.Label {
                Layout.fillWidth: true
                Layout.topMargin: 16
                text: "Tavero"
                horizontalAlignment: Text.AlignHCenter
                font.family: Theme.fontFamily
                font.pixelSize: 34
                font.weight: Font.ExtraBold
                font.letterSpacing: -0.6
                color: Theme.ink
            }
            T.Label {
                objectName: "loginTagline"
                Layout.fillWidth: true
                Layout.topMargin: 6
                text: "Works online and offline — session and desk stay on this device."
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 14
                // 1.35 times the font size; Qt's proportional mode would multiply the
                // font's own, larger, line spacing.
                lineHeightMode: Text.FixedHeight
                lineHeight: font.pixelSize * 1.35
                color: Theme.muted
            }
            BrandTabBar {
                id: tabs
                objectName: "loginTabs"
                Layout.fillWidth: true
                Layout.topMargin: 24
                currentIndex: form.tab
                onCurrentIndexChanged: form.tab = currentIndex
                BrandTabButton { objectName: "phoneTab"; text: "Phone" }
                BrandTabButton { objectName: "emailTab"; text: "Email" }
            }
            PagedView {
                id: pages
                objectName: "loginPages"
                // Not a stop of its own: Tab goes straight to the page's controls.
                activeFocusOnTab: false
                Layout.fillWidth: true
                Layout.preferredHeight: 280
                currentIndex: form.tab
                onCurrentIndexChanged: form.tab = currentIndex

                // Phone: the number, then the code once one was sent. Each page is a silent
                // focus scope: while the form is busy its disabled button's focus rests here
                // unannounced, and comes back to the button when it is enabled again.
                SilentFocusScope {
                    id: phonePage
                    visible: screen.pageInView(phonePage)
                    ColumnLayout {
                        anchors.fill: parent
                        anchors.topMargin: 20
                        anchors.bottomMargin: 8
                        spacing: 14
                        TextInputField {
                            id: phoneField
                            objectName: "phoneField"
                            Layout.fillWidth: true
                            label: "Mobile number"
                            hint: "10-digit Indian number"
                            prefixText: "+91 "
                            inputMethodHints: Qt.ImhDialableCharactersOnly
                            text: form.phone
                            onTextEdited: form.phone = text
                            onAccepted: nextItemInFocusChain().forceActiveFocus(Qt.TabFocusReason)
                        }
                        TextInputField {
                            id: codeField
                            objectName: "loginCodeField"
                            Layout.fillWidth: true
                            visible: form.codeSent
                            label: "6-digit code"
                            maximumLength: 6
                            inputMethodHints: Qt.ImhDigitsOnly
                            text: form.code
                            onTextEdited: form.code = text
                            onAccepted: if (!form.busy) form.verifyPhoneCode()
                        }
                        Item { Layout.fillHeight: true }
                        FilledButton {
                            objectName: "phoneButton"
                            Layout.fillWidth: true
                            text: form.phoneActionLabel
                            busy: form.busy
                            enabled: !form.busy
                            onClicked: form.phoneAction()
                        }
                        TextButton {
                            Layout.alignment: Qt.AlignHCenter
                            Layout.topMargin: -6
                            visible: form.codeSent
                            enabled: !form.busy
                            text: "Use a different number"
                            onClicked: form.useDifferentNumber()
                        }
                    }
                }

                // Email: the address and the password.
                SilentFocusScope {
                    id: emailPage
                    visible: screen.pageInView(emailPage)
                    ColumnLayout {
                        anchors.fill: parent
                        anchors.topMargin: 20
                        anchors.bottomMargin: 8
                        spacing: 14
                        TextInputField {
                            id: emailField
                            objectName: "emailField"
                            Layout.fillWidth: true
                            label: "Email"
                            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                            text: form.email
                            onTextEdited: form.email = text
                            onAccepted: passwordField.forceActiveFocus(Qt.TabFocusReason)
                        }
                        TextInputField {
                            id: passwordField
                            objectName: "passwordField"
                            Layout.fillWidth: true
                            label: "Password"
                            obscured: true
                            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData
                            text: form.password
                            onTextEdited: form.password = text
                            onAccepted: if (!form.busy) form.passwordLogin()
                        }
                        Item { Layout.fillHeight: true }
                        FilledButton {
                            objectName: "emailButton"
                            Layout.fillWidth: true
                            text: "Log in"
                            busy: form.busy
                            enabled: !form.busy
                            onClicked: form.passwordLogin()
                        }
                    }
                }
            }
            MessageLine {
                objectName: "errorLine"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                Layout.topMargin: 8
                visible: form.hasError
                error: true
                text: form.error
            }
            MessageLine {
                objectName: "noticeLine"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                Layout.topMargin: 8
                visible: form.hasNotice
                text: form.notice
            }
            TextButton {
                objectName: "createAccountButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 12
                text: "Create a restaurant account"
                enabled: !form.busy
                onClicked: screen.openSignup()
            }
        }
    }
}
