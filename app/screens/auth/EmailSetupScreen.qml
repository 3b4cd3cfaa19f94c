import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarnik.App

// "Your email": the address first, then the mailed code that proves it.
Page {
    id: page
    objectName: "emailSetupScreen"
    readonly property EmailSetupScreenState screenState: setup

    background: Rectangle { color: Theme.background }
    header: TitleBar {
        title: "Your email"
        onBack: setup.later()
    }

    EmailSetupScreenState {
        id: setup
        onChanged: if (codeField.text !== code) codeField.text = code
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: Math.min(420, scroller.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (scroller.height - implicitHeight) / 2)
            spacing: 0

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 80
                height: 80
                radius: 40
                color: Theme.secondaryContainer
                Icon { anchors.centerIn: parent; name: "mail"; size: 40; color: Theme.secondary }
            }
            Item { width: 1; height: 18 }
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
            Field {
                id: codeField
                objectName: "codeField"
                width: parent.width
                visible: setup.sentTo !== ""
                label: "6-digit code"
                digits: true
                maxLength: 6
                onTextChanged: setup.code = text
                onVisibleChanged: if (visible) editor.forceActiveFocus()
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
    }
}
