import QtQuick
import QtQuick.Controls
import Zarnik.App

// A round button showing one line icon, with an optional tooltip.
AbstractButton {
    id: button
    property string iconName
    property string tip
    property color color: Theme.primary
    implicitWidth: 44
    implicitHeight: 44
    hoverEnabled: true
    opacity: enabled ? 1 : 0.4

    background: Rectangle {
        radius: width / 2
        color: button.down ? Theme.secondaryContainer : (button.hovered ? Theme.surfaceContainerHighest : "transparent")
    }
    contentItem: Item {
        Icon { anchors.centerIn: parent; name: button.iconName; color: button.color; size: 24 }
    }
    ToolTip.visible: tip !== "" && hovered
    ToolTip.text: tip
    ToolTip.delay: 500
}
