import QtQuick
import Zarnik.App

// A page's title bar: back, the title, and the page's actions at the right.
Rectangle {
    id: bar
    property string title
    default property alias actions: actionRow.data
    signal back()
    implicitHeight: 56
    color: Theme.background

    IconButton {
        id: backButton
        objectName: "backButton"
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        iconName: "arrow_back"
        onClicked: bar.back()
    }
    Text {
        objectName: "pageTitle"
        anchors.left: backButton.right
        anchors.leftMargin: 8
        anchors.right: actionRow.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        color: Theme.primary
        font.pixelSize: Theme.titleSize
        font.bold: true
        elide: Text.ElideRight
    }
    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
    }
}
