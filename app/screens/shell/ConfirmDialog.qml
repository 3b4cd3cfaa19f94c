import QtQuick
import Zarnik.App

// A No/Yes question. "Yes" answers true; "No" and closing it any other way false.
ActionDialog {
    id: dialog
    property string message
    signal answered(bool yes)
    property bool yes: false

    flatName: "no"
    flatText: "No"
    filledName: "yes"
    filledText: "Yes"
    flatButton.background: Rectangle {
        radius: height / 2
        color: dialog.flatButton.down ? Theme.secondaryContainer : "transparent"
        implicitHeight: Theme.buttonMinHeight - 8
    }
    onFlatTapped: yes = false
    onFilledTapped: yes = true
    onClosed: answered(yes)

    // Questions name what people typed (a customer's name from the shop page):
    // shown as written, never read as markup.
    contentItem: Text {
        text: dialog.message
        textFormat: Text.PlainText
        color: Theme.onSurface
        font.pixelSize: 15
        wrapMode: Text.WordWrap
    }
}
