import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarnik.App

// The user editor: name, user ID, password, role, login and permissions.
Page {
    id: page
    objectName: "userEditScreen"
    property alias userId: edit.userId
    readonly property UserEditScreenState screenState: edit

    background: Rectangle { color: Theme.background }
    header: TitleBar {
        title: edit.isNew ? "New user" : "Edit user"
        onBack: edit.back()
        IconButton {
            objectName: "deleteUserButton"
            visible: edit.canDelete
            iconName: "bin"
            tip: "Delete"
            onClicked: edit.remove()
        }
    }

    UserEditScreenState { id: edit }

    ScrollColumn {
        maxWidth: 560
        spacing: 4

        Field {
            objectName: "userName"
            width: parent.width
            label: "Name"
            text: edit.name
            onTextChanged: edit.name = text
        }
        Field {
            objectName: "userLogin"
            width: parent.width
            label: "User ID (for login)"
            text: edit.username
            onTextChanged: edit.username = text
        }
        Field {
            objectName: "userPassword"
            width: parent.width
            label: edit.isNew ? "Password" : "New password (blank = keep old)"
            obscure: true
            onTextChanged: edit.password = text
        }
        Item { width: 1; height: 8 }
        Row {
            objectName: "roleChoice"
            visible: edit.roleChangeable
            spacing: 0
            Repeater {
                model: [{ value: "staff", label: "Staff" }, { value: "admin", label: "Admin" }]
                AbstractButton {
                    required property var modelData
                    required property int index
                    objectName: modelData.value === "staff" ? "roleStaff" : "roleAdmin"
                    readonly property bool selected: edit.role === modelData.value
                    implicitWidth: 120
                    implicitHeight: 44
                    background: Rectangle {
                        radius: 22
                        color: parent.selected ? Theme.secondaryContainer : Theme.surface
                        border.width: 1
                        border.color: Theme.outlineVariant
                    }
                    contentItem: Text {
                        text: (parent.selected ? "✓ " : "") + parent.modelData.label
                        color: Theme.onSurface
                        font.pixelSize: 15
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: edit.setRole(modelData.value)
                }
            }
        }
        Item { width: 1; height: 4; visible: edit.roleChangeable }
        Item {
            width: parent.width
            height: 60
            visible: edit.activeShown
            Column {
                anchors.left: parent.left
                anchors.right: activeSwitch.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text { text: "Login enabled"; color: Theme.onSurface; font.pixelSize: 16 }
                Text { text: "When off, this user cannot log in"; color: Theme.muted; font.pixelSize: 13 }
            }
            Switch {
                id: activeSwitch
                objectName: "activeSwitch"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                checked: edit.active
                onToggled: edit.setActive(checked)
            }
        }
        Text {
            objectName: "adminInfo"
            width: parent.width
            visible: edit.role === "admin"
            topPadding: 12
            text: "An admin has access to all features."
            color: Theme.muted
            font.pixelSize: 15
            wrapMode: Text.WordWrap
        }
        Column {
            width: parent.width
            visible: edit.role !== "admin"
            Text {
                objectName: "permsHeading"
                topPadding: 12
                bottomPadding: 4
                text: "What this user can access"
                color: Theme.primary
                font.pixelSize: 16
                font.bold: true
            }
            Repeater {
                model: edit.perms
                CheckBox {
                    id: permission
                    required property var modelData
                    objectName: "perm_" + modelData.key
                    width: parent.width
                    text: modelData.label
                    checked: modelData.checked
                    enabled: edit.permsEnabled
                    onToggled: edit.setPerm(modelData.key, checked)
                    // Drawn here rather than Material's picture of a tick.
                    indicator: Rectangle {
                        x: permission.leftPadding
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        radius: 4
                        opacity: permission.enabled ? 1 : 0.45
                        color: permission.checked ? Theme.secondary : Theme.surface
                        border.width: 2
                        border.color: permission.checked ? Theme.secondary : Theme.muted
                        Icon {
                            anchors.centerIn: parent
                            visible: permission.checked
                            name: "check"
                            size: 16
                            color: Theme.onSecondary
                        }
                    }
                }
            }
        }
    }

    FloatingButton {
        objectName: "saveUserButton"
        text: "Save"
        busy: edit.busy
        onClicked: edit.save()
    }
}
