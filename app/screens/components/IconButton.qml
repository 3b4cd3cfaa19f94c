import QtQuick
import QtQuick.Controls
import Zarnik.App

// A round icon button: plain, "filled" (white on deep green) or "tonal"
// (green on the secondary container), with an optional tooltip.
AbstractButton {
    id: button
    property string iconName
    property string style: "plain"
    property string tip
    property color iconColor: style === "filled" ? Theme.onPrimary : (style === "tonal" ? Theme.onSecondaryContainer : Theme.primary)
    property real size: 48
    implicitWidth: size
    implicitHeight: size
    hoverEnabled: true

    background: Rectangle {
        radius: height / 2
        color: button.style === "filled" ? Theme.primary
             : button.style === "tonal" ? Theme.secondaryContainer
             : (button.hovered || button.down ? Theme.surfaceContainerHighest : "transparent")
        opacity: button.enabled ? (button.down ? 0.85 : 1) : 0.4
    }
    contentItem: Item {
        Icon { anchors.centerIn: parent; name: button.iconName; size: 24; color: button.iconColor }
    }
    ToolTip.visible: tip !== "" && hovered
    ToolTip.text: tip
    ToolTip.delay: 500
}
