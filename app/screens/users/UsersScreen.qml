import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarnik.App

// "Users": the owner's row for the owner, then one row per user by user ID.
Page {
    id: page
    objectName: "usersScreen"
    readonly property UsersScreenState screenState: users

    background: Rectangle { color: Theme.background }
    header: TitleBar {
        title: "Users"
        onBack: users.back()
    }

    UsersScreenState { id: users }

    component UserRow: Rectangle {
        id: row
        property string title
        property string subtitle
        property string iconName
        property bool inactive: false
        property string trailing
        signal tapped()
        width: parent ? parent.width : 0
        height: 72
        radius: 20
        color: Theme.surface
        border.width: 1
        border.color: Theme.outlineVariant

        Rectangle {
            id: badge
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            radius: 22
            color: row.inactive ? Theme.surfaceContainerHighest : Theme.secondaryContainer
            Icon {
                anchors.centerIn: parent
                name: row.iconName
                size: 24
                color: row.inactive ? Theme.muted : Theme.secondary
            }
        }
        Column {
            anchors.left: badge.right
            anchors.leftMargin: 14
            anchors.right: end.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Text {
                width: parent.width
                text: row.title
                color: Theme.onSurface
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                text: row.subtitle
                color: Theme.muted
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
        Icon {
            id: end
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            visible: row.trailing !== ""
            name: row.trailing
            size: 22
            color: Theme.muted
        }
        MouseArea {
            anchors.fill: parent
            onClicked: row.tapped()
        }
    }

    ScrollColumn {
        maxWidth: 720
        spacing: 10

        UserRow {
            objectName: "ownerRow"
            visible: users.ownerRow
            title: "pellam"
            subtitle: "Owner - full access"
            iconName: "verified_user"
        }
        Repeater {
            model: users.rows
            UserRow {
                objectName: "userRow"
                required property var modelData
                required property int index
                title: modelData.title
                subtitle: modelData.subtitle
                iconName: modelData.icon
                inactive: modelData.inactive
                trailing: modelData.manageable ? "edit" : "lock"
                onTapped: users.open(index)
            }
        }
        Empty {
            objectName: "usersEmpty"
            width: parent.width
            visible: users.loaded && users.rows.length === 0
            message: "No users yet. Press + to add one."
        }
    }

    FloatingButton {
        objectName: "newUserButton"
        iconName: "person_add"
        text: "New user"
        onClicked: users.addUser()
    }
}
