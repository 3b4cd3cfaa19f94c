import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Zarnik.App

// The suppliers by name; in select mode a tap chooses one for a purchase.
Page {
    id: page
    objectName: "suppliersScreen"
    property bool select: false
    property var result
    readonly property SuppliersScreenState screenState: suppliers

    background: Rectangle { color: Theme.background }

    SuppliersScreenState {
        id: suppliers
        select: page.select
        onEditRequested: editor.open()
    }

    header: TitleBar {
        title: suppliers.title
        onBack: suppliers.back()
    }

    ListView {
        id: list
        objectName: "supplierList"
        anchors.fill: parent
        anchors.topMargin: 6
        clip: true
        model: suppliers.rows
        spacing: 8
        bottomMargin: 88
        visible: suppliers.count > 0
        ScrollBar.vertical: ScrollBar {}
        delegate: Item {
            width: list.width
            height: 68
        Pressable {
            objectName: "supplierRow"
            anchors.fill: parent
            onTapped: suppliers.tap(index)
            Rectangle {
                x: 16
                width: parent.width - 32
                height: parent.height
                radius: Theme.cardRadius
                color: Theme.surface
                border.width: Theme.cardBorder
                border.color: Theme.outlineVariant
                Icon {
                    id: shop
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    name: "storefront"
                    color: Theme.primary
                }
                Column {
                    anchors.left: shop.right
                    anchors.leftMargin: 14
                    anchors.right: bin.visible ? bin.left : parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Text {
                        objectName: "supplierName"
                        width: parent.width
                        text: modelData.name
                        color: Theme.onSurface
                        font.pixelSize: 16
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "supplierDetails"
                        width: parent.width
                        text: modelData.details
                        color: Theme.muted
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                }
                // The bin's room; the bin lies over the row so its taps stay its own.
                Item {
                    id: bin
                    anchors.right: parent.right
                    width: 52
                    height: parent.height
                    visible: !suppliers.select
                }
            }
        }
            IconButton {
                objectName: "deleteSupplier"
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                visible: !suppliers.select
                iconName: "bin"
                color: Theme.error
                onClicked: suppliers.remove(index)
            }
        }
    }

    Empty {
        objectName: "noSuppliers"
        anchors.fill: parent
        visible: suppliers.loaded && suppliers.count === 0
        message: "No suppliers. Press + to add one."
    }

    RoundButton {
        objectName: "addSupplier"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        width: 60
        height: 60
        Material.background: Theme.primary
        contentItem: Item { Icon { anchors.centerIn: parent; name: "add"; color: Theme.onPrimary } }
        onClicked: suppliers.add()
    }

    Dialog {
        id: editor
        objectName: "supplierDialog"
        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: parent ? Math.min(parent.width - 48, 440) : 440
        padding: 20
        title: suppliers.editingNew ? "New supplier" : "Edit supplier"
        background: Rectangle { radius: Theme.dialogRadius; color: Theme.surface }
        header: Text {
            objectName: "supplierDialogTitle"
            text: editor.title
            leftPadding: 24; rightPadding: 24; topPadding: 24
            color: Theme.primary
            font.pixelSize: 20
            font.bold: true
        }
        onAboutToShow: {
            nameField.text = suppliers.editName
            phoneField.text = suppliers.editPhone
            gstinField.text = suppliers.editGstin
            addressField.text = suppliers.editAddress
        }
        contentItem: Column {
            spacing: 4
            Field { id: nameField; objectName: "nameField"; width: parent.width; label: "Name"; autofocus: true }
            Field { id: phoneField; objectName: "mobileField"; width: parent.width; label: "Mobile"; number: true }
            Field { id: gstinField; objectName: "gstinField"; width: parent.width; label: "GSTIN" }
            Field { id: addressField; objectName: "addressField"; width: parent.width; label: "Address"; maxLines: 2 }
        }
        footer: RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            Button {
                objectName: "cancelSupplier"
                text: "Cancel"
                flat: true
                font.capitalization: Font.MixedCase
                Material.foreground: Theme.secondary
                Layout.bottomMargin: 12
                onClicked: editor.close()
            }
            FilledButton {
                objectName: "saveSupplier"
                text: "Save"
                Layout.rightMargin: 16
                Layout.bottomMargin: 12
                onClicked: {
                    suppliers.save(nameField.text, phoneField.text, gstinField.text, addressField.text)
                    editor.close()
                }
            }
        }
    }
}
