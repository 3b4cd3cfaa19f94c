import QtQuick
import QtQuick.Layouts
import Zarnik.App

// Today's sale and bills, the month's sale and expenses, and the low stock.
Item {
    id: panel
    objectName: "shopSummary"
    readonly property var screenState: summary
    implicitWidth: 360
    implicitHeight: summary.loaded ? figures.implicitHeight : 120

    ShopSummaryState { id: summary }

    ColumnLayout {
        id: figures
        visible: summary.loaded
        width: parent.width
        spacing: 12

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 130
            radius: 20
            color: Theme.primary
            Text { x: 20; y: 18; text: "Today's sale"; color: Theme.onPrimary; font.pixelSize: 15; opacity: 0.85 }
            Rectangle {
                anchors.right: parent.right
                anchors.rightMargin: 16
                y: 14
                width: billsText.implicitWidth + 20
                height: 26
                radius: 13
                color: Theme.onPrimary
                Text {
                    id: billsText
                    objectName: "summaryBills"
                    anchors.centerIn: parent
                    text: summary.todayBills + " bills"
                    color: Theme.primary
                    font.pixelSize: 12
                    font.bold: true
                }
            }
            CountUp {
                objectName: "summaryToday"
                x: 20
                y: 52
                width: parent.width - 40
                money: true
                value: summary.todaySale
                color: Theme.onPrimary
                font.pixelSize: 38
                font.bold: true
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 14
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Repeater {
                model: [
                    { "name": "summaryMonth", "label": "This month", "icon": "trending_up", "value": summary.monthSale, "money": true },
                    { "name": "summaryExpenses", "label": "Expenses", "icon": "payments", "value": summary.monthExp, "money": true },
                    { "name": "summaryLowStock", "label": "Low stock", "icon": "box", "value": summary.lowStock, "money": false }
                ]
                Rectangle {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 96
                    radius: 16
                    color: Theme.surface
                    border.width: 1
                    border.color: Theme.outlineVariant
                    Column {
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 4
                        Icon { name: modelData.icon; color: Theme.secondary; size: 20 }
                        CountUp {
                            objectName: modelData.name
                            width: parent.width
                            money: modelData.money
                            value: modelData.value
                            color: Theme.onSurface
                            font.pixelSize: 17
                            font.bold: true
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 10
                        }
                        Text { width: parent.width; text: modelData.label; elide: Text.ElideRight; color: Theme.muted; font.pixelSize: 12 }
                    }
                }
            }
        }
    }
}
