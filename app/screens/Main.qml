import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarnik.App

// The root window: theme, the root navigator, and the places where toast,
// confirm, push and showPhoto appear. Later screens fill the navigator.
Item {
    id: root
    objectName: "rootWindow"
    anchors.fill: parent

    Material.theme: Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.secondary
    Material.background: Theme.background
    Material.foreground: Theme.onSurface

    Rectangle { anchors.fill: parent; color: Theme.background }

    // The pages opened through push, with the ids to answer when they close.
    property var openPages: []

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: Item { objectName: "firstScreen" }

        // The soft transition: fade in while sliding from 4 % right and 2 % down.
        pushEnter: Transition {
            ParallelAnimation {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.pageTransitionMs; easing.type: Easing.OutCubic }
                NumberAnimation { property: "x"; from: navigator.width * 0.04; to: 0; duration: Theme.pageTransitionMs; easing.type: Easing.OutCubic }
                NumberAnimation { property: "y"; from: navigator.height * 0.02; to: 0; duration: Theme.pageTransitionMs; easing.type: Easing.OutCubic }
            }
        }
        pushExit: Transition {}
        popEnter: Transition {}
        popExit: Transition {
            ParallelAnimation {
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.pageTransitionMs; easing.type: Easing.InCubic }
                NumberAnimation { property: "x"; from: 0; to: navigator.width * 0.04; duration: Theme.pageTransitionMs; easing.type: Easing.InCubic }
                NumberAnimation { property: "y"; from: 0; to: navigator.height * 0.02; duration: Theme.pageTransitionMs; easing.type: Easing.InCubic }
            }
        }

        onDepthChanged: {
            while (root.openPages.length > navigator.depth - 1) {
                const closed = root.openPages.pop()
                Shell.pageClosed(closed.id, closed.item && closed.item.result !== undefined ? closed.item.result : null)
            }
        }
    }

    Toast { id: toast }

    Component {
        id: confirmDialog
        ConfirmDialog {}
    }

    PhotoDialog { id: photoDialog }

    Connections {
        target: Shell
        function onToastRequested(text) { toast.show(text) }
        function onConfirmRequested(id, title, message) {
            const dialog = confirmDialog.createObject(root, { title: title, message: message })
            dialog.answered.connect(function (yes) { Shell.answerConfirm(id, yes); dialog.destroy() })
            dialog.open()
        }
        function onPushRequested(id, page, properties) {
            const item = navigator.push(Qt.resolvedUrl(page), properties)
            root.openPages.push({ id: id, item: item })
            if (!item) Shell.pageClosed(id, null)
        }
        function onPhotoRequested(photo) { photoDialog.show(photo) }
    }
}
