import QtQuick
import QtQuick.Controls
import Zarnik.App

// The page a login leads to, titled with the shop's name. The product grid,
// the cart and the menu fill it.
Page {
    id: page
    objectName: "homeScreen"
    background: Rectangle { color: Theme.background }

    header: Rectangle {
        height: 56
        color: Theme.background
        Text {
            objectName: "homeTitle"
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: page.title
            color: Theme.primary
            font.pixelSize: Theme.titleSize
            font.bold: true
        }
    }
}
