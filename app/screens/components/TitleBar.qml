import QtQuick
import QtQuick.Controls
import Zarnik.App

// A screen's title bar: the back arrow, the title (18, bold) and the
// screen's own buttons at the right (`actions: [ IconButton { ... } ]`).
Rectangle {
    id: bar
    property string title
    property bool showBack: true
    property alias actions: actionRow.data
    signal back()

    implicitHeight: 56
    color: Theme.background

    IconButton {
        id: backButton
        objectName: bar.objectName + "Back"
        visible: bar.showBack
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        iconName: "arrow_back"
        onClicked: bar.back()
    }
    Text {
        anchors.left: bar.showBack ? backButton.right : parent.left
        anchors.leftMargin: bar.showBack ? 4 : 20
        anchors.right: actionRow.left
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
