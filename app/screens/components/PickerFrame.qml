import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Zarnik.App

// The frame of the date pickers: a dialog with a title over the page's month
// grid, then Cancel and OK.
Dialog {
    id: frame
    property string heading
    property alias okName: ok.objectName
    property alias cancelName: cancel.objectName
    property alias okEnabled: ok.enabled
    default property alias body: body.data
    signal okPressed()
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    padding: 20

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.surface }

    contentItem: ColumnLayout {
        spacing: 10
        Text {
            text: frame.heading
            color: Theme.primary
            font.pixelSize: 20
            font.bold: true
        }
        ColumnLayout { id: body }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                id: cancel
                text: "Cancel"
                flat: true
                font.capitalization: Font.MixedCase
                Material.foreground: Theme.secondary
                onClicked: frame.close()
            }
            Button {
                id: ok
                text: "OK"
                highlighted: true
                font.capitalization: Font.MixedCase
                Material.accent: Theme.primary
                onClicked: { frame.close(); frame.okPressed() }
            }
        }
    }
}
