import QtQuick
import QtQuick.Controls
import Zarnik.App

// The frame of the e-mail and password-reset steps: a title bar over a centred, scrolling column that opens with a
// round icon. The page's own controls are added to the column below the icon.
Page {
    id: authPage
    property alias iconName: icon.name
    default property alias content: column.content
    signal back()

    background: Rectangle { color: Theme.background }
    header: TitleBar {
        title: authPage.title
        onBack: authPage.back()
    }

    ScrollColumn {
        id: column
        maxWidth: 420
        centred: true

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 80
            height: 80
            radius: 40
            color: Theme.secondaryContainer
            Icon { id: icon; anchors.centerIn: parent; size: 40; color: Theme.secondary }
        }
        Item { width: 1; height: 18 }
    }
}
