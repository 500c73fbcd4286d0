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
    implicitWidth: HomeStyle.maxContentWidth
    implicitHeight: column.implicitHeight + gap

    Column {
        id: column
        width: Math.min(HomeStyle.maxContentWidth, frame.width - 2 * HomeStyle.sidePadding)
        x: Math.round((frame.width - width) / 2)
    }
}
