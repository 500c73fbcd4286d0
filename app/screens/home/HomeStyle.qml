// The home screen's own sizes and the few colours that only it uses. Everything shared
// (page, ink, grey, brand, panels) comes from Theme.
pragma Singleton
import QtQuick
import Tavero

QtObject {
    // Status chip of the top bar.
    readonly property color onlineChip: "#1F7A4D"
    readonly property color offlineChip: Theme.ink
    readonly property color chipLabel: "white"
    // The error banner above a tab's content.
    readonly property color bannerText: "#8A2E12"
    readonly property color bannerBackground: "#FFE8E0"
    readonly property real bannerRadius: 12

    // The body: side padding, the widest a column of panels grows on a large window, and
    // the gap below each kind of row.
    readonly property real sidePadding: 16
    readonly property real maxContentWidth: 760
    readonly property real rowGap: 8
    readonly property real sectionGap: 12

    // Pull-to-refresh: the disc behind the spinner, and how far the list must be pulled past its top to start a refresh.
    readonly property color pullDisc: Theme.panel.color
    readonly property real pullThreshold: 72

    // The bottom navigation bar (Material 3).
    readonly property real navigationHeight: 80
    readonly property real indicatorWidth: 64
    readonly property real indicatorHeight: 32

    function font(pixelSize, weight) {
        return Qt.font({ family: Theme.fontFamily, pixelSize: pixelSize, weight: weight })
    }
}
