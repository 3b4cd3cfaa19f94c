import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarnik.App

// The lock screen over the current screen: only the current user's password
// opens it again; the back action cannot close it. Its page holds the place in
// the navigator; what it shows is a cover above everything in the window,
// dialogs that were open included, which stay as they were under it.
Page {
    id: page
    objectName: "lockScreen"
    readonly property LockScreenState screenState: lock

    background: Rectangle { color: Theme.background }

    LockScreenState { id: lock }

    // The cover goes with the page, whether it was unlocked or logged out.
    StackView.onRemoved: cover.close()
    Component.onDestruction: cover.close()

    Component.onCompleted: cover.open()

    Popup {
        id: cover
        objectName: "lockCover"
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        z: 1000
        modal: true
        dim: false
        focus: true
        padding: 0
        closePolicy: Popup.NoAutoClose
        enter: Transition {}
        exit: Transition {}
        background: Rectangle { color: Theme.background }

        contentItem: Flickable {
            id: scroller
            focus: true
            Keys.onEscapePressed: (event) => { event.accepted = true }
            Keys.onBackPressed: (event) => { event.accepted = true }
            contentWidth: width
            contentHeight: Math.max(height, column.implicitHeight + 48)
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: column
                width: Math.min(360, scroller.width - 48)
                anchors.horizontalCenter: parent.horizontalCenter
                y: Math.max(24, (scroller.height - implicitHeight) / 2)

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 88
                    height: 88
                    radius: 44
                    color: Theme.secondaryContainer
                    Icon { anchors.centerIn: parent; name: "lock"; size: 44; color: Theme.secondary }
                }
                Item { width: 1; height: 18 }
                Text {
                    width: parent.width
                    text: "Locked"
                    color: Theme.primary
                    font.pixelSize: 26
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
                Item { width: 1; height: 6 }
                Text {
                    objectName: "loggedInAs"
                    width: parent.width
                    text: lock.loggedInAs
                    color: Theme.muted
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
                Item { width: 1; height: 24 }
                Field {
                    id: passwordField
                    objectName: "lockPassword"
                    width: parent.width
                    label: "Password"
                    obscure: true
                    autofocus: true
                    onTextChanged: lock.password = text
                }
                Connections {
                    target: passwordField.editor
                    function onAccepted() { lock.open() }
                }
                Text {
                    objectName: "lockError"
                    width: parent.width
                    visible: lock.error !== ""
                    topPadding: 4
                    bottomPadding: 4
                    leftPadding: 4
                    text: lock.error
                    color: Theme.error
                    font.pixelSize: 14
                    wrapMode: Text.WordWrap
                }
                Item { width: 1; height: 14 }
                FilledButton {
                    objectName: "openButton"
                    width: parent.width
                    text: "Open"
                    enabled: !lock.busy
                    onClicked: lock.open()
                }
                Item { width: 1; height: 6 }
                Button {
                    objectName: "logOutButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Log out and use another user"
                    flat: true
                    Material.foreground: Theme.secondary
                    font.capitalization: Font.MixedCase
                    onClicked: lock.logOut()
                }
            }
        }
    }
}
