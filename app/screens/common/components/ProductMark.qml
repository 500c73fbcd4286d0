// The product mark, scaled to cover its square and clipped to rounded, anti-aliased
// corners. It is drawn from the smallest shipped size (assets/mark/, 8 bits per channel)
// that covers the square at the screen's pixel density; "assets/tavero-mark.png" (512 px)
// only above 192 device pixels.
//   size: side of the square (default 96)
//   radius: corner radius (default 24)
import QtQuick
import Tavero

RoundedImage {
    id: mark
    property real size: 96
    readonly property real devicePixels: size * (Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1)
    width: size
    height: size
    radius: 24
    source: devicePixels <= 48 ? "qrc:/Tavero/assets/mark/tavero-mark-48.png"
          : devicePixels <= 96 ? "qrc:/Tavero/assets/mark/tavero-mark-96.png"
          : devicePixels <= 192 ? "qrc:/Tavero/assets/mark/tavero-mark-192.png"
          : "qrc:/Tavero/assets/tavero-mark.png"
    Accessible.role: Accessible.Graphic
    Accessible.name: "Tavero"
}
