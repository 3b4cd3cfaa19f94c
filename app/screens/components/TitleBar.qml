import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarnik.App

// The bar over a pushed screen: back, the title, and the screen's own
// buttons on the right (its children).
Rectangle {
    id: bar
    property string title
    signal back()
    default property alias actions: actionRow.data
    implicitHeight: 56
    color: Theme.background

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 10
        spacing: 4
        RoundButton {
            objectName: "backButton"
            flat: true
            onClicked: bar.back()
            contentItem: Icon { name: "arrow_back"; color: Theme.primary; size: 22 }
        }
        Text {
            objectName: "screenTitle"
            Layout.fillWidth: true
            text: bar.title
            color: Theme.primary
            font.pixelSize: Theme.titleSize
            font.bold: true
            elide: Text.ElideRight
        }
        Row {
            id: actionRow
            spacing: 4
        }
    }
}
