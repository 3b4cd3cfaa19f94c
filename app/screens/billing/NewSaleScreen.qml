import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Zarnik.App

// The new bill: the barcode row, the lines, the customer details, the payment
// mode and the totals in one scrolling column, and the floating save button.
Page {
    id: page
    objectName: "newSaleScreen"
    property alias startLines: newSale.startLines
    property alias customerName: newSale.customerName
    property alias customerPhone: newSale.customerPhone
    // A ScreenCallback, called with every bill saved here.
    property var onSaved
    readonly property NewSaleScreenState screenState: newSale

    background: Rectangle { color: Theme.background }

    NewSaleScreenState {
        id: newSale
        savedCallback: page.onSaved
        onChanged: {
            if (barcodeField.editor && barcodeField.editor.text !== barcode) barcodeField.editor.text = barcode
        }
        onBarcodeFocusWanted: barcodeField.editor.forceActiveFocus()
        onEditRequested: (index, title, qty, rate, discountPct) => editDialog.edit(index, title, qty, rate, discountPct)
    }

    // Open from the start when the opener named the customer.
    property bool customerOpen: false
    Component.onCompleted: customerOpen = newSale.customerName !== ""

    header: TitleBar {
        objectName: "newSaleTitleBar"
        title: "New Bill"
        onBack: newSale.back()
    }

    Flickable {
        id: scroller
        objectName: "newSaleScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 120
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            x: 16
            y: 8
            width: scroller.width - 32
            spacing: 10

            RowLayout {
                width: parent.width
                spacing: 8
                Icon { name: "qr_code"; size: 24; color: Theme.primary; Layout.alignment: Qt.AlignVCenter }
                Field {
                    id: barcodeField
                    objectName: "barcodeField"
                    Layout.fillWidth: true
                    label: "Barcode (scan or type)"
                    autofocus: true
                    onTextChanged: newSale.barcode = text
                }
                IconButton {
                    objectName: "scanButton"
                    style: "filled"
                    iconName: "camera"
                    tip: "Scan with camera"
                    onClicked: newSale.scan()
                }
                IconButton {
                    objectName: "searchButton"
                    style: "tonal"
                    iconName: "search"
                    tip: "Search by name"
                    onClicked: newSale.pick()
                }
            }
            Connections {
                target: barcodeField.editor
                function onAccepted() { newSale.byBarcode() }
            }

            Empty {
                objectName: "noLines"
                width: parent.width
                visible: newSale.lines.count === 0
                message: "Scan a barcode or add an item using search"
            }

            Repeater {
                model: newSale.lines
                delegate: Rectangle {
                    id: card
                    objectName: "saleLine"
                    required property int index
                    required property string title
                    required property string subtitle
                    required property string total
                    width: column.width
                    height: Math.max(64, texts.implicitHeight + 24)
                    radius: Theme.cardRadius
                    color: Theme.surface
                    border.width: Theme.cardBorder
                    border.color: Theme.outlineVariant

                    MouseArea {
                        objectName: "lineTap"
                        anchors.fill: parent
                        onClicked: newSale.editLine(card.index)
                    }
                    Column {
                        id: texts
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.right: minusButton.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 3
                        Text {
                            objectName: "lineTitle"
                            width: parent.width
                            text: card.title
                            color: Theme.onSurface
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "lineSubtitle"
                            width: parent.width
                            text: card.subtitle
                            color: Theme.muted
                            font.pixelSize: 13
                            elide: Text.ElideRight
                        }
                    }
                    IconButton {
                        id: minusButton
                        objectName: "lineMinus"
                        anchors.right: totalText.left
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        iconName: "minus_circle"
                        size: 40
                        onClicked: newSale.minus(card.index)
                    }
                    Text {
                        id: totalText
                        objectName: "lineTotal"
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.total
                        color: Theme.primary
                        font.pixelSize: 15
                        font.bold: true
                    }
                }
            }

            Rectangle { width: parent.width; height: 1; color: Theme.outlineVariant }

            // The customer details, folded unless the opener named the customer.
            Item {
                objectName: "customerSection"
                width: parent.width
                height: 48
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Customer details (optional)"
                    color: Theme.primary
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                Icon {
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    name: page.customerOpen ? "expand_less" : "expand_more"
                    color: Theme.primary
                }
                MouseArea {
                    objectName: "customerToggle"
                    anchors.fill: parent
                    onClicked: page.customerOpen = !page.customerOpen
                }
            }
            Column {
                objectName: "customerFields"
                width: parent.width
                visible: page.customerOpen
                Field {
                    id: nameField
                    objectName: "customerName"
                    width: parent.width
                    label: "Customer name"
                    text: newSale.customerName
                    onTextChanged: newSale.customerName = text
                }
                Field {
                    id: phoneField
                    objectName: "customerPhone"
                    width: parent.width
                    label: "Mobile number"
                    number: true
                    text: newSale.customerPhone
                    onTextChanged: newSale.customerPhone = text
                }
                Field {
                    objectName: "customerGstin"
                    width: parent.width
                    label: "Customer GSTIN (if B2B)"
                    onTextChanged: newSale.customerGstin = text
                }
                Switch {
                    objectName: "interState"
                    width: parent.width
                    text: "Customer from another state (IGST)"
                    checked: newSale.interState
                    onToggled: newSale.interState = checked
                    Material.accent: Theme.secondary
                    font.pixelSize: 15
                }
            }

            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: ["Cash", "UPI", "Card", "Credit"]
                    delegate: Chip {
                        required property string modelData
                        objectName: "payment" + modelData
                        text: modelData
                        selected: newSale.paymentMode === modelData
                        onClicked: newSale.paymentMode = modelData
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 6
                topPadding: 4
                component TotalRow: Item {
                    property string label
                    property string value
                    property real size: 14
                    property bool bold: false
                    width: parent ? parent.width : 0
                    height: valueText.implicitHeight
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.label
                        color: Theme.onSurface
                        font.pixelSize: parent.size
                        font.bold: parent.bold
                    }
                    Text {
                        id: valueText
                        objectName: parent.objectName + "Value"
                        anchors.right: parent.right
                        anchors.rightMargin: 4
                        text: parent.value
                        color: Theme.onSurface
                        font.pixelSize: parent.size
                        font.bold: parent.bold
                    }
                }
                TotalRow { objectName: "taxableRow"; label: "Taxable"; value: newSale.taxable }
                TotalRow { objectName: "cgstRow"; label: "CGST"; value: newSale.cgst; visible: !newSale.interState }
                TotalRow { objectName: "sgstRow"; label: "SGST"; value: newSale.sgst; visible: !newSale.interState }
                TotalRow { objectName: "igstRow"; label: "IGST"; value: newSale.igst; visible: newSale.interState }
                TotalRow { objectName: "roundOffRow"; label: "Round off"; value: newSale.roundOff }
                TotalRow { objectName: "totalRow"; label: "Total"; value: newSale.grandTotal; size: 20; bold: true }
            }
        }
    }

    // The floating save button.
    AbstractButton {
        id: saveButton
        objectName: "saveBill"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        enabled: !newSale.saving
        implicitHeight: 56
        implicitWidth: saveRow.implicitWidth + 40
        onClicked: newSale.save()
        background: Rectangle {
            radius: 16
            color: Theme.tertiary
            opacity: saveButton.enabled ? (saveButton.down ? 0.85 : 1) : 0.45
        }
        contentItem: Item {
            Row {
                id: saveRow
                anchors.centerIn: parent
                spacing: 10
                Icon { name: "save"; size: 22; color: Theme.onTertiary; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    objectName: "saveBillLabel"
                    text: "Save Bill  " + newSale.grandTotal
                    color: Theme.onTertiary
                    font.pixelSize: 16
                    font.bold: true
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }

    // The edit dialog of one line.
    ActionDialog {
        id: editDialog
        objectName: "editLineDialog"
        property int lineIndex: -1

        function edit(index, name, qty, rate, discountPct) {
            lineIndex = index
            title = name
            // Into the editors: a text typed before may have taken the fields' own.
            qtyField.editor.text = qty
            rateField.editor.text = rate
            discountField.editor.text = discountPct
            open()
        }

        titleName: "editLineTitle"
        flatName: "editRemove"
        flatText: "Remove"
        flatColor: Theme.error
        filledName: "editOk"
        filledText: "OK"
        onFlatTapped: newSale.removeLine(lineIndex)
        onFilledTapped: newSale.applyEdit(lineIndex, qtyField.text, rateField.text, discountField.text)

        contentItem: Column {
            Field { id: qtyField; objectName: "editQty"; width: parent.width; label: "Qty"; number: true }
            Field { id: rateField; objectName: "editRate"; width: parent.width; label: "Rate (per piece)"; number: true }
            Field { id: discountField; objectName: "editDiscount"; width: parent.width; label: "Discount %"; number: true }
        }
    }
}
