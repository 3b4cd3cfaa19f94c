import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zarnik.App

// The sync screen: a connected device's status card with "Sync now" and
// turning sync off, or connecting this device with the shop's sync password.
Page {
    id: page
    objectName: "syncScreen"
    title: "Sync"
    readonly property SyncScreenState screenState: sync

    background: Rectangle { color: Theme.background }

    SyncScreenState {
        id: sync
        onChanged: if (passwordField.text !== password) passwordField.text = password
    }

    header: TitleBar {
        title: page.title
        onBack: sync.back()
    }

    ProgressBar {
        objectName: "syncBusy"
        z: 1
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 3
        indeterminate: true
        visible: sync.busy
    }

    component Line: Text {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: Theme.onSurface
        font.pixelSize: 15
        lineHeight: 1.2
    }
    component Action: Button {
        Layout.fillWidth: true
        Layout.preferredHeight: Theme.buttonMinHeight
        flat: false
        Material.background: Theme.surface
        Material.foreground: Theme.primary
        font.capitalization: Font.MixedCase
        font.pixelSize: 15
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // While busy the whole list ignores input.
        enabled: !sync.busy
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: Math.max(20, (scroller.width - width) / 2)
            y: 12
            width: Math.min(scroller.width - 40, 560)
            spacing: 12

            // Connected: the status card, the two actions and the note.
            Rectangle {
                objectName: "statusCard"
                visible: sync.connected
                Layout.fillWidth: true
                implicitHeight: Math.max(statusIcon.height, cardText.implicitHeight) + 40
                radius: Theme.cardRadius
                color: Theme.surface
                border.width: Theme.cardBorder
                border.color: Theme.outlineVariant

                Icon {
                    id: statusIcon
                    objectName: "statusIcon"
                    x: 20
                    y: 20
                    name: sync.upToDate ? "cloud_done" : "cloud_off"
                    color: sync.upToDate ? "#2E7D32" : "#E65100"
                    size: 56
                }
                Column {
                    id: cardText
                    x: statusIcon.x + statusIcon.width + 18
                    y: 20
                    width: parent.width - x - 20
                    spacing: 6
                    Text {
                        objectName: "statusTitle"
                        width: parent.width
                        text: sync.statusText
                        color: Theme.primary
                        font.pixelSize: 18
                        font.bold: true
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        objectName: "statusDetails"
                        width: parent.width
                        text: sync.details
                        color: Theme.muted
                        font.pixelSize: 14
                        lineHeight: 1.2
                        wrapMode: Text.WordWrap
                    }
                }
            }
            Action {
                objectName: "syncNow"
                visible: sync.connected
                text: "Sync now"
                onClicked: sync.syncNow()
            }
            Action {
                objectName: "turnOff"
                visible: sync.connected
                text: "Turn off sync on this device"
                Material.foreground: Theme.error
                onClicked: sync.disconnectDevice()
            }
            Line {
                objectName: "syncNote"
                visible: sync.connected
                Layout.topMargin: 4
                text: "Every change on this device is saved here first and then sent to all other connected devices. Without internet you can keep working; changes are sent when the internet is back."
                color: Theme.muted
                font.pixelSize: 14
            }

            // Not connected: the password and "Connect this device".
            Text {
                objectName: "connectHeading"
                visible: !sync.connected
                Layout.topMargin: 8
                text: "Connect this device"
                color: Theme.primary
                font.pixelSize: 20
                font.bold: true
            }
            Line {
                visible: !sync.connected
                text: "With sync on, every phone and computer of the shop shows the same stock, bills and users. Data is still saved on each device, so the app keeps working without internet."
            }
            Field {
                id: passwordField
                objectName: "syncPassword"
                visible: !sync.connected
                Layout.fillWidth: true
                label: "Shop sync password"
                obscure: true
                onTextChanged: sync.password = text
            }
            Connections {
                target: passwordField.editor
                function onAccepted() { sync.connectDevice() }
            }
            FilledButton {
                objectName: "connectDevice"
                visible: !sync.connected
                Layout.fillWidth: true
                text: "Connect this device"
                busy: sync.busy
                onClicked: sync.connectDevice()
            }
            Line {
                objectName: "connectHint"
                visible: !sync.connected
                text: sync.hint
                color: Theme.muted
                font.pixelSize: 13
            }
        }
    }
}
