import QtQuick
import Zarnik.App

// The title and grey subtitle of a list row, both cut short with an ellipsis.
Column {
    id: lines
    property string title
    property string subtitle
    // Lets a screen's tests find the subtitle text.
    property string subtitleName
    spacing: 3
    Text {
        width: parent.width
        text: lines.title
        color: Theme.onSurface
        font.pixelSize: 15
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }
    Text {
        objectName: lines.subtitleName
        width: parent.width
        text: lines.subtitle
        color: Theme.muted
        font.pixelSize: 13
        elide: Text.ElideRight
    }
}
