import QtQuick
import QtQuick.Controls
import Zarnik.App

// A product's photo, fields, the sizes/colours generator and one card per
// variant, with Save floating over the bottom; the bin deletes the product.
Page {
    id: page
    objectName: "productEditScreen"
    property var product
    property var result
    readonly property ProductEditScreenState screenState: productState

    background: Rectangle { color: Theme.background }

    ProductEditScreenState {
        id: productState
        product: page.product
    }

    header: TitleBar {
        title: productState.title
        onBack: productState.back()
        IconButton {
            objectName: "deleteButton"
            iconName: "bin"
            tip: "Delete product"
            visible: !productState.isNew
            enabled: !productState.busy
            onClicked: productState.deleteProduct()
        }
    }

    component Card: Rectangle {
        default property alias content: inner.data
        width: parent.width
        height: inner.implicitHeight + 24
        radius: Theme.cardRadius
        color: Theme.surface
        border.width: Theme.cardBorder
        border.color: Theme.outlineVariant
        Column {
            id: inner
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 2
        }
    }

    ScrollColumn {
        objectName: "productEditContent"
        maxWidth: 720
        spacing: 6

        Row {
            spacing: 16
            ProductPhoto {
                objectName: "photoTile"
                size: 96
                photo: productState.photo
                TapHandler { onTapped: productState.tapPhoto() }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Text {
                    objectName: "photoLabel"
                    text: productState.photoLabel
                    font.bold: true
                    font.pixelSize: 15
                    color: Theme.onSurface
                }
                Row {
                    spacing: 8
                    Button {
                        objectName: "photoButton"
                        font.capitalization: Font.MixedCase
                        text: productState.photoButtonText
                        enabled: !productState.addingPhoto
                        onClicked: productState.pickPhoto()
                    }
                    Button {
                        objectName: "removePhotoButton"
                        font.capitalization: Font.MixedCase
                        text: "Remove"
                        visible: !productState.isNew && productState.photo !== ""
                        onClicked: productState.removePhoto()
                    }
                }
            }
        }

        Field {
            objectName: "nameField"
            width: parent.width
            label: "Product name (e.g. Men Cotton Shirt)"
            text: productState.name
            onTextChanged: productState.name = text
        }
        Row {
            width: parent.width
            spacing: 8
            Field {
                objectName: "categoryField"
                width: (parent.width - 8) / 2
                label: "Category (Shirt, Jeans...)"
                text: productState.category
                onTextChanged: productState.category = text
            }
            Field {
                objectName: "brandField"
                width: (parent.width - 8) / 2
                label: "Brand"
                text: productState.brand
                onTextChanged: productState.brand = text
            }
        }
        Row {
            width: parent.width
            spacing: 8
            Field {
                objectName: "hsnField"
                width: (parent.width - 8) / 2
                label: "HSN code"
                text: productState.hsn
                onTextChanged: productState.hsn = text
            }
            Column {
                width: (parent.width - 8) / 2
                Text { text: "GST"; color: Theme.muted; font.pixelSize: 12 }
                ComboBox {
                    id: gstBox
                    objectName: "gstBox"
                    width: parent.width
                    model: productState.gstChoices
                    currentIndex: productState.gstIndex
                    displayText: currentIndex < 0 ? "" : currentText
                    onActivated: (index) => productState.gstIndex = index
                    indicator: Icon {
                        x: gstBox.width - width - 12
                        y: (gstBox.height - height) / 2
                        name: "expand_more"
                        size: 20
                        color: Theme.muted
                    }
                }
            }
        }

        Card {
            Text {
                text: "Quick add sizes and colors"
                font.bold: true
                font.pixelSize: 15
                color: Theme.onSurface
            }
            Field {
                objectName: "sizesField"
                width: parent.width
                label: "Sizes (comma separated: S, M, L, XL)"
                text: productState.sizesText
                onTextChanged: productState.sizesText = text
            }
            Field {
                objectName: "colorsField"
                width: parent.width
                label: "Colors (comma separated: Red, Blue)"
                text: productState.colorsText
                onTextChanged: productState.colorsText = text
            }
            Row {
                width: parent.width
                spacing: 8
                Field {
                    objectName: "purchaseRateField"
                    width: (parent.width - 16) / 3
                    number: true
                    label: "Purchase rate"
                    text: productState.purchaseRate
                    onTextChanged: productState.purchaseRate = text
                }
                Field {
                    objectName: "saleRateField"
                    width: (parent.width - 16) / 3
                    number: true
                    label: "Sale rate / MRP"
                    text: productState.saleRate
                    onTextChanged: productState.saleRate = text
                }
                Field {
                    objectName: "stockOfEachField"
                    width: (parent.width - 16) / 3
                    number: true
                    label: "Stock of each"
                    text: productState.stockOfEach
                    onTextChanged: productState.stockOfEach = text
                }
            }
            Button {
                objectName: "createVariantsButton"
                font.capitalization: Font.MixedCase
                text: "Create variants"
                onClicked: productState.generate()
            }
        }

        Text {
            objectName: "variantsHeading"
            text: productState.variantsHeading
            font.bold: true
            font.pixelSize: 16
            color: Theme.onSurface
        }

        Repeater {
            objectName: "variantRows"
            model: productState.rows
            delegate: Card {
                id: rowCard
                objectName: "variantRow"
                required property var modelData
                required property int index
                Row {
                    width: parent.width
                    spacing: 8
                    Field {
                        objectName: "rowSize"
                        width: (parent.width - 64) / 2
                        label: "Size"
                        text: rowCard.modelData.size
                        onTextChanged: productState.setRowField(rowCard.index, "size", text)
                    }
                    Field {
                        objectName: "rowColor"
                        width: (parent.width - 64) / 2
                        label: "Color"
                        text: rowCard.modelData.color
                        onTextChanged: productState.setRowField(rowCard.index, "color", text)
                    }
                    IconButton {
                        objectName: "rowRemove"
                        anchors.verticalCenter: parent.verticalCenter
                        iconName: "close"
                        color: Theme.error
                        tip: "Remove"
                        onClicked: productState.removeRow(rowCard.index)
                    }
                }
                Row {
                    width: parent.width
                    spacing: 8
                    Field {
                        objectName: "rowPurchase"
                        width: (parent.width - 16) / 3
                        number: true
                        label: "Purchase"
                        text: rowCard.modelData.purchase
                        onTextChanged: productState.setRowField(rowCard.index, "purchase", text)
                    }
                    Field {
                        objectName: "rowSale"
                        width: (parent.width - 16) / 3
                        number: true
                        label: "MRP"
                        text: rowCard.modelData.sale
                        onTextChanged: productState.setRowField(rowCard.index, "sale", text)
                    }
                    Field {
                        objectName: "rowStock"
                        width: (parent.width - 16) / 3
                        number: true
                        label: "Stock"
                        text: rowCard.modelData.stock
                        onTextChanged: productState.setRowField(rowCard.index, "stock", text)
                    }
                }
                Row {
                    width: parent.width
                    spacing: 8
                    Field {
                        objectName: "rowBarcode"
                        width: parent.width - 56
                        label: "Barcode (blank = auto)"
                        text: rowCard.modelData.barcode
                        onTextChanged: productState.setRowField(rowCard.index, "barcode", text)
                    }
                    IconButton {
                        objectName: "rowScan"
                        anchors.verticalCenter: parent.verticalCenter
                        iconName: "barcode_scan"
                        tip: "Scan the barcode printed on the product"
                        onClicked: productState.scanRow(rowCard.index)
                    }
                }
            }
        }

        Button {
            objectName: "addVariantButton"
            font.capitalization: Font.MixedCase
            text: "Add another variant"
            onClicked: productState.addRow()
        }
    }

    FilledButton {
        objectName: "saveButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        text: "Save"
        enabled: productState.canSave
        busy: productState.busy
        onClicked: productState.save()
    }
}
