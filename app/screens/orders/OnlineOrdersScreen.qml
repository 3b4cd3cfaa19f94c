import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarnik.App

// The orders from the shop page, one folding card each: the customer's
// details and the ordered lines inside; a new order offers "Make bill" and
// "Cancel order" to someone who may sell. Customers typed much of it on a
// public page, so every text shows as written, never read as markup.
Page {
    id: page
    objectName: "onlineOrdersScreen"
    readonly property OnlineOrdersScreenState screenState: orders

    background: Rectangle { color: Theme.background }

    OnlineOrdersScreenState { id: orders }

    header: TitleBar {
        title: "Online Orders"
        onBack: orders.back()
    }

    BusyIndicator {
        objectName: "ordersLoading"
        anchors.centerIn: parent
        running: !orders.loaded
        visible: running
    }

    Empty {
        objectName: "noOrders"
        anchors.fill: parent
        visible: orders.loaded && orders.count === 0
        message: orders.emptyText
    }

    ListView {
        id: list
        objectName: "orderList"
        anchors.fill: parent
        anchors.topMargin: 6
        clip: true
        model: orders.cards
        spacing: 10
        bottomMargin: 24
        visible: orders.loaded && orders.count > 0
        ScrollBar.vertical: ScrollBar {}
        delegate: Card {
            id: card
            objectName: "orderCard"
            required property int index
            required property string title
            required property string subtitle
            required property bool isNew
            required property string details
            required property var lines
            required property bool actions
            required property bool unfolded
            width: list.width - 32
            height: column.height
            clip: true

            Column {
                id: column
                width: parent.width

                Pressable {
                    objectName: "orderHead"
                    width: parent.width
                    height: head.implicitHeight + 28
                    onTapped: orders.fold(card.index)
                    CardHeading {
                        id: head
                        x: 16
                        y: 14
                        width: parent.width - 32 - foldIcon.width - 8
                        title: card.title
                        subtitle: card.subtitle
                        titleName: "orderTitle"
                        subtitleName: "orderSubtitle"
                        textFormat: Text.PlainText
                        subtitleColor: card.isNew ? Theme.secondary : Theme.muted
                        subtitleLineHeight: 1.15
                    }
                    Icon {
                        id: foldIcon
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        name: card.unfolded ? "expand_less" : "expand_more"
                        color: Theme.muted
                    }
                }

                Column {
                    objectName: "orderBody"
                    x: 16
                    width: parent.width - 32
                    visible: card.unfolded
                    spacing: 8
                    bottomPadding: 14

                    TextEdit {
                        objectName: "orderDetails"
                        width: parent.width
                        text: card.details
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        color: Theme.onSurface
                        selectionColor: Theme.secondaryContainer
                        selectedTextColor: Theme.onSurface
                        font.pixelSize: 14
                    }
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: Theme.outlineVariant
                    }
                    Repeater {
                        model: card.unfolded ? card.lines : []
                        delegate: Item {
                            required property var modelData
                            width: parent ? parent.width : 0
                            height: 26
                            Text {
                                objectName: "orderLineItem"
                                anchors.left: parent.left
                                anchors.right: lineAmount.left
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.item
                                textFormat: Text.PlainText
                                color: Theme.onSurface
                                font.pixelSize: 14
                                elide: Text.ElideRight
                            }
                            Text {
                                id: lineAmount
                                objectName: "orderLineAmount"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.amount
                                textFormat: Text.PlainText
                                color: Theme.onSurface
                                font.pixelSize: 14
                            }
                        }
                    }
                    Row {
                        visible: card.actions
                        spacing: 8
                        topPadding: 4
                        FilledButton {
                            objectName: "makeBill"
                            text: "Make bill"
                            onClicked: orders.bill(card.index)
                        }
                        Button {
                            objectName: "cancelOrder"
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Cancel order"
                            flat: true
                            font.capitalization: Font.MixedCase
                            Material.foreground: Theme.error
                            onClicked: orders.cancel(card.index)
                        }
                    }
                }
            }
        }
    }
}
