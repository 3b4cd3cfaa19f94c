import QtQuick
import Zarnik.App

// A card of the reports screen: a small icon and its title in large bold
// type, then the rows given as its children.
Rectangle {
    id: card
    property string title
    property string iconName
    default property alias rows: body.data

    implicitHeight: body.y + body.implicitHeight + 16
    radius: Theme.cardRadius
    color: Theme.surface
    border.width: Theme.cardBorder
    border.color: Theme.outlineVariant

    Row {
        id: heading
        x: 16
        y: 16
        spacing: 10
        Icon {
            name: card.iconName
            size: 22
            color: Theme.secondary
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: card.title
            color: Theme.primary
            font.pixelSize: 18
            font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Column {
        id: body
        x: 16
        y: heading.y + heading.height + 10
        width: card.width - 32
        spacing: 2
    }
}
