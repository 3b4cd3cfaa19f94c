import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zarnik.App

// "Change owner password": closes with true once the password was changed.
Dialog {
    id: dialog
    property bool changed: false
    readonly property var screenState: owner
    signal finished(var result)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 440, 440)
    modal: true
    // A change that runs is not left unanswered.
    closePolicy: owner.busy ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    padding: 24
    onClosed: finished(changed)

    OwnerPasswordDialogState {
        id: owner
        onDone: { dialog.changed = true; dialog.close() }
    }

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.surface }

    contentItem: ColumnLayout {
        objectName: "ownerPasswordDialog"
        spacing: 4
        Text {
            text: "Change owner password"
            Layout.bottomMargin: 8
            color: Theme.primary
            font.pixelSize: 20
            font.bold: true
        }
        Field {
            objectName: "currentPassword"
            Layout.fillWidth: true
            label: "Current password"
            obscure: true
            autofocus: true
            onTextChanged: owner.current = text
        }
        Field {
            objectName: "newPassword"
            Layout.fillWidth: true
            label: "New password (6 or more characters)"
            obscure: true
            onTextChanged: owner.newPassword = text
        }
        Field {
            objectName: "newPasswordAgain"
            Layout.fillWidth: true
            label: "New password again"
            obscure: true
            onTextChanged: owner.again = text
        }
        Text {
            objectName: "ownerPasswordError"
            visible: owner.error !== ""
            Layout.fillWidth: true
            text: owner.error
            color: Theme.error
            font.pixelSize: 14
            wrapMode: Text.WordWrap
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: "Write the new password down somewhere safe. If it is forgotten, the owner login cannot be opened from inside the app."
            color: Theme.muted
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 12
            spacing: 8
            Button {
                objectName: "cancelOwnerPassword"
                text: "Cancel"
                flat: true
                enabled: !owner.busy
                font.capitalization: Font.MixedCase
                Material.foreground: Theme.secondary
                onClicked: dialog.close()
            }
            FilledButton {
                objectName: "changeOwnerPassword"
                text: "Change"
                busy: owner.busy
                onClicked: owner.change()
            }
        }
    }
}
