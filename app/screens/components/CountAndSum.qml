import QtQuick
import Zarnik.App

// How many entries a list shows, at the left, and their bold sum at the right.
Item {
    property alias count: countLabel.text
    property alias sum: sumLabel.text
    property alias countName: countLabel.objectName
    property alias sumName: sumLabel.objectName
    implicitHeight: 28

    Text {
        id: countLabel
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.muted
        font.pixelSize: 14
    }
    Text {
        id: sumLabel
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.primary
        font.pixelSize: 16
        font.bold: true
    }
}
