import QtQuick
import QtQuick.Controls
import Zarnik.App

// The saved bills of a period, newest first, with a search over bill number,
// name and mobile, and the count and sum of the bills shown.
Page {
    id: page
    objectName: "salesListScreen"
    readonly property SalesListScreenState screenState: list

    background: Rectangle { color: Theme.background }

    SalesListScreenState { id: list }

    header: TitleBar {
        title: "Sale Bills"
        onBack: list.back()
    }

    PeriodTop {
        id: top
        from: list.from
        to: list.to
        onRangeChanged: (from, to) => list.setRange(from, to)
        count: list.countText
        sum: list.sumText
        countName: "billCount"
        sumName: "billSum"

        Rectangle {
            width: parent.width
            height: 48
            radius: Theme.fieldRadius
            color: Theme.surface
            border.width: search.activeFocus ? Theme.fieldFocusBorder : Theme.fieldBorder
            border.color: search.activeFocus ? Theme.secondary : Theme.outlineVariant
            Icon {
                id: searchIcon
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 20
                color: Theme.muted
            }
            TextField {
                id: search
                objectName: "search"
                anchors.left: searchIcon.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: "Bill no, name or mobile"
                placeholderTextColor: Theme.muted
                color: Theme.onSurface
                font.pixelSize: 15
                padding: 0
                background: null
                onTextChanged: list.search = text
            }
        }
    }

    ListBelow {
        id: rows
        objectName: "billList"
        below: top
        model: list.bills
        spacing: 8
        bottomMargin: 16
        visible: list.count > 0
        delegate: Pressable {
            objectName: "billRow"
            width: rows.width
            height: 72
            onTapped: list.open(index)
            Card {
                width: parent.width - 32
                height: parent.height
                CardHeading {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: totalText.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    title: model.title
                    subtitle: model.subtitle
                    titleName: "billTitle"
                    subtitleName: "billSubtitle"
                }
                Text {
                    id: totalText
                    objectName: "billTotal"
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: model.total
                    color: Theme.primary
                    font.pixelSize: 16
                    font.bold: true
                }
            }
        }
    }

    Empty {
        objectName: "noBills"
        anchors.top: top.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: list.loaded && list.count === 0
        message: "No bills for these dates"
    }
}
