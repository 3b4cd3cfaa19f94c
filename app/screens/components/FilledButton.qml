import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarnik.App

// The filled, pill-shaped main button of a form: white text on deep green
// unless told otherwise, or a small progress ring in place of the text while
// `busy`.
AbstractButton {
    id: button
    property bool busy: false
    property color fill: Theme.primary
    property color ink: Theme.onPrimary
    implicitWidth: Math.max(Theme.buttonMinWidth, label.implicitWidth + 48)
    implicitHeight: 52
    enabled: !busy

    background: Rectangle {
        radius: height / 2
        color: button.fill
        opacity: button.enabled || button.busy ? (button.down ? 0.85 : 1) : 0.4
    }
    contentItem: Item {
        Text {
            id: label
            anchors.centerIn: parent
            visible: !button.busy
            text: button.text
            color: button.ink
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
            Material.accent: button.ink
        }
    }
}
