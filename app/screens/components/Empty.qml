import QtQuick
import Zarnik.App

// The message of an empty list, centred under an inbox icon.
FadeSlideIn {
    id: empty
    property string message
    index: 0
    implicitWidth: column.implicitWidth + 64
    implicitHeight: column.implicitHeight + 64

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 14
        Rectangle {
            width: 72
            height: 72
            radius: 36
            color: Theme.secondaryContainer
            anchors.horizontalCenter: parent.horizontalCenter
            Icon { anchors.centerIn: parent; name: "inbox"; size: 34; color: Theme.secondary }
        }
        Text {
            width: Math.ceil(Math.min(unwrapped.advanceWidth + 1, Math.max(0, empty.width - 64)))
            anchors.horizontalCenter: parent.horizontalCenter
            text: empty.message
            color: Theme.muted
            font.pixelSize: 15
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            TextMetrics { id: unwrapped; text: empty.message; font.pixelSize: 15 }
        }
    }
}
