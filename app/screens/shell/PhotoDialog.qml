import QtQuick
import QtQuick.Controls
import Zarnik.App

// The full-size photo: fitted inside the dialog; a tap on it closes it.
Dialog {
    id: dialog
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? parent.width * 0.9 : 0
    height: parent ? parent.height * 0.9 : 0
    padding: 12
    background: Rectangle { radius: Theme.dialogRadius; color: Theme.surface }

    function show(photo) {
        view.photo = photo
        open()
    }
    onClosed: view.photo = ""

    contentItem: PhotoView {
        id: view
        fit: true
        cached: false  // decoded anew for the dialog
        radius: 12
        MouseArea { anchors.fill: parent; onClicked: dialog.close() }
    }
}
