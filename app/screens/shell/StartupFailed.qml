import QtQuick
import QtQuick.Controls
import Zarnik.App

// What the window shows when the start-up could not finish: which step
// failed, why, and where the shop's data file is. It only tells; nothing here
// writes anything.
Page {
    id: page
    objectName: "startupFailed"
    background: Rectangle { color: Theme.background }

    component Caption: Text {
        width: parent.width
        color: Theme.muted
        font.pixelSize: 12
        topPadding: 14
        bottomPadding: 2
    }
    component Detail: TextEdit {
        width: parent.width
        readOnly: true
        selectByMouse: true
        color: Theme.onSurface
        font.pixelSize: 15
        wrapMode: TextEdit.Wrap
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, card.height + 48)
        boundsBehavior: Flickable.StopAtBounds

        Rectangle {
            id: card
            width: Math.min(560, scroller.width - 48)
            height: column.implicitHeight + 56
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (scroller.height - height) / 2)
            radius: Theme.cardRadius
            color: Theme.surface
            border.width: Theme.cardBorder
            border.color: Theme.outlineVariant

            Column {
                id: column
                x: 28
                y: 28
                width: parent.width - 56

                Icon { name: "error"; size: 40; color: Theme.error }
                Text {
                    width: parent.width
                    topPadding: 10
                    text: "ZARNIK could not start"
                    color: Theme.primary
                    font.pixelSize: 22
                    font.bold: true
                    wrapMode: Text.WordWrap
                }
                Caption { text: "What failed" }
                Detail { objectName: "failedStep"; text: Startup.failedStep; font.bold: true }
                Caption { text: "Why" }
                Detail { objectName: "failureReason"; text: Startup.reason }
                Caption { text: "The shop's data file" }
                Detail { objectName: "dataFile"; text: Startup.dataFile }
                Text {
                    width: parent.width
                    topPadding: 18
                    text: "Nothing was changed on the disk. Close ZARNIK, put right what is named above, and start it again."
                    color: Theme.muted
                    font.pixelSize: 14
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
}
