import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zarnik.App

// The offer of a newer build. Only "Later" closes it (with true); no outside
// tap or Escape does, and its buttons show only while nothing downloads.
Dialog {
    id: dialog
    property var offer: ({})
    property bool later: false
    readonly property var screenState: update
    signal finished(var result)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 440, 440)
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 24
    onClosed: finished(later)

    UpdateDialogState { id: update; offer: dialog.offer }

    background: Rectangle { radius: 24; color: Theme.surface }

    contentItem: ColumnLayout {
        objectName: "updateDialog"
        spacing: 10
        RowLayout {
            spacing: 12
            Icon { name: "system_update"; size: 26; color: Theme.primary }
            Label {
                text: "Update available"
                font.pixelSize: 20
                font.bold: true
                color: Theme.onSurface
            }
        }
        Label {
            objectName: "updateVersion"
            text: update.versionText
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: Theme.onSurface
        }
        Label {
            objectName: "updateNotes"
            visible: update.notes !== ""
            text: update.notes
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: Theme.onSurface
        }
        Label { text: "Your data stays safe."; color: Theme.muted }
        ProgressBar {
            objectName: "updateProgress"
            visible: update.busy
            Layout.fillWidth: true
            indeterminate: update.progress < 0
            value: Math.max(0, update.progress)
        }
        Label {
            objectName: "updateMessage"
            visible: update.message !== ""
            text: update.message
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: Theme.onSurface
        }
        RowLayout {
            visible: !update.busy
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "updateLater"
                text: "Later"
                flat: true
                font.capitalization: Font.MixedCase
                onClicked: { dialog.later = true; dialog.close() }
            }
            FilledButton {
                objectName: "updateNow"
                text: "Update now"
                onClicked: update.start()
            }
        }
    }
}
