import QtQuick
import Zarnik.App

// The top of a period's list, across its page: the date range bar, what the
// page puts under it (a search field), then the count and sum of the entries.
Column {
    id: top
    property alias from: bar.from
    property alias to: bar.to
    property alias count: totals.count
    property alias sum: totals.sum
    property alias countName: totals.countName
    property alias sumName: totals.sumName
    default property alias extra: middle.data
    signal rangeChanged(date from, date to)

    anchors.left: parent.left
    anchors.right: parent.right
    anchors.top: parent.top
    anchors.leftMargin: 16
    anchors.rightMargin: 16
    spacing: 10

    DateRangeBar {
        id: bar
        objectName: "periodBar"
        width: parent.width
        onRangeChanged: (from, to) => top.rangeChanged(from, to)
    }
    Column {
        id: middle
        width: parent.width
        visible: children.length > 0
    }
    CountAndSum {
        id: totals
        width: parent.width
    }
}
