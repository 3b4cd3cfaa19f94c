import QtQuick
import QtQuick.Controls
import Zarnik.App

// A pill-shaped chip with an optional leading icon.
AbstractButton {
    id: chip
    property string iconName
    implicitHeight: 36
    implicitWidth: row.implicitWidth + 28
    hoverEnabled: true

    background: Rectangle {
        radius: height / 2
        color: chip.down ? Theme.secondaryContainer : (chip.hovered ? Theme.surfaceContainerHighest : Theme.surface)
        border.width: 1
        border.color: Theme.outline
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Icon {
                visible: chip.iconName !== ""
                name: chip.iconName
                color: Theme.primary
                size: 18
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: chip.text
                color: Theme.primary
                font.pixelSize: 14
                font.weight: Font.Medium
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
