import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarnik.App

// "Forgot password": the user ID first, then the mailed code and the new password.
AuthPage {
    id: page
    objectName: "forgotPasswordScreen"
    property alias userId: forgot.startUserId
    readonly property ForgotPasswordScreenState screenState: forgot

    title: "Forgot password"
    iconName: "lock"
    onBack: forgot.back()

    ForgotPasswordScreenState {
        id: forgot
        onChanged: {
            if (codeField.text !== code) codeField.text = code
            if (userField.text !== userId) userField.text = userId
        }
    }

    Text {
        objectName: "resetExplanation"
        width: parent.width
        text: forgot.codeSent
              ? "We sent a 6-digit code to " + forgot.maskedAddress + ". It works for 10 minutes. Look in Spam too."
              : "Enter your user ID. A code will be sent to the email you added."
        color: Theme.muted
        font.pixelSize: 15
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
    }
    Item { width: 1; height: 20 }
    Field {
        id: userField
        objectName: "resetUserId"
        width: parent.width
        visible: !forgot.codeSent
        label: "User ID"
        autofocus: true
        text: forgot.userId
        onTextChanged: forgot.userId = text
    }
    Connections {
        target: userField.editor
        function onAccepted() { forgot.send() }
    }
    CodeField {
        id: codeField
        objectName: "resetCode"
        width: parent.width
        visible: forgot.codeSent
        onTextChanged: forgot.code = text
    }
    Field {
        objectName: "newPassword"
        width: parent.width
        visible: forgot.codeSent
        label: "New password (6 or more characters)"
        obscure: true
        onTextChanged: forgot.newPassword = text
    }
    Field {
        id: repeatField
        objectName: "newPasswordAgain"
        width: parent.width
        visible: forgot.codeSent
        label: "New password again"
        obscure: true
        onTextChanged: forgot.repeat = text
    }
    Connections {
        target: repeatField.editor
        function onAccepted() { forgot.reset() }
    }
    Text {
        objectName: "resetError"
        width: parent.width
        visible: forgot.error !== ""
        topPadding: 4
        bottomPadding: 4
        leftPadding: 4
        text: forgot.error
        color: Theme.error
        font.pixelSize: 14
        wrapMode: Text.WordWrap
    }
    Item { width: 1; height: 14 }
    FilledButton {
        objectName: "resetMainButton"
        width: parent.width
        text: forgot.codeSent ? "Set new password" : "Send code"
        busy: forgot.busy
        onClicked: forgot.codeSent ? forgot.reset() : forgot.send()
    }
    Item { width: 1; height: 6 }
    Button {
        objectName: "sendAgainButton"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: forgot.codeSent
        enabled: !forgot.busy
        text: "Send the code again"
        flat: true
        Material.foreground: Theme.secondary
        font.capitalization: Font.MixedCase
        onClicked: forgot.sendAgain()
    }
}
