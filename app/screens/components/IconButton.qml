import QtQuick
import QtQuick.Controls
import Zarnik.App

// A round button showing one line icon, with an optional tooltip: plain, or
// "filled" (white on deep green) or "tonal" (on the secondary container).
AbstractButton {
    id: button
    property string iconName
    property string tip
    property string style: "plain"
    property real size: 44
    property color color: style === "filled" ? Theme.onPrimary
                        : style === "tonal" ? Theme.onSecondaryContainer : Theme.primary
    implicitWidth: size
    implicitHeight: size
    hoverEnabled: true
    opacity: enabled ? 1 : 0.4

    background: Rectangle {
        radius: width / 2
        color: button.style === "filled" ? Theme.primary
             : button.style === "tonal" ? Theme.secondaryContainer
             : button.down ? Theme.secondaryContainer : (button.hovered ? Theme.surfaceContainerHighest : "transparent")
        opacity: button.style !== "plain" && button.down ? 0.85 : 1
    }
    contentItem: Item {
        Icon { anchors.centerIn: parent; name: button.iconName; color: button.color; size: 24 }
    }
    ToolTip.visible: tip !== "" && hovered
    ToolTip.text: tip
    ToolTip.delay: 500
}
