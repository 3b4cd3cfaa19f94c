import QtQuick
import Zarnik.App

// One row of a report card: the label on the left, the amount on the right.
// An indented row is set in and grey; a bold row is bold on both sides.
Item {
    id: figure
    property string label
    property string amount
    property bool bold: false
    property bool indented: false
    property color amountColor: Theme.onSurface

    width: parent ? parent.width : 300
    implicitHeight: Math.max(labelText.implicitHeight, amountText.implicitHeight) + 10

    Text {
        id: labelText
        x: figure.indented ? 16 : 0
        width: parent.width - x - amountText.implicitWidth - 12
        anchors.verticalCenter: parent.verticalCenter
        text: figure.label
        color: figure.indented ? Theme.muted : Theme.onSurface
        font.pixelSize: 15
        font.bold: figure.bold
        elide: Text.ElideRight
    }
    Text {
        id: amountText
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: figure.amount
        color: figure.amountColor
        font.pixelSize: 15
        font.bold: figure.bold
    }
}
