import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarnik.App

// The login screen: the shop's logo and name over the user ID and password.
// A successful login hands the window to the home screen.
Page {
    id: page
    objectName: "loginScreen"
    property alias first: login.first
    readonly property LoginScreenState screenState: login

    background: Rectangle { color: Theme.background }

    LoginScreenState {
        id: login
        onChanged: if (passwordField.text !== password) passwordField.text = password
    }

    // The folder copy is offered once the first frame is on the screen.
    Connections {
        id: firstFrame
        target: login.first ? page.Window.window : null
        function onFrameSwapped() {
            firstFrame.target = null
            login.offerFolderCopy()
        }
    }
    // A still window draws no more frames: ask for one once this page is in it.
    readonly property var shownWindow: page.Window.window
    onShownWindowChanged: if (shownWindow && login.first) shownWindow.requestUpdate()
    Component.onCompleted: if (shownWindow && login.first) shownWindow.requestUpdate()

    ScrollColumn {
        maxWidth: 380
        centred: true

        Item {
            width: parent.width
            height: 96
            PhotoView {
                id: logo
                objectName: "logo"
                anchors.centerIn: parent
                height: 96
                width: hasPicture && pictureSize.height > 0
                       ? Math.min(parent.width, 96 * pictureSize.width / pictureSize.height) : 96
                photo: login.logo
                fit: true
                visible: hasPicture
            }
            Rectangle {
                objectName: "logoPlaceholder"
                anchors.centerIn: parent
                width: 96
                height: 96
                radius: 48
                color: Theme.secondaryContainer
                visible: !logo.hasPicture
                Icon { anchors.centerIn: parent; name: "storefront"; size: 48; color: Theme.secondary }
            }
        }
        Item { width: 1; height: 18 }
        Text {
            objectName: "shopName"
            width: parent.width
            text: login.shopName
            color: Theme.primary
            font.pixelSize: 26
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Item { width: 1; height: 6 }
        Text {
            width: parent.width
            text: "BILLING  &  STOCK"
            color: Theme.muted
            font.pixelSize: 12
            font.letterSpacing: 2
            horizontalAlignment: Text.AlignHCenter
        }
        Item { width: 1; height: 28 }
        Field {
            id: userField
            objectName: "userId"
            width: parent.width
            label: "User ID"
            autofocus: true
            onTextChanged: login.userId = text
        }
        Field {
            id: passwordField
            objectName: "password"
            width: parent.width
            label: "Password"
            obscure: true
            onTextChanged: login.password = text
        }
        Connections {
            target: passwordField.editor
            function onAccepted() { login.login() }
        }
        Text {
            objectName: "loginError"
            width: parent.width
            visible: login.error !== ""
            topPadding: 4
            bottomPadding: 4
            leftPadding: 4
            text: login.error
            color: Theme.error
            font.pixelSize: 14
            wrapMode: Text.WordWrap
        }
        Item { width: 1; height: 14 }
        FilledButton {
            objectName: "loginButton"
            width: parent.width
            text: "Login"
            busy: login.busy
            onClicked: login.login()
        }
        Button {
            objectName: "forgotPasswordButton"
            anchors.right: parent.right
            text: "Forgot password?"
            enabled: !login.busy
            flat: true
            Material.foreground: Theme.secondary
            font.capitalization: Font.MixedCase
            onClicked: login.forgotPassword()
        }
        Text {
            objectName: "startupNotice"
            width: parent.width
            visible: login.first && Startup.notice !== ""
            topPadding: 12
            text: Startup.notice
            color: Theme.error
            font.pixelSize: 13
            wrapMode: Text.WrapAnywhere
        }
        Column {
            objectName: "newDevice"
            width: parent.width
            visible: login.newDevice
            topPadding: 20
            spacing: 6
            Rectangle { width: parent.width; height: 1; color: Theme.outlineVariant }
            Text {
                topPadding: 10
                text: "New device?"
                color: Theme.primary
                font.pixelSize: 15
                font.bold: true
            }
            Button {
                objectName: "connectToShop"
                width: parent.width
                text: "Connect to the shop (sync)"
                enabled: !login.busy
                flat: false
                Material.background: Theme.surface
                Material.foreground: Theme.primary
                font.capitalization: Font.MixedCase
                onClicked: login.openSync()
            }
        }
    }
}
