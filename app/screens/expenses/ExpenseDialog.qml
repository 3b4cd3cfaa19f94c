import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Zarnik.App

// The entry dialog of an expense or a general purchase. It lives only while
// it is open; its values are the entry state's.
Dialog {
    id: dialog
    objectName: "entryDialog"
    required property ExpensesScreenState screenState
    required property ExpenseEntryState entry
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, parent.width - 32)
    padding: 22
    visible: true
    onClosed: screenState.closeEntry()

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.surface }

    contentItem: ColumnLayout {
        objectName: "entryForm"
        spacing: 4
        Text {
            objectName: "entryTitle"
            text: entry.title
            color: Theme.primary
            font.pixelSize: 20
            font.bold: true
            bottomPadding: 8
        }
        Text {
            visible: !entry.general
            text: "Category"
            color: Theme.muted
            font.pixelSize: 12
        }
        ComboBox {
            objectName: "entryCategory"
            visible: !entry.general
            Layout.fillWidth: true
            model: entry.categories
            currentIndex: entry.categoryIndex
            onActivated: (index) => entry.chooseCategory(index)
        }
        Field {
            objectName: "entryItem"
            visible: entry.general
            Layout.fillWidth: true
            label: "Item bought (e.g. hangers, bags)"
            text: entry.item
            onTextChanged: entry.item = text
        }
        Field {
            objectName: "entryVendor"
            visible: entry.general
            Layout.fillWidth: true
            label: "Bought from (vendor)"
            text: entry.vendor
            onTextChanged: entry.vendor = text
        }
        Field {
            objectName: "entryAmount"
            Layout.fillWidth: true
            label: "Amount (₹)"
            number: true
            text: entry.amount
            onTextChanged: entry.amount = text
        }
        Field {
            objectName: "entryGst"
            visible: entry.general
            Layout.fillWidth: true
            label: "GST included (₹, optional)"
            number: true
            text: entry.gst
            onTextChanged: entry.gst = text
        }
        Flow {
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            spacing: 6
            Repeater {
                model: entry.modes
                Chip {
                    objectName: "mode_" + modelData
                    text: modelData
                    selected: entry.mode === modelData
                    onClicked: entry.mode = modelData
                }
            }
        }
        Field {
            objectName: "entryNote"
            Layout.fillWidth: true
            label: "Note"
            text: entry.note
            onTextChanged: entry.note = text
        }
        Button {
            objectName: "entryDate"
            flat: true
            font.capitalization: Font.MixedCase
            Material.foreground: Theme.primary
            onClicked: picker.openWith(entry.day, entry.firstDay, entry.lastDay)
            contentItem: Row {
                spacing: 8
                Icon { name: "event"; color: Theme.primary; size: 20; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    objectName: "entryDay"
                    text: entry.dayText
                    color: Theme.primary
                    font.pixelSize: 15
                    font.weight: Font.Medium
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 8
            Button {
                objectName: "entryCancel"
                text: "Cancel"
                flat: true
                font.capitalization: Font.MixedCase
                Material.foreground: Theme.secondary
                onClicked: dialog.close()
            }
            Button {
                objectName: "entrySave"
                text: "Save"
                highlighted: true
                enabled: !screenState.busy
                font.capitalization: Font.MixedCase
                Material.accent: Theme.primary
                onClicked: screenState.save()
            }
        }
    }

    DatePicker {
        id: picker
        objectName: "entryDatePicker"
        onPicked: (day) => entry.pickDay(day)
    }
}
