import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarnik.App

// Expenses, or general purchases when `general`: the entries of a date range
// with their count and sum; a tap edits, a long press deletes, + adds.
Page {
    id: page
    objectName: "expensesScreen"
    property alias general: expenses.general
    readonly property ExpensesScreenState screenState: expenses

    background: Rectangle { color: Theme.background }

    ExpensesScreenState { id: expenses }
    Component.onCompleted: expenses.start()

    header: TitleBar {
        title: expenses.title
        onBack: expenses.back()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 10

        DateRangeBar {
            objectName: "entryRange"
            Layout.fillWidth: true
            from: expenses.from
            to: expenses.to
            onRangeChanged: (from, to) => expenses.setRange(from, to)
        }
        CountAndSum {
            Layout.fillWidth: true
            count: expenses.countText
            sum: expenses.totalText
            countName: "entryCount"
            sumName: "entryTotal"
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ListView {
                id: list
                objectName: "entryList"
                anchors.fill: parent
                clip: true
                spacing: 8
                bottomMargin: 88  // clear of the add button
                model: expenses.rows
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    objectName: "entryRow_" + modelData.id
                    width: ListView.view.width
                    padding: 14
                    onClicked: expenses.openRow(index)
                    onPressAndHold: expenses.askDelete(index)
                    background: Rectangle {
                        radius: Theme.cardRadius
                        color: parent.down ? Theme.surfaceContainerHighest : Theme.surface
                        border.color: Theme.outlineVariant
                    }
                    contentItem: RowLayout {
                        spacing: 12
                        CardHeading {
                            titleSize: 15
                            titleWeight: Font.DemiBold
                            spacing: 3
                            Layout.fillWidth: true
                            title: modelData.title
                            subtitle: modelData.subtitle
                        }
                        Text {
                            text: modelData.amount
                            color: Theme.primary
                            font.pixelSize: 15
                            font.bold: true
                        }
                    }
                }
            }
            Empty {
                objectName: "noEntries"
                anchors.fill: parent
                visible: expenses.loaded && list.count === 0
                message: "No entries"
            }
        }
    }

    RoundButton {
        objectName: "addEntry"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        width: 60
        height: 60
        radius: 18
        onClicked: expenses.openNew()
        background: Rectangle {
            radius: 18
            color: Theme.tertiary
            opacity: parent.down ? 0.85 : 1
        }
        contentItem: Icon { name: "add"; color: Theme.onTertiary; size: 26 }
    }

    Loader {
        active: expenses.editing
        sourceComponent: ExpenseDialog {
            screenState: expenses
            entry: expenses.entry
        }
    }
}
