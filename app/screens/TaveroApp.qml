// The root of the application: the one listener of the session. Its single slot shows the
// splash while the session loads, the home screen while it is signed in and the login
// screen otherwise. The slot keeps its screen (and so the screen's state) for as long as
// the kind of screen stays the same. Pages such as signup open on the page stack above
// the slot and stay there until they close themselves.
import QtQuick
import QtQuick.Templates as T
import Tavero

Rectangle {
    id: app
    required property SessionController session
    // Set by start-up when the local data could not be opened: shown instead of any screen.
    property string startupFailure
    property string startupFailureFile
    property string startupFailureAdvice

    readonly property string screenKind: startupFailure.length > 0 ? "failure"
                                       : session.loading ? "splash"
                                       : session.isSignedIn ? "home" : "login"
    readonly property alias pageStack: pages
    // The screen shown: the item of the slot's loader.
    readonly property QtObject screen: slot.item

    objectName: "taveroApp"
    color: Theme.pageBackground

    // Ctrl stands for Command on macOS, so this is Cmd+Q there.
    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }

    T.StackView {
        id: pages
        anchors.fill: parent
        // In the root's focus chain from the start: a screen made before the stack took in its
        // first item still gets the focus it asks for.
        focus: true

        // A silent focus scope: while one screen replaces another in the slot, the focus rests
        // here unannounced, and the page stack hands it straight back to the screen's control.
        initialItem: SilentFocusScope {
            focus: true // the stack's focus, also before the stack takes this item in
            // Back on the slot's screen after a page closed: its focus returns to where it was,
            // from the start of the slide, so it passes from the page's control to the screen's.
            T.StackView.onActivating: app.restoreScreenFocus(app.screen)
            // Two loaders take turns as the slot: the one that is not makes the home screen
            // out of sight while the splash is still shown (see makeHomeOutOfSight). The slot
            // has the focus only when its screen gives a control of its own the focus (the
            // login and home screens do): a screen without one (the splash) leaves it on the
            // silent scope, not on the slot, which would be announced as the page stack.
            Loader {
                id: firstLoader
                anchors.fill: parent
                z: app.slot === firstLoader ? 1 : 0
                onLoaded: if (app.slot !== firstLoader) app.incomingLoaded()
            }
            Loader {
                id: secondLoader
                anchors.fill: parent
                z: app.slot === secondLoader ? 1 : 0
                onLoaded: if (app.slot !== secondLoader) app.incomingLoaded()
            }
        }

        pushEnter: Transition {
            ParallelAnimation {
                NumberAnimation { property: "x"; from: pages.width * 0.15; to: 0; duration: 220; easing.type: Easing.OutCubic }
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180 }
            }
        }
        pushExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 1; duration: 220 } }
        popEnter: Transition { NumberAnimation { property: "opacity"; from: 1; to: 1; duration: 200 } }
        popExit: Transition {
            ParallelAnimation {
                NumberAnimation { property: "x"; from: 0; to: pages.width * 0.15; duration: 200; easing.type: Easing.InCubic }
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 }
            }
        }
    }

    // The slot's screen, made anew whenever the kind of screen changes (never twice for the
    // same kind), from its file with its properties. Inline components would need qualified
    // access to this file's ids, and Qt 6.4's Loader does not make bound components. Each
    // file is part of the module, so the build fails without it. Start-up sets the failure's
    // texts before the kind turns to "failure".
    property string shownKind
    // Set by start-up while its window is not up yet and the stored token is being read:
    // the slot stays empty until then, so a start without a stored session makes the login
    // screen first and never a splash that it would not show.
    property bool holdingFirstScreen
    onHoldingFirstScreenChanged: showScreen()
    // The login and home screens restore their focus themselves. They are called by name,
    // not by type: naming LoginScreen or HomeScreen in this file would make its compilation
    // load both screens and all they import before the first frame, which shows neither.
    function restoreScreenFocus(screen) {
        if (screen && typeof screen.restoreFocus === "function")
            screen.restoreFocus()
    }
    property Loader slot: firstLoader
    readonly property Loader spareLoader: slot === firstLoader ? secondLoader : firstLoader
    function showScreen() {
        if (holdingFirstScreen || screenKind === shownKind)
            return
        const previousKind = shownKind
        shownKind = screenKind
        // The screen that goes may hold the focus: it rests on the silent scope around the
        // slot while the next screen is made (not on the page stack, which a screen reader
        // would announce), and the next screen takes it from there.
        slot.focus = false
        dropIncoming()
        // Only in a window on screen, whose frames make the hidden screen and show it.
        if (screenKind === "home" && previousKind === "splash" && app.Window.visibility !== Window.Hidden)
            makeHomeOutOfSight()
        else
            showKind()
        prepareNext()
    }
    // A stored session's desk (100,000 bills, say) makes the home screen's creation and first
    // frame take two frames' time or more: made at once, the window would stand still that
    // long. So the splash stays, its spinner turning, while the spare loader makes the home
    // screen bit by bit between frames, invisible beneath it; once a frame has laid out and
    // taken in the hidden screen, the next one only has to show it, and the splash goes.
    property bool incomingWaitsForFrame
    function makeHomeOutOfSight() {
        spareLoader.opacity = 0
        spareLoader.asynchronous = true
        spareLoader.setSource(Qt.resolvedUrl("home/HomeScreen.qml"), { session: session })
    }
    function incomingLoaded() {
        if (spareLoader.asynchronous)
            incomingWaitsForFrame = true
    }
    Connections {
        target: app.Window.window
        enabled: app.incomingWaitsForFrame
        // Emitted as a frame begins, before its layout: this frame takes in the hidden
        // screen, and once it has been handed to the renderer (the event loop runs again) the
        // screen is shown in the next. (Qt 6.4's type information declares Qt.callLater a
        // value, not a method.)
        function onAfterAnimating() {
            app.incomingWaitsForFrame = false
            Qt.callLater(app.revealIncoming) // qmllint disable type
        }
    }
    function revealIncoming() {
        if (!spareLoader.asynchronous || spareLoader.status !== Loader.Ready)
            return // dropped meanwhile
        const shown = slot
        slot = spareLoader
        slot.opacity = 1
        slot.asynchronous = false
        shown.source = ""
    }
    // Forgets a screen still being made out of sight: another kind of screen came first.
    function dropIncoming() {
        incomingWaitsForFrame = false
        if (spareLoader.asynchronous || spareLoader.status !== Loader.Null) {
            spareLoader.asynchronous = false
            spareLoader.source = ""
            spareLoader.opacity = 1
        }
    }
    function showKind() {
        if (screenKind === "failure")
            slot.setSource(Qt.resolvedUrl("StartupFailure.qml"), { reason: startupFailure, filePath: startupFailureFile, advice: startupFailureAdvice })
        else if (screenKind === "splash")
            slot.setSource(Qt.resolvedUrl("Splash.qml"))
        else if (screenKind === "home")
            slot.setSource(Qt.resolvedUrl("home/HomeScreen.qml"), { session: session })
        else
            slot.setSource(Qt.resolvedUrl("login/LoginScreen.qml"), { session: session, pageStack: pages })
    }
    onScreenKindChanged: showScreen()
    // While the splash waits for the session, the home screen (what a stored session shows
    // next) is compiled on the QML loader's thread, and the login screen after it (what a
    // refused session shows); while the login screen is shown, the home screen (what a
    // sign-in shows next). The login screen is compiled from the start too, alongside the
    // reading of the stored token, as a start without a stored session shows it first. Held
    // here so that they stay compiled, and each asked for once.
    property Component preparedLogin
    property Component preparedHome
    function prepareLogin() {
        if (!preparedLogin)
            preparedLogin = Qt.createComponent(Qt.resolvedUrl("login/LoginScreen.qml"), Component.Asynchronous)
    }
    function prepareHome() {
        if (!preparedHome)
            preparedHome = Qt.createComponent(Qt.resolvedUrl("home/HomeScreen.qml"), Component.Asynchronous)
    }
    function prepareNext() {
        if (shownKind === "splash" || shownKind === "login")
            prepareHome()
        if (shownKind === "splash")
            prepareLogin()
    }
    Component.onCompleted: {
        if (holdingFirstScreen)
            prepareLogin()
        showScreen()
    }
}
