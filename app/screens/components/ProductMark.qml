// The product mark ("assets/tavero-mark.png"), scaled to cover its square and clipped to
// rounded, anti-aliased corners.
//   size: side of the square (default 96)
//   radius: corner radius (default 24)
import QtQuick
import Tavero

RoundedImage {
    property real size: 96
    width: size
    height: size
    radius: 24
    source: "qrc:/Tavero/assets/tavero-mark.png"
    Accessible.role: Accessible.Graphic
    Accessible.name: "Tavero"
}
