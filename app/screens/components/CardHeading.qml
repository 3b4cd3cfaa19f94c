import QtQuick
import Zarnik.App

// The bold title and the quieter line under it that head a list's card or
// row; both cut short at the width they are given.
Column {
    id: heading
    property string title
    property string subtitle
    property string titleName
    property string subtitleName
    property color subtitleColor: Theme.muted
    property real subtitleLineHeight: 1.0
    property int textFormat: Text.AutoText
    property int titleSize: 16
    property int titleWeight: Font.Bold
    spacing: 4

    Text {
        objectName: heading.titleName
        width: parent.width
        text: heading.title
        textFormat: heading.textFormat
        color: Theme.onSurface
        font.pixelSize: heading.titleSize
        font.weight: heading.titleWeight
        elide: Text.ElideRight
    }
    Text {
        objectName: heading.subtitleName
        width: parent.width
        text: heading.subtitle
        textFormat: heading.textFormat
        color: heading.subtitleColor
        font.pixelSize: 13
        lineHeight: heading.subtitleLineHeight
        elide: Text.ElideRight
    }
}
