import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarnik.App

// The root screen: theme, the root navigator with the first screen once the
// start-up is done (or what failed), the automatic lock, and the places where
// toast, confirm, push and showPhoto appear.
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

    ShopAppState {
        id: shopApp
        objectName: "shopAppState"
        root: root
        onLockRequested: root.lock()
    }

    // Pages asked to close while another page covered them.
    property var closing: []

    // A page of App's module by its path under app/ ("screens/home/HomeScreen.qml").
    function pageUrl(page) { return /^[a-z]+:/.test(page) ? page : Qt.resolvedUrl("../../" + page) }

    // The page on the navigator whose screen state is `screen`, or null.
    function pageOf(screen) {
        return navigator.find(function (item) { return item.screenState === screen })
    }

    // The questions asked through confirm that are still open.
    property var openQuestions: []

    // Every dialog goes, each answered as dismissed (a question gives false).
    function closeDialogs() {
        for (const dialog of root.openQuestions.slice()) dialog.close()
        photoDialog.close()
    }

    // The lock screen goes over whatever screen is on top, dialogs included.
    function lock() {
        if (!navigator || !Startup.ready) return
        navigator.push(Qt.resolvedUrl("../auth/LockScreen.qml"))
    }

    function showFirstScreen() {
        if (Startup.ready)
            navigator.replace(null, Qt.resolvedUrl("../auth/LoginScreen.qml"), { first: true })
        else if (Startup.failed)
            navigator.replace(null, Qt.resolvedUrl("StartupFailed.qml"))
    }
    Connections {
        target: Startup
        function onPhaseChanged() { root.showFirstScreen() }
    }
    Component.onCompleted: showFirstScreen()

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: Item { objectName: "starting" }

        // The soft transition: fade in while sliding from 4 % right and 2 % down.
        pushEnter: Transition {
            ParallelAnimation {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.pageTransitionMs; easing.type: Easing.OutCubic }
                NumberAnimation { property: "x"; from: navigator.width * 0.04; to: 0; duration: Theme.pageTransitionMs; easing.type: Easing.OutCubic }
                NumberAnimation { property: "y"; from: navigator.height * 0.02; to: 0; duration: Theme.pageTransitionMs; easing.type: Easing.OutCubic }
            }
        }
        pushExit: Transition {}
        replaceEnter: pushEnter
        replaceExit: Transition {}
        popEnter: Transition {}
        popExit: Transition {
            ParallelAnimation {
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.pageTransitionMs; easing.type: Easing.InCubic }
                NumberAnimation { property: "x"; from: 0; to: navigator.width * 0.04; duration: Theme.pageTransitionMs; easing.type: Easing.InCubic }
                NumberAnimation { property: "y"; from: 0; to: navigator.height * 0.02; duration: Theme.pageTransitionMs; easing.type: Easing.InCubic }
            }
        }

        // "Log out and use another user": every screen and dialog goes, and a
        // login screen without `first` becomes the only screen.
        function logOutToLogin() {
            root.closeDialogs()
            navigator.replace(null, Qt.resolvedUrl("../auth/LoginScreen.qml"), { first: false })
        }

        onCurrentItemChanged: {
            const index = root.closing.indexOf(currentItem)
            if (index < 0) return
            root.closing.splice(index, 1)
            const item = currentItem
            Qt.callLater(function () { if (navigator.currentItem === item) navigator.pop() })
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
            root.openQuestions.push(dialog)
            dialog.answered.connect(function (yes) {
                root.openQuestions.splice(root.openQuestions.indexOf(dialog), 1)
                Shell.answerConfirm(id, yes)
                dialog.destroy()
            })
            dialog.open()
        }
        function onPushRequested(id, page, properties) {
            const item = navigator.push(root.pageUrl(page), properties)
            root.openPages.push({ id: id, item: item })
            if (!item) Shell.pageClosed(id, null)
        }
        function onReplaceRequested(screen, page, properties) {
            const old = root.pageOf(screen)
            if (!old) return
            const item = navigator.replace(old, root.pageUrl(page), properties)
            for (const opened of root.openPages)
                if (opened.item === old) opened.item = item
        }
        function onCloseRequested(screen, result) {
            const item = root.pageOf(screen)
            if (!item) return
            if ("result" in item) item.result = result
            if (navigator.currentItem === item) navigator.pop()
            else root.closing.push(item)  // under the lock screen: closes once it is on top again
        }
        function onLogOutRequested() { navigator.logOutToLogin() }
        function onDialogRequested(id, dialog, properties) {
            const component = Qt.createComponent(root.pageUrl(dialog))
            const opened = component.status === Component.Ready ? component.createObject(root, properties) : null
            if (!opened) {
                console.warn("dialog", dialog, component.errorString())
                Shell.dialogClosed(id, null)
                return
            }
            root.openQuestions.push(opened)
            opened.finished.connect(function (result) {
                root.openQuestions.splice(root.openQuestions.indexOf(opened), 1)
                Shell.dialogClosed(id, result)
                opened.destroy()
            })
            opened.open()
        }
        function onPhotoRequested(photo) { photoDialog.show(photo) }
    }
}
