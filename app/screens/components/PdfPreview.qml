import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Zarnik.App

// A finished PDF as pages on a grey desk, or the error that kept it from
// being made, with a bar under the pages holding print and share when the
// host offers them. Give it the bytes (or the build's error) and a file name.
Item {
    id: preview
    property var document
    property string buildError
    property string fileName
    readonly property PdfPreviewState previewState: pdf

    PdfPreviewState {
        id: pdf
        document: preview.document
        buildError: preview.buildError
        fileName: preview.fileName
        viewWidth: Math.max(0, pageList.width - 48)
        pixelRatio: Screen.devicePixelRatio
    }

    Rectangle {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bar.top
        color: Theme.surfaceContainerHighest

        ListView {
            id: pageList
            objectName: "previewPages"
            anchors.fill: parent
            clip: true
            spacing: 16
            topMargin: 16
            bottomMargin: 16
            model: pdf.pages
            visible: pdf.error === ""
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                width: pageList.width
                height: modelData.height
                Rectangle {
                    objectName: "previewPage"
                    x: (parent.width - width) / 2
                    width: modelData.width
                    height: modelData.height
                    color: "white"
                    border.width: 1
                    border.color: Theme.outlineVariant
                    PdfPageView {
                        anchors.fill: parent
                        preview: pdf
                        index: model.index
                    }
                }
            }
        }

        Column {
            objectName: "previewError"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 460)
            spacing: 12
            visible: pdf.error !== ""
            Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "error"; size: 40; color: Theme.error }
            Text {
                objectName: "previewErrorText"
                width: parent.width
                text: pdf.error
                color: Theme.error
                font.pixelSize: 15
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
        }
    }

    Rectangle {
        id: bar
        objectName: "previewBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: pdf.canPrint || pdf.canShare ? 60 : 0
        visible: height > 0
        color: Theme.surface
        Rectangle { width: parent.width; height: 1; color: Theme.outlineVariant }

        Row {
            anchors.centerIn: parent
            spacing: 24
            IconButton {
                objectName: "printButton"
                iconName: "print"
                visible: pdf.canPrint
                enabled: !pdf.printing
                onClicked: pdf.print()
            }
            IconButton {
                id: shareButton
                objectName: "shareButton"
                iconName: "share"
                visible: pdf.canShare
                enabled: !pdf.sharing
                onClicked: {
                    const corner = shareButton.mapToItem(null, 0, 0)
                    pdf.share(corner.x, corner.y, shareButton.width, shareButton.height)
                }
            }
        }
    }
}
