import QtQuick
import Zarnik.App

// A product photo covering the whole box it is given, or the hanger placeholder.
Item {
    id: root
    property string photo

    Rectangle {
        anchors.fill: parent
        visible: !view.hasPicture
        color: Theme.surfaceContainerHighest
        Icon { anchors.centerIn: parent; name: "hanger"; size: 44; color: Theme.outline }
    }
    PhotoView {
        id: view
        anchors.fill: parent
        photo: root.photo
    }
}
