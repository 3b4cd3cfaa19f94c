import QtQuick
import QtQuick.Controls
import Zarnik.App

// Reads one barcode: the camera's picture with the torch in the title bar,
// and a field to type the code instead. Answers the code once; Back answers nothing.
Page {
    id: page
    objectName: "scanScreen"
    property var result
    readonly property ScanScreenState screenState: scan

    background: Rectangle { color: Theme.background }

    ScanScreenState { id: scan }
    Component.onCompleted: scan.start()

    header: TitleBar {
        objectName: "scanTitleBar"
        title: "Scan barcode"
        onBack: scan.back()
        actions: [
            IconButton {
                objectName: "torchButton"
                iconName: "flash"
                color: scan.torchOn ? Theme.tertiary : Theme.primary
                onClicked: scan.toggleTorch()
            }
        ]
    }

    Rectangle {
        id: cameraBox
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: typedRow.top
        color: "black"
        clip: true
        CameraView {
            objectName: "cameraView"
            anchors.fill: parent
            textureId: scan.textureId
            visible: !scan.cameraFailed
        }
        Rectangle {
            anchors.fill: parent
            color: Theme.background
            visible: scan.cameraFailed
            Text {
                objectName: "cameraNotice"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 520)
                text: "Could not open the camera. Type the barcode number below, or use a USB/Bluetooth scanner."
                color: Theme.muted
                font.pixelSize: 15
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
        }
    }

    Item {
        id: typedRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        height: typedField.implicitHeight
        Field {
            id: typedField
            objectName: "typedCode"
            anchors.left: parent.left
            anchors.right: checkButton.left
            anchors.rightMargin: 8
            label: "Or type the barcode number here"
        }
        IconButton {
            id: checkButton
            objectName: "typedCodeDone"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            style: "filled"
            iconName: "check"
            onClicked: scan.finish(typedField.text)
        }
        Connections {
            target: typedField.editor
            function onAccepted() { scan.finish(typedField.text) }
        }
    }
}
