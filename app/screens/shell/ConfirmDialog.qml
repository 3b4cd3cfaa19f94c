import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Zarnik.App

// A No/Yes question. "Yes" answers true; "No" and closing it any other way false.
Dialog {
    id: dialog
    property string message
    signal answered(bool yes)
    property bool yes: false

    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? Math.min(parent.width - 48, 420) : 420
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: answered(yes)

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.surface }
    // Questions name what people typed (a customer's name from the shop page):
    // shown as written, never read as markup.
    header: Text {
        text: dialog.title
        textFormat: Text.PlainText
        leftPadding: 24; rightPadding: 24; topPadding: 24
        color: Theme.primary
        font.pixelSize: 20
        font.bold: true
        wrapMode: Text.WordWrap
    }
    contentItem: Text {
        text: dialog.message
        textFormat: Text.PlainText
        color: Theme.onSurface
        font.pixelSize: 15
        wrapMode: Text.WordWrap
    }
    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            objectName: "no"
            text: "No"
            flat: true
            font.capitalization: Font.MixedCase
            Layout.bottomMargin: 12
            Material.foreground: Theme.secondary
            background: Rectangle { radius: height / 2; color: parent.down ? Theme.secondaryContainer : "transparent"; implicitHeight: Theme.buttonMinHeight - 8 }
            Layout.minimumWidth: Theme.buttonMinWidth
            Layout.preferredHeight: Theme.buttonMinHeight
            onClicked: { dialog.yes = false; dialog.close() }
        }
        Button {
            objectName: "yes"
            text: "Yes"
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
            onClicked: { dialog.yes = true; dialog.close() }
        }
    }
}
