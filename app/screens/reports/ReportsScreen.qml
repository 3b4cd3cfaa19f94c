import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarnik.App

// The reports screen: the period bar, the two save buttons, four figure
// tiles and the cards of one period's figures.
Page {
    id: page
    objectName: "reportsScreen"
    readonly property ReportsScreenState screenState: reports
    readonly property var figures: reports.figures
    readonly property color green: Theme.secondary
    readonly property color red: Theme.error
    readonly property color orange: Theme.tertiary

    background: Rectangle { color: Theme.background }

    ReportsScreenState { id: reports }

    header: TitleBar {
        title: "Reports"
        onBack: reports.back()
    }

    BusyIndicator {
        objectName: "reportsLoading"
        anchors.centerIn: parent
        running: visible
        visible: !reports.hasReport && reports.error === ""
    }
    Text {
        objectName: "reportsFirstError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        visible: !reports.hasReport && reports.error !== ""
        text: reports.error
        color: Theme.error
        font.pixelSize: 15
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
    }

    Flickable {
        id: scroller
        objectName: "reportsContent"
        anchors.fill: parent
        visible: reports.hasReport
        contentWidth: width
        contentHeight: content.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            x: (scroller.width - width) / 2
            y: 8
            width: Math.min(scroller.width - 32, 1000)
            spacing: 12

            DateRangeBar {
                objectName: "rangeBar"
                width: parent.width
                from: reports.from
                to: reports.to
                onRangeChanged: (start, end) => reports.setRange(start, end)
            }

            Text {
                objectName: "reportsError"
                width: parent.width
                visible: reports.error !== ""
                text: reports.error
                color: Theme.error
                font.pixelSize: 14
                wrapMode: Text.WordWrap
            }

            Row {
                width: parent.width
                spacing: 12
                FilledButton {
                    objectName: "excelButton"
                    width: (parent.width - parent.spacing) / 2
                    text: "Excel"
                    enabled: !reports.busy
                    onClicked: reports.exportReport(true)
                }
                AbstractButton {
                    id: pdfButton
                    objectName: "pdfButton"
                    width: (parent.width - parent.spacing) / 2
                    height: 52
                    text: "PDF"
                    enabled: !reports.busy
                    onClicked: reports.exportReport(false)
                    background: Rectangle {
                        radius: height / 2
                        color: pdfButton.down ? Theme.secondaryContainer : Theme.surface
                        border.width: 1
                        border.color: Theme.outline
                        opacity: pdfButton.enabled ? 1 : 0.4
                    }
                    contentItem: Text {
                        text: pdfButton.text
                        color: Theme.primary
                        opacity: pdfButton.enabled ? 1 : 0.4
                        font.pixelSize: 16
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }

            Grid {
                id: tiles
                objectName: "tiles"
                width: parent.width
                columns: page.width >= 700 ? 4 : 2
                spacing: 12
                readonly property real tileWidth: (width - (columns - 1) * spacing) / columns
                Tile {
                    objectName: "saleTile"
                    width: tiles.tileWidth
                    label: page.figures.saleLabel || ""
                    value: page.figures.sale || ""
                }
                Tile {
                    objectName: "netProfitTile"
                    width: tiles.tileWidth
                    label: "Net profit (estimate)"
                    value: page.figures.netProfit || ""
                    color: page.figures.netNegative ? page.red : page.green
                }
                Tile {
                    objectName: "gstTile"
                    width: tiles.tileWidth
                    label: "GST payable (approx.)"
                    value: page.figures.gstTile || ""
                    color: page.orange
                }
                Tile {
                    objectName: "expensesTile"
                    width: tiles.tileWidth
                    label: "Expenses"
                    value: page.figures.expensesTile || ""
                }
            }

            ReportCard {
                objectName: "saleCard"
                width: parent.width
                title: "Sale"
                iconName: "receipt"
                FigureRow { objectName: "rowSale"; label: "Total sale (incl. GST)"; amount: page.figures.sale || ""; bold: true }
                Repeater {
                    model: reports.byMode
                    FigureRow {
                        objectName: "rowMode"
                        label: modelData.label
                        amount: modelData.amount
                        indented: true
                    }
                }
            }

            ReportCard {
                objectName: "gstCard"
                width: parent.width
                title: "GST"
                iconName: "percent"
                FigureRow { objectName: "rowSaleTaxable"; label: "Taxable value of sales"; amount: page.figures.saleTaxable || "" }
                FigureRow { objectName: "rowCgst"; label: "CGST collected"; amount: page.figures.cgst || "" }
                FigureRow { objectName: "rowSgst"; label: "SGST collected"; amount: page.figures.sgst || "" }
                FigureRow { objectName: "rowIgst"; label: "IGST collected"; amount: page.figures.igst || "" }
                FigureRow { objectName: "rowInputGst"; label: "GST paid on purchases (input)"; amount: page.figures.inputGst || "" }
                Divider {}
                FigureRow {
                    objectName: "rowGstPayable"
                    label: "Approx. GST payable (output - input)"
                    amount: page.figures.gstPayable || ""
                    bold: true
                    amountColor: page.orange
                }
            }

            ReportCard {
                objectName: "purchasesCard"
                width: parent.width
                title: "Purchases and expenses"
                iconName: "cart"
                FigureRow { objectName: "rowPurchase"; label: "Purchase"; amount: page.figures.purchase || "" }
                FigureRow {
                    objectName: "rowPurchaseDue"
                    label: "Due to suppliers (purchase - paid)"
                    amount: page.figures.purchaseDue || ""
                    amountColor: page.figures.dueOwed ? page.red : Theme.onSurface
                }
                FigureRow { objectName: "rowExpense"; label: "Expense"; amount: page.figures.expense || "" }
                Repeater {
                    model: reports.expenseByCategory
                    FigureRow {
                        objectName: "rowCategory"
                        label: modelData.label
                        amount: modelData.amount
                        indented: true
                    }
                }
                FigureRow { objectName: "rowGeneral"; label: "General purchase"; amount: page.figures.generalTotal || "" }
            }

            ReportCard {
                objectName: "profitCard"
                width: parent.width
                title: "Profit (estimate)"
                iconName: "trending_up"
                FigureRow { objectName: "rowProfitTaxable"; label: "Sale (excl. GST)"; amount: page.figures.saleTaxable || "" }
                FigureRow { objectName: "rowCost"; label: "Cost of goods sold"; amount: page.figures.cost || "" }
                FigureRow { objectName: "rowGrossProfit"; label: "Gross profit"; amount: page.figures.grossProfit || ""; bold: true }
                Divider {}
                FigureRow {
                    objectName: "rowNetProfit"
                    label: "Net profit (after expenses)"
                    amount: page.figures.netProfit || ""
                    bold: true
                    amountColor: page.figures.netNegative ? page.red : page.green
                }
            }

            ReportCard {
                objectName: "topItemsCard"
                width: parent.width
                visible: reports.topItems.length > 0
                title: "Top selling items"
                iconName: "star"
                Repeater {
                    model: reports.topItems
                    Item {
                        objectName: "topItem"
                        property string line: modelData.rank + " " + modelData.name + " " + modelData.quantity
                        width: parent.width
                        height: 32
                        Text {
                            id: rank
                            width: 32
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.rank
                            color: Theme.muted
                            font.pixelSize: 15
                        }
                        Text {
                            x: rank.width
                            width: parent.width - x - quantity.implicitWidth - 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.name
                            color: Theme.onSurface
                            font.pixelSize: 15
                            elide: Text.ElideRight
                        }
                        Text {
                            id: quantity
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.quantity
                            color: Theme.primary
                            font.pixelSize: 15
                            font.bold: true
                        }
                    }
                }
            }

            Text {
                objectName: "gstinNote"
                width: parent.width
                visible: reports.gstinMissing
                text: "Add your GSTIN in Settings so it prints on the report."
                color: Theme.muted
                font.pixelSize: 14
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }

    component Divider: Rectangle {
        width: parent ? parent.width : 0
        height: 1
        color: Theme.outlineVariant
    }
}
