import QtQuick
import Zarnik.App

// A short message at the bottom of the window for 4 seconds; a new one
// replaces the one showing.
Rectangle {
    id: toast
    objectName: "toast"
    property string text
    readonly property bool showing: timer.running

    function show(message) {
        text = message
        timer.restart()
    }

    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 24
    width: Math.min(parent.width - 32, label.implicitWidth + 40)
    height: label.implicitHeight + 28
    radius: Theme.toastRadius
    color: Theme.primary
    opacity: timer.running ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 150 } }
    z: 1000

    Text {
        id: label
        anchors.fill: parent
        anchors.margins: 14
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        text: toast.text
        textFormat: Text.PlainText
        color: Theme.onPrimary
        font.pixelSize: 14
        wrapMode: Text.WordWrap
        verticalAlignment: Text.AlignVCenter
    }
    Timer { id: timer; interval: 4000 }
}
