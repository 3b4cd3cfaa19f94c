import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarnik.App

// How many barcode labels of each variant: a search, minus / count / plus per
// variant, "Same as stock", the labels that will not scan, and the print button.
Page {
    id: page
    objectName: "labelPrintScreen"
    readonly property LabelPrintScreenState screenState: labels

    background: Rectangle { color: Theme.background }

    LabelPrintScreenState { id: labels }

    header: TitleBar {
        title: "Barcode Labels"
        onBack: labels.back()
        Button {
            objectName: "sameAsStockButton"
            text: "Same as stock"
            flat: true
            Material.foreground: Theme.secondary
            font.capitalization: Font.MixedCase
            onClicked: labels.sameAsStock()
        }
    }

    Column {
        id: top
        x: 16
        y: 8
        width: parent.width - 32
        spacing: 8
        Field {
            objectName: "labelSearch"
            width: parent.width
            hint: "Search"
            text: labels.search
            onTextChanged: labels.search = text
        }
        Rectangle {
            objectName: "labelProblems"
            width: parent.width
            visible: labels.labelProblems.length > 0
            height: visible ? problemColumn.implicitHeight + 20 : 0
            radius: Theme.cardRadius
            color: Theme.surface
            border.width: 1
            border.color: Theme.error
            Column {
                id: problemColumn
                x: 14
                y: 10
                width: parent.width - 28
                spacing: 2
                Text {
                    text: "These labels will not scan:"
                    font.pixelSize: 14
                    font.bold: true
                    color: Theme.error
                }
                Repeater {
                    model: labels.labelProblems
                    Text {
                        objectName: "labelProblem"
                        required property string modelData
                        width: problemColumn.width
                        text: modelData
                        font.pixelSize: 13
                        color: Theme.error
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "labelList"
        anchors.top: top.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: labels.rows
        bottomMargin: 96
        ScrollBar.vertical: ScrollBar {}
        delegate: Item {
            id: line
            objectName: "labelLine"
            required property var variantId
            required property string title
            required property string subtitle
            required property int copies
            width: list.width
            height: 60
            Column {
                x: 20
                width: parent.width - controls.width - 48
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "labelTitle"
                    width: parent.width
                    text: line.title
                    font.pixelSize: 15
                    color: Theme.onSurface
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "labelSubtitle"
                    width: parent.width
                    text: line.subtitle
                    font.pixelSize: 13
                    color: Theme.muted
                    elide: Text.ElideRight
                }
            }
            Row {
                id: controls
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                IconButton {
                    objectName: "minusButton"
                    iconName: "remove"
                    enabled: line.copies > 0
                    onClicked: labels.minus(line.variantId)
                }
                Text {
                    objectName: "copiesText"
                    width: 40
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: line.copies
                    font.pixelSize: 16
                    font.bold: true
                    color: Theme.onSurface
                }
                IconButton {
                    objectName: "plusButton"
                    iconName: "add"
                    onClicked: labels.plus(line.variantId)
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                x: 16
                width: parent.width - 32
                height: 1
                color: Theme.outlineVariant
            }
        }
    }

    FloatingButton {
        objectName: "printSheetButton"
        iconName: "print"
        visible: labels.total !== 0
        text: labels.printText
        onClicked: labels.print()
    }
}
