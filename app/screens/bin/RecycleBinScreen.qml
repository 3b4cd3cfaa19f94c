import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Zarnik.App

// The recycle bin: each deleted thing with "Restore" and "Delete forever",
// and "Empty the bin" in the title bar.
Page {
    id: page
    objectName: "recycleBinScreen"
    readonly property RecycleBinScreenState screenState: bin

    background: Rectangle { color: Theme.background }

    RecycleBinScreenState { id: bin }
    Component.onCompleted: bin.start()

    header: TitleBar {
        title: "Recycle Bin"
        onBack: bin.back()
        IconButton {
            objectName: "emptyBin"
            visible: bin.canEmpty
            iconName: "sweep"
            tip: "Empty the bin"
            onClicked: bin.emptyBin()
        }
    }

    BusyIndicator {
        objectName: "binLoading"
        anchors.centerIn: parent
        running: !bin.loaded
        visible: running
    }

    Empty {
        objectName: "binEmpty"
        anchors.fill: parent
        visible: bin.loaded && list.count === 0
        message: "The recycle bin is empty. Deleted things stay here for 30 days."
    }

    ListView {
        id: list
        objectName: "binList"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        visible: bin.loaded && count > 0
        clip: true
        spacing: 8
        model: bin.rows
        ScrollBar.vertical: ScrollBar {}
        header: Text {
            objectName: "binNote"
            width: ListView.view.width
            bottomPadding: 10
            text: "Deleted things stay here for 30 days, then they are removed."
            color: Theme.muted
            font.pixelSize: 13
            wrapMode: Text.WordWrap
        }
        delegate: Rectangle {
            objectName: "binRow_" + modelData.id
            width: ListView.view.width
            implicitHeight: row.implicitHeight + 24
            radius: Theme.cardRadius
            color: Theme.surface
            border.color: Theme.outlineVariant
            RowLayout {
                id: row
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 8
                spacing: 12
                Rectangle {
                    width: 40; height: 40; radius: 20
                    color: Theme.secondaryContainer
                    Icon {
                        objectName: "binIcon"
                        anchors.centerIn: parent
                        name: modelData.icon
                        color: Theme.secondary
                        size: 22
                    }
                }
                TitleSubtitle {
                    Layout.fillWidth: true
                    title: modelData.title
                    subtitle: modelData.subtitle
                    subtitleName: "binSubtitle"
                }
                Button {
                    objectName: "restore_" + modelData.id
                    text: "Restore"
                    flat: true
                    font.capitalization: Font.MixedCase
                    Material.foreground: Theme.secondary
                    onClicked: bin.restore(index)
                }
                IconButton {
                    objectName: "forever_" + modelData.id
                    iconName: "bin"
                    color: Theme.error
                    tip: "Delete forever"
                    onClicked: bin.deleteForever(index)
                }
            }
        }
    }
}
