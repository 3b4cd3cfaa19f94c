import QtQuick
import QtQuick.Controls

// A page's body: fills the page with a centred column, at most maxWidth wide,
// that scrolls when it is longer than the page. A form starts at the top; a
// `centred` one (the login and e-mail steps) sits in the middle while it fits.
Flickable {
    id: scroller
    property real maxWidth
    property bool centred: false
    property alias spacing: column.spacing
    default property alias content: column.data

    anchors.fill: parent
    contentWidth: width
    contentHeight: centred ? Math.max(height, column.implicitHeight + 48) : column.implicitHeight + 120
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        y: scroller.centred ? Math.max(24, (scroller.height - implicitHeight) / 2) : 8
        width: Math.min(scroller.maxWidth, scroller.width - (scroller.centred ? 48 : 32))
    }
}
