import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarnik.App

// "Your email": the address first, then the mailed code that proves it.
AuthPage {
    id: page
    objectName: "emailSetupScreen"
    readonly property EmailSetupScreenState screenState: setup

    title: "Your email"
    iconName: "mail"
    onBack: setup.later()

    EmailSetupScreenState {
        id: setup
        onChanged: if (codeField.text !== code) codeField.text = code
    }

    Text {
        objectName: "emailHeading"
        width: parent.width
        text: setup.sentTo === "" ? "Add your email" : "Enter the code"
        color: Theme.primary
        font.pixelSize: 22
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
    }
    Item { width: 1; height: 8 }
    Text {
        objectName: "emailExplanation"
        width: parent.width
        text: setup.sentTo === ""
              ? "If you forget your password, a code is sent to this email so you can set a new one. Use an email only you can open."
              : "We sent a 6-digit code to " + setup.sentTo + ". It works for 10 minutes. Look in Spam too."
        color: Theme.muted
        font.pixelSize: 15
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
    }
    Item { width: 1; height: 20 }
    Field {
        id: emailField
        objectName: "emailField"
        width: parent.width
        visible: setup.sentTo === ""
        label: "Email"
        email: true
        autofocus: true
        text: setup.email
        onTextChanged: setup.email = text
    }
    Connections {
        target: emailField.editor
        function onAccepted() { setup.send() }
    }
    CodeField {
        id: codeField
        objectName: "codeField"
        width: parent.width
        visible: setup.sentTo !== ""
        onTextChanged: setup.code = text
    }
    Connections {
        target: codeField.editor
        function onAccepted() { setup.verify() }
    }
    Text {
        objectName: "emailError"
        width: parent.width
        visible: setup.error !== ""
        topPadding: 4
        bottomPadding: 4
        leftPadding: 4
        text: setup.error
        color: Theme.error
        font.pixelSize: 14
        wrapMode: Text.WordWrap
    }
    Item { width: 1; height: 14 }
    FilledButton {
        objectName: "emailMainButton"
        width: parent.width
        text: setup.sentTo === "" ? "Send code" : "Confirm"
        busy: setup.busy
        onClicked: setup.sentTo === "" ? setup.send() : setup.verify()
    }
    Item { width: 1; height: 6 }
    Button {
        objectName: "changeEmailButton"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: setup.sentTo !== ""
        enabled: !setup.busy
        text: "Change email or send again"
        flat: true
        Material.foreground: Theme.secondary
        font.capitalization: Font.MixedCase
        onClicked: setup.changeEmail()
    }
    Button {
        objectName: "laterButton"
        anchors.horizontalCenter: parent.horizontalCenter
        enabled: !setup.busy
        text: "Later"
        flat: true
        Material.foreground: Theme.secondary
        font.capitalization: Font.MixedCase
        onClicked: setup.later()
    }
}
