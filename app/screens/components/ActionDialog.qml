import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Zarnik.App

// A small centred dialog: the title on top, the caller's contentItem, and a
// flat and a filled button at the bottom right. Either button first tells the
// caller, then closes the dialog.
Dialog {
    id: dialog
    property alias titleName: heading.objectName
    property alias flatButton: flat
    property string flatName
    property string flatText
    property color flatColor: Theme.secondary
    property string filledName
    property string filledText
    signal flatTapped()
    signal filledTapped()

    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? Math.min(parent.width - 48, 420) : 420
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.surface }
    // Titles name what people typed (a customer's or an item's name): shown as
    // written, never read as markup.
    header: Text {
        id: heading
        text: dialog.title
        textFormat: Text.PlainText
        leftPadding: 24; rightPadding: 24; topPadding: 24
        color: Theme.primary
        font.pixelSize: 20
        font.bold: true
        wrapMode: Text.WordWrap
    }
    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            id: flat
            objectName: dialog.flatName
            text: dialog.flatText
            flat: true
            font.capitalization: Font.MixedCase
            Layout.bottomMargin: 12
            Material.foreground: dialog.flatColor
            Layout.minimumWidth: Theme.buttonMinWidth
            Layout.preferredHeight: Theme.buttonMinHeight
            onClicked: { dialog.flatTapped(); dialog.close() }
        }
        Button {
            objectName: dialog.filledName
            text: dialog.filledText
            highlighted: true
            font.capitalization: Font.MixedCase
            contentItem: Text {
                text: parent.text
                color: Theme.onPrimary
                font: parent.font
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle { radius: height / 2; color: Theme.primary; implicitHeight: Theme.buttonMinHeight - 8 }
            Layout.minimumWidth: Theme.buttonMinWidth
            Layout.preferredHeight: Theme.buttonMinHeight
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            onClicked: { dialog.filledTapped(); dialog.close() }
        }
    }
}
