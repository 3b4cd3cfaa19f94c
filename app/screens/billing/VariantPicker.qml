import QtQuick
import QtQuick.Controls
import Zarnik.App

// Picks one variant: a search field over the list of every variant with its
// product. Titled by the opener (the page's `title`). A tap answers that
// variant; Back answers nothing.
Page {
    id: page
    objectName: "variantPicker"
    property var result
    readonly property VariantPickerState screenState: picker

    background: Rectangle { color: Theme.background }

    VariantPickerState { id: picker }
    Component.onCompleted: picker.reload()

    header: TitleBar {
        objectName: "pickerTitleBar"
        title: page.title
        onBack: picker.back()
    }

    Item {
        id: searchRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        anchors.topMargin: 4
        height: searchField.implicitHeight
        Field {
            id: searchField
            objectName: "pickerSearch"
            anchors.left: parent.left
            anchors.right: parent.right
            hint: "Name, size, color or barcode"
            autofocus: true
            onTextChanged: picker.search = text
        }
        Icon {
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            color: Theme.muted
        }
    }

    ListView {
        id: list
        objectName: "pickerList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: searchRow.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 8
        clip: true
        model: picker.rows
        ScrollBar.vertical: ScrollBar {}
        delegate: ItemDelegate {
            id: row
            objectName: "pickerRow"
            required property int index
            required property string photo
            required property string name
            required property string subtitle
            required property string price
            width: list.width
            height: 68
            onClicked: picker.choose(row.index)
            contentItem: Item {
                ProductPhoto {
                    id: thumb
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    size: 44
                    photo: row.photo
                }
                Column {
                    anchors.left: thumb.right
                    anchors.leftMargin: 14
                    anchors.right: priceText.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Text {
                        objectName: "pickerRowName"
                        width: parent.width
                        text: row.name
                        color: Theme.onSurface
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "pickerRowSubtitle"
                        width: parent.width
                        text: row.subtitle
                        color: Theme.muted
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                }
                Text {
                    id: priceText
                    objectName: "pickerRowPrice"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.price
                    color: Theme.primary
                    font.pixelSize: 15
                    font.bold: true
                }
            }
        }
    }

    Empty {
        objectName: "pickerEmpty"
        anchors.centerIn: list
        width: list.width
        visible: picker.loaded && picker.rows.count === 0
        message: "No items found. Add a product in Stock first."
    }
}
