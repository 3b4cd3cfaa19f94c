import QtQuick
import QtQuick.Controls

// A page's list filling what lies below the item at its top.
ListView {
    property Item below
    anchors.top: below.bottom
    anchors.topMargin: 6
    anchors.left: parent.left
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    clip: true
    ScrollBar.vertical: ScrollBar {}
}
