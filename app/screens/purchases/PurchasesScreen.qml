import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarnik.App

// The purchase bills of a period, newest first; a tap opens a bill's lines.
Page {
    id: page
    objectName: "purchasesScreen"
    readonly property PurchasesScreenState screenState: purchases

    background: Rectangle { color: Theme.background }

    PurchasesScreenState { id: purchases }

    header: TitleBar {
        title: "Purchase"
        onBack: purchases.back()
    }

    PeriodTop {
        id: top
        from: purchases.from
        to: purchases.to
        onRangeChanged: (from, to) => purchases.setRange(from, to)
        count: purchases.countText
        sum: purchases.sumText
        countName: "purchaseCount"
        sumName: "purchaseSum"
    }

    ListBelow {
        id: list
        objectName: "purchaseList"
        below: top
        model: purchases.rows
        spacing: 8
        bottomMargin: 88
        visible: purchases.count > 0
        delegate: Card {
            id: entry
            objectName: "purchaseEntry"
            property bool expanded: false
            width: list.width - 32
            height: column.height
            clip: true
            Column {
                id: column
                width: parent.width
                Pressable {
                    objectName: "purchaseHead"
                    width: parent.width
                    height: 68
                    onTapped: entry.expanded = !entry.expanded
                    CardHeading {
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.right: billTotal.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        title: modelData.title
                        subtitle: modelData.subtitle
                        titleName: "purchaseTitle"
                        subtitleName: "purchaseSubtitle"
                    }
                    Text {
                        id: billTotal
                        objectName: "purchaseTotal"
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.total
                        color: Theme.primary
                        font.pixelSize: 15
                        font.bold: true
                    }
                }
                Column {
                    width: parent.width
                    visible: entry.expanded
                    bottomPadding: 8
                    Repeater {
                        model: entry.expanded ? modelData.lines : []
                        delegate: Item {
                            width: column.width
                            height: 48
                            Column {
                                anchors.left: parent.left
                                anchors.leftMargin: 24
                                anchors.right: lineTotal.left
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                Text {
                                    objectName: "purchaseLineTitle"
                                    width: parent.width
                                    text: modelData.title
                                    color: Theme.onSurface
                                    font.pixelSize: 14
                                    elide: Text.ElideRight
                                }
                                Text {
                                    objectName: "purchaseLineSubtitle"
                                    width: parent.width
                                    text: modelData.subtitle
                                    color: Theme.muted
                                    font.pixelSize: 12
                                    elide: Text.ElideRight
                                }
                            }
                            Text {
                                id: lineTotal
                                objectName: "purchaseLineTotal"
                                anchors.right: parent.right
                                anchors.rightMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.total
                                color: Theme.onSurface
                                font.pixelSize: 14
                            }
                        }
                    }
                    Button {
                        objectName: "deletePurchase"
                        visible: purchases.canDelete
                        x: 12
                        flat: true
                        text: "Delete this purchase (reduces stock)"
                        font.capitalization: Font.MixedCase
                        Material.foreground: Theme.error
                        icon.source: ""
                        leftPadding: 12
                        contentItem: Row {
                            spacing: 8
                            Icon { name: "bin"; color: Theme.error; size: 20; anchors.verticalCenter: parent.verticalCenter }
                            Text {
                                text: "Delete this purchase (reduces stock)"
                                color: Theme.error
                                font.pixelSize: 14
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        onClicked: purchases.remove(index)
                    }
                }
            }
        }
    }

    Empty {
        objectName: "noPurchases"
        anchors.top: top.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: purchases.loaded && purchases.count === 0
        message: "No purchases"
    }

    RoundButton {
        objectName: "newPurchase"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        height: 56
        padding: 18
        radius: 16
        Material.background: Theme.primary
        contentItem: Row {
            spacing: 8
            Icon { name: "add"; color: Theme.onPrimary; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: "New purchase"
                color: Theme.onPrimary
                font.pixelSize: 15
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        onClicked: purchases.newPurchase()
    }
}
