import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Zarnik.App

// The form of a new purchase bill.
Page {
    id: page
    objectName: "newPurchaseScreen"
    readonly property NewPurchaseScreenState screenState: form

    background: Rectangle { color: Theme.background }

    NewPurchaseScreenState {
        id: form
        onLineRequested: lineDialog.open()
    }

    header: TitleBar {
        title: "New Purchase"
        onBack: form.back()
    }

    Flickable {
        anchors.fill: parent
        contentHeight: body.height + 96
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: body
            x: 16
            width: parent.width - 32
            spacing: 10

            Pressable {
                objectName: "supplierLine"
                width: parent.width
                height: 56
                onTapped: form.chooseSupplier()
                Rectangle {
                    anchors.fill: parent
                    radius: Theme.fieldRadius
                    color: Theme.surface
                    border.width: Theme.fieldBorder
                    border.color: Theme.outline
                    Icon {
                        id: shop
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        name: "storefront"
                        color: Theme.primary
                    }
                    Text {
                        objectName: "supplierText"
                        anchors.left: shop.right
                        anchors.leftMargin: 12
                        anchors.right: arrow.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: form.supplierText
                        color: Theme.onSurface
                        font.pixelSize: 16
                        elide: Text.ElideRight
                    }
                    Icon {
                        id: arrow
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron_right"
                        color: Theme.muted
                    }
                }
            }

            RowLayout {
                width: parent.width
                spacing: 10
                Field {
                    objectName: "billNoField"
                    Layout.fillWidth: true
                    label: "Supplier bill no"
                    onTextChanged: form.billNo = text
                }
                Button {
                    objectName: "dateButton"
                    Layout.preferredHeight: 56
                    text: form.dayText
                    font.capitalization: Font.MixedCase
                    icon.source: ""
                    Material.foreground: Theme.primary
                    onClicked: datePicker.openWith(form.dayKey, form.firstDayKey, form.todayKey)
                }
            }

            Flow {
                width: parent.width
                spacing: 8
                Button {
                    objectName: "fromStock"
                    font.capitalization: Font.MixedCase
                    contentItem: Row {
                        spacing: 6
                        Icon { name: "search"; size: 20; color: Theme.primary; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: "From stock"; color: Theme.primary; font.pixelSize: 14; anchors.verticalCenter: parent.verticalCenter }
                    }
                    onClicked: form.fromStock()
                }
                Button {
                    objectName: "scanButton"
                    contentItem: Row {
                        spacing: 6
                        Icon { name: "scanner"; size: 20; color: Theme.primary; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: "Scan"; color: Theme.primary; font.pixelSize: 14; anchors.verticalCenter: parent.verticalCenter }
                    }
                    onClicked: form.scan()
                }
                Button {
                    objectName: "createProduct"
                    flat: true
                    contentItem: Row {
                        spacing: 6
                        Icon { name: "box"; size: 20; color: Theme.primary; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: "Create new product"; color: Theme.primary; font.pixelSize: 14; anchors.verticalCenter: parent.verticalCenter }
                    }
                    background: Rectangle { radius: height / 2; color: "transparent"; border.color: Theme.outline; border.width: 1 }
                    onClicked: form.createProduct()
                }
            }

            Repeater {
                model: form.lines
                delegate: Rectangle {
                    objectName: "purchaseLine"
                    width: body.width
                    height: 60
                    radius: Theme.cardRadius
                    color: Theme.surface
                    border.width: Theme.cardBorder
                    border.color: Theme.outlineVariant
                    Column {
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.right: lineTotal.left
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 3
                        Text {
                            objectName: "lineTitle"
                            width: parent.width
                            text: modelData.title
                            color: Theme.onSurface
                            font.pixelSize: 15
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "lineSubtitle"
                            width: parent.width
                            text: modelData.subtitle
                            color: Theme.muted
                            font.pixelSize: 13
                            elide: Text.ElideRight
                        }
                    }
                    Text {
                        id: lineTotal
                        objectName: "lineTotal"
                        anchors.right: remove.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.total
                        color: Theme.primary
                        font.pixelSize: 15
                        font.bold: true
                    }
                    IconButton {
                        id: remove
                        objectName: "removeLine"
                        anchors.right: parent.right
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        iconName: "close"
                        color: Theme.muted
                        onClicked: form.removeLine(index)
                    }
                }
            }

            Item {
                width: parent.width
                height: 40
                Text {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Total (incl. GST)"
                    color: Theme.onSurface
                    font.pixelSize: 16
                }
                Text {
                    objectName: "formTotal"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: form.totalText
                    color: Theme.primary
                    font.pixelSize: 18
                    font.bold: true
                }
            }

            Field {
                objectName: "paidField"
                width: parent.width
                label: "Amount paid"
                number: true
                onTextChanged: form.paid = text
            }
            Field {
                objectName: "noteField"
                width: parent.width
                label: "Note"
                onTextChanged: form.note = text
            }
        }
    }

    FilledButton {
        objectName: "savePurchase"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        text: "Save"
        busy: form.busy
        onClicked: form.save()
    }

    DatePicker {
        id: datePicker
        onPicked: (day) => form.setDay(day)
    }

    Dialog {
        id: lineDialog
        objectName: "lineDialog"
        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: parent ? Math.min(parent.width - 48, 420) : 420
        padding: 20
        background: Rectangle { radius: Theme.dialogRadius; color: Theme.surface }
        header: Text {
            objectName: "lineDialogTitle"
            text: form.offerTitle
            leftPadding: 24; rightPadding: 24; topPadding: 24
            color: Theme.primary
            font.pixelSize: 20
            font.bold: true
            elide: Text.ElideRight
        }
        onAboutToShow: {
            piecesField.text = "1"
            rateField.text = form.offerRate
            gstField.text = "5"
        }
        onOpened: {
            piecesField.editor.forceActiveFocus()
            piecesField.editor.selectAll()
        }
        contentItem: Column {
            spacing: 4
            Field { id: piecesField; objectName: "piecesField"; width: parent.width; label: "Pieces"; number: true }
            Field { id: rateField; objectName: "rateField"; width: parent.width; label: "Rate (excl. GST, per piece)"; number: true }
            Field { id: gstField; objectName: "gstField"; width: parent.width; label: "GST %"; number: true }
        }
        footer: RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            Button {
                objectName: "cancelLine"
                text: "Cancel"
                flat: true
                font.capitalization: Font.MixedCase
                Material.foreground: Theme.secondary
                Layout.bottomMargin: 12
                onClicked: lineDialog.close()
            }
            FilledButton {
                objectName: "addLine"
                text: "Add"
                Layout.rightMargin: 16
                Layout.bottomMargin: 12
                onClicked: {
                    form.addOffered(piecesField.text, rateField.text, gstField.text)
                    lineDialog.close()
                }
            }
        }
    }
}
