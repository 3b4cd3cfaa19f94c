import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zarnik.App

// The backup screen: the computer folder copy, the Google Sheet backup and
// the backup file, in one scrolling list.
Page {
    id: page
    objectName: "backupScreen"
    title: "Backup"
    readonly property var screenState: backup

    background: Rectangle { color: Theme.background }

    BackupScreenState { id: backup }

    header: TitleBar {
        title: page.title
        onBack: backup.back()
    }
    // Under the title bar while a backup or restore runs.
    ProgressBar {
        objectName: "busyBar"
        parent: page.header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 3
        indeterminate: true
        visible: backup.busy
    }

    component Heading: Label {
        font.pixelSize: 15
        font.bold: true
        color: Theme.primary
        topPadding: 16
        bottomPadding: 4
    }
    component Line: Label {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: Theme.onSurface
        font.pixelSize: 14
    }
    component Action: Button {
        flat: false
        Material.background: Theme.surface
        Material.foreground: Theme.primary
        font.capitalization: Font.MixedCase
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        enabled: !backup.busy
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 20
            width: Math.min(parent.width - 40, 760)
            spacing: 6

            Heading { text: "Computer folder" }
            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Line { text: "Keep a copy of the data in a folder on this computer"; font.bold: true }
                    Line {
                        objectName: "folderSubtitle"
                        text: backup.folderSubtitle
                        color: Theme.muted
                        font.pixelSize: 13
                    }
                }
                Switch {
                    objectName: "folderSwitch"
                    checked: backup.folderOn
                    onToggled: backup.setFolder(checked)
                }
            }
            RowLayout {
                visible: backup.folderOn
                spacing: 8
                Action { objectName: "folderSaveNow"; text: "Save now"; onClicked: backup.saveNow() }
                Action {
                    objectName: "folderRestore"
                    visible: backup.admin
                    text: "Restore from ZARNIK folder"
                    onClicked: backup.restoreFolder()
                }
            }

            Rectangle { Layout.fillWidth: true; Layout.topMargin: 12; height: 1; color: Theme.outlineVariant }
            Heading { text: "Google Sheet backup" }
            Line { objectName: "lastBackup"; text: backup.lastBackupText; color: Theme.muted }
            Field {
                objectName: "sheetUrl"
                Layout.fillWidth: true
                label: "Google Sheet Web App URL"
                hint: "https://script.google.com/macros/s/…/exec"
                text: backup.sheetUrl
                enabled: backup.admin
                onTextChanged: backup.sheetUrl = text
            }
            Field {
                objectName: "sheetSecret"
                Layout.fillWidth: true
                label: "Secret (same as in script)"
                obscure: true
                text: backup.sheetSecret
                enabled: backup.admin
                onTextChanged: backup.sheetSecret = text
            }
            RowLayout {
                spacing: 8
                Action { objectName: "backUpNow"; text: "Back up now"; onClicked: backup.backUpNow() }
                Action {
                    objectName: "sheetRestore"
                    visible: backup.admin
                    text: "Restore from Sheet"
                    onClicked: backup.restoreSheet()
                }
            }
            Line {
                text: "A backup runs automatically every 24 hours when the app opens (if internet is on)."
                color: Theme.muted
                font.pixelSize: 13
            }
            ItemDelegate {
                id: helpToggle
                objectName: "sheetHelp"
                property bool open: false
                Layout.fillWidth: true
                text: (open ? "▾ " : "▸ ") + "How to connect Google Sheet (one time)"
                font.capitalization: Font.MixedCase
                onClicked: open = !open
            }
            ColumnLayout {
                visible: helpToggle.open
                Layout.fillWidth: true
                Repeater {
                    model: backup.helpLines
                    Line { required property string modelData; text: modelData; font.pixelSize: 13 }
                }
                Action { objectName: "copyScript"; text: "Copy script code"; onClicked: backup.copyScript() }
            }

            Rectangle { Layout.fillWidth: true; Layout.topMargin: 12; height: 1; color: Theme.outlineVariant }
            Heading { text: "File backup" }
            Line { text: "Save all data in one file (useful when you get a new phone)." }
            RowLayout {
                spacing: 8
                Action { objectName: "saveToFile"; text: "Save to file"; onClicked: backup.saveToFile() }
                Action {
                    objectName: "restoreFromFile"
                    visible: backup.admin
                    text: "Restore from file"
                    onClicked: backup.restoreFromFile()
                }
            }
        }
    }
}
