// Two figures of the Home tab side by side, of equal width.
import QtQuick
import Tavero

HomeRowFrame {
    id: row
    required property string label
    required property string value
    required property string secondLabel
    required property string secondValue
    gap: HomeStyle.sectionGap

    Row {
        width: parent.width
        spacing: 12
        HomeStatCard {
            width: (parent.width - parent.spacing) / 2
            label: row.label
            figure: row.value
        }
        HomeStatCard {
            width: (parent.width - parent.spacing) / 2
            label: row.secondLabel
            figure: row.secondValue
        }
    }
}
