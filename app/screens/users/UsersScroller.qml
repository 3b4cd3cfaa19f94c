import QtQuick
import QtQuick.Controls

// The body of the users screens: fills its page with a centred column, at most
// maxWidth wide, that scrolls when it is longer than the page.
Flickable {
    id: scroller
    property real maxWidth
    property alias spacing: column.spacing
    default property alias content: column.data

    anchors.fill: parent
    contentWidth: width
    contentHeight: column.implicitHeight + 120
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        width: Math.min(scroller.maxWidth, scroller.width - 32)
    }
}
