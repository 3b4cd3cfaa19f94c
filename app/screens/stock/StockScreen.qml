import QtQuick
import QtQuick.Controls
import Zarnik.App

// Every product with its variants, a search, the low-stock chip and the
// totals; a tap expands a product, the pencil and "New product" open the editor.
Page {
    id: page
    objectName: "stockScreen"
    property var result
    readonly property StockScreenState screenState: stock

    background: Rectangle { color: Theme.background }

    StockScreenState { id: stock }

    header: TitleBar {
        title: "Stock"
        onBack: stock.back()
        IconButton {
            objectName: "findByBarcodeButton"
            iconName: "barcode_scan"
            tip: "Find by barcode"
            onClicked: stock.scanFind()
        }
        IconButton {
            objectName: "printLabelsButton"
            iconName: "print"
            tip: "Print barcode labels"
            visible: stock.canPrintLabels
            onClicked: stock.printLabels()
        }
    }

    Column {
        id: top
        x: 16
        y: 8
        width: parent.width - 32
        spacing: 4
        Field {
            objectName: "stockSearch"
            width: parent.width
            label: "Search"
            hint: "Product, size, color, barcode"
            text: stock.search
            onTextChanged: stock.search = text
        }
        Item {
            width: parent.width
            height: lowChip.height
            Chip {
                id: lowChip
                objectName: "lowStockChip"
                text: stock.lowChipText
                checkable: true
                checked: stock.lowOnly
                onClicked: stock.lowOnly = !stock.lowOnly
                background: Rectangle {
                    radius: height / 2
                    color: stock.lowOnly ? Theme.secondaryContainer : Theme.surface
                    border.width: 1
                    border.color: Theme.outline
                }
            }
            Text {
                objectName: "stockTotals"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: stock.totalsText
                color: Theme.onSurface
                font.pixelSize: 14
            }
        }
    }

    Empty {
        objectName: "stockEmpty"
        anchors.top: top.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: stock.loaded && list.count === 0
        message: "No products. Press + below to add a product."
    }

    ListView {
        id: list
        objectName: "stockList"
        anchors.top: top.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: stock.products
        spacing: 6
        bottomMargin: 96
        ScrollBar.vertical: ScrollBar {}
        delegate: Rectangle {
            id: entry
            objectName: "productEntry"
            required property var productId
            required property string name
            required property string subtitle
            required property string photo
            required property bool expanded
            required property var variants
            x: 16
            width: list.width - 32
            height: column.implicitHeight + 20
            radius: Theme.cardRadius
            color: Theme.surface
            border.width: Theme.cardBorder
            border.color: Theme.outlineVariant
            TapHandler { onTapped: stock.toggle(entry.productId) }
            Column {
                id: column
                x: 12
                y: 10
                width: parent.width - 24
                spacing: 6
                Item {
                    width: parent.width
                    height: 48
                    ProductPhoto {
                        objectName: "productPhoto"
                        size: 48
                        photo: entry.photo
                        TapHandler {
                            enabled: entry.photo !== ""
                            onTapped: Photos.show(entry.photo)
                        }
                    }
                    Column {
                        x: 60
                        width: parent.width - 120
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            objectName: "productName"
                            width: parent.width
                            text: entry.name
                            font.pixelSize: 16
                            font.bold: true
                            color: Theme.onSurface
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "productSubtitle"
                            width: parent.width
                            text: entry.subtitle
                            font.pixelSize: 13
                            color: Theme.muted
                            elide: Text.ElideRight
                        }
                    }
                    IconButton {
                        objectName: "editProductButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        iconName: "edit"
                        tip: "Edit"
                        visible: stock.canEdit
                        onClicked: stock.editProduct(entry.productId)
                    }
                }
                Repeater {
                    model: entry.expanded ? entry.variants : []
                    delegate: Item {
                        id: line
                        objectName: "variantLine"
                        required property var modelData
                        width: column.width
                        height: 40
                        Column {
                            x: 60
                            width: parent.width - 140
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                objectName: "variantTitle"
                                text: line.modelData.title
                                font.pixelSize: 14
                                color: Theme.onSurface
                            }
                            Text {
                                objectName: "variantSubtitle"
                                text: line.modelData.subtitle
                                font.pixelSize: 12
                                color: Theme.muted
                            }
                        }
                        Text {
                            objectName: "variantStock"
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: line.modelData.stock
                            font.pixelSize: 16
                            font.bold: true
                            color: line.modelData.low ? Theme.error : Theme.onSurface
                        }
                    }
                }
            }
        }
    }

    FloatingButton {
        objectName: "newProductButton"
        iconName: "add"
        visible: stock.canEdit
        text: "New product"
        onClicked: stock.newProduct()
    }
}
