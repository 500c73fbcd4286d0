// The frame of one row of the home body: as wide as the list, its content in a centred
// column (padded at the sides, no wider than a comfortable reading width), and a gap below.
//   gap: the space below the row
//   children: the row's content, stacked in the column
import QtQuick
import Tavero

Item {
    id: frame
    property real gap: 0
    default property alias content: column.data

    width: ListView.view ? ListView.view.width : implicitWidth

    // Screen readers read the list's rows in the order of its children; each row keeps its
    // place in that order (see ReadingOrder), also when the list reuses it for another row.
    // A row in the list's pool stays visible where it was; it goes last, out of the tree.
    readonly property bool readingRow: true
    property bool pooled: false
    Accessible.ignored: pooled
    ListView.onPooled: { pooled = true; ReadingOrder.place(frame) }
    ListView.onReused: { pooled = false; ReadingOrder.place(frame) }
    onYChanged: ReadingOrder.place(frame)
    onVisibleChanged: ReadingOrder.place(frame)
    implicitWidth: HomeStyle.maxContentWidth
    implicitHeight: column.implicitHeight + gap

    Column {
        id: column
        width: Math.min(HomeStyle.maxContentWidth, frame.width - 2 * HomeStyle.sidePadding)
        x: Math.round((frame.width - width) / 2)
    }
}
