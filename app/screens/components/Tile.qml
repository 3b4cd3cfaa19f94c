import QtQuick
import Zarnik.App

// A figure card: a muted label over a large value.
Item {
    id: tile
    property string label
    property string value
    property color color: Theme.primary

    implicitWidth: 160
    implicitHeight: 14 + labelText.height + 4 + valueText.height + 14

    Rectangle {
        anchors.fill: parent
        radius: Theme.cardRadius
        color: Theme.surface
        border.width: Theme.cardBorder
        border.color: Theme.outlineVariant
    }

    Text {
        id: labelText
        x: 14
        y: 14
        width: parent.width - 28
        text: tile.label
        color: Theme.muted
        font.pixelSize: 12
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Text {
        id: valueText
        x: 14
        y: labelText.y + labelText.height + 4
        width: parent.width - 28
        height: 26
        text: tile.value
        color: tile.color
        font.pixelSize: 19
        font.weight: Font.ExtraBold
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 8
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
    }
}
