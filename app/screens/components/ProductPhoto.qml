import QtQuick
import Zarnik.App

// A square product photo with corners of 8, or the hanger placeholder.
Item {
    id: root
    property string photo
    property real size: 56
    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        radius: 8
        visible: !view.hasPicture
        color: Theme.surfaceContainerHighest
        Icon { anchors.centerIn: parent; name: "hanger"; size: root.size / 2; color: Theme.outline }
    }
    PhotoView {
        id: view
        anchors.fill: parent
        photo: root.photo
        radius: 8
    }
}
