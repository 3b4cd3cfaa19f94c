import QtQuick
import QtQuick.Controls
import Zarnik.App

// A pill-shaped chip with an optional leading icon; a selected chip (a
// choice chip's current choice) is filled.
AbstractButton {
    id: chip
    property string iconName
    property bool selected: false
    implicitHeight: 36
    implicitWidth: row.implicitWidth + 28
    hoverEnabled: true

    background: Rectangle {
        radius: height / 2
        color: chip.selected ? Theme.primary
             : (chip.down ? Theme.secondaryContainer : (chip.hovered ? Theme.surfaceContainerHighest : Theme.surface))
        border.width: 1
        border.color: chip.selected ? Theme.primary : Theme.outline
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Icon {
                visible: chip.iconName !== ""
                name: chip.iconName
                color: chip.selected ? Theme.onPrimary : Theme.primary
                size: 18
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: chip.text
                color: chip.selected ? Theme.onPrimary : Theme.primary
                font.pixelSize: 14
                font.weight: Font.Medium
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
