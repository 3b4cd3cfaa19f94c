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
        width: Math.min(implicitWidth, empty.width - 64)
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
            width: parent.width
            text: empty.message
            color: Theme.muted
            font.pixelSize: 15
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }
}
