import QtQuick
import QtQuick.Controls
import Zarnik.App

// The floating action button at the bottom right of a page: an optional
// icon and a text, white on orange; a small ring in place of both while busy.
AbstractButton {
    id: button
    property string iconName
    property bool busy: false
    enabled: !busy
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    anchors.margins: 24
    implicitHeight: 56
    implicitWidth: Math.max(96, content.implicitWidth + 40)
    z: 10

    background: Rectangle {
        radius: 16
        color: Theme.tertiary
        opacity: button.down ? 0.85 : 1
    }
    contentItem: Item {
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 10
            visible: !button.busy
            Icon {
                visible: button.iconName !== ""
                name: button.iconName
                size: 22
                color: Theme.onTertiary
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: button.text
                color: Theme.onTertiary
                font.pixelSize: 15
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        BusyIndicator {
            anchors.centerIn: parent
            width: 30
            height: 30
            running: button.busy
            visible: button.busy
        }
    }
}
