import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarnik.App

// The filled, pill-shaped main button of a form: white text on deep green, or
// a small progress ring in place of the text while `busy`.
AbstractButton {
    id: button
    property bool busy: false
    implicitWidth: Math.max(Theme.buttonMinWidth, label.implicitWidth + 48)
    implicitHeight: 52
    enabled: !busy

    background: Rectangle {
        radius: height / 2
        color: Theme.primary
        opacity: button.enabled || button.busy ? (button.down ? 0.85 : 1) : 0.4
    }
    contentItem: Item {
        Text {
            id: label
            anchors.centerIn: parent
            visible: !button.busy
            text: button.text
            color: Theme.onPrimary
            font.pixelSize: 16
            font.bold: true
        }
        BusyIndicator {
            objectName: button.objectName + "Busy"
            anchors.centerIn: parent
            width: 30
            height: 30
            running: button.busy
            visible: button.busy
            Material.accent: Theme.onPrimary
        }
    }
}
