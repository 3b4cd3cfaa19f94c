import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarnik.App

// The month grid of the pickers: the month with its paging, the weekday row
// and the days. `month` is the picker's state (monthTitle, canGoBack,
// canGoForward, previousMonth, nextMonth, cells, pick); `marked` and `shaded`
// say how a day cell shows; `names`, when set, names the controls
// (names + "Previous", names + "Next", names + "_" + day key).
ColumnLayout {
    id: grid
    property var month
    property string names: ""
    property var marked: function (cell) { return false }
    property var shaded: function (cell) { return false }

    spacing: 10
    RowLayout {
        Layout.fillWidth: true
        RoundButton {
            objectName: grid.names ? grid.names + "Previous" : ""
            flat: true
            enabled: grid.month.canGoBack
            onClicked: grid.month.previousMonth()
            contentItem: Icon { name: "chevron_left"; color: Theme.primary; size: 20 }
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: grid.month.monthTitle
            color: Theme.primary
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        RoundButton {
            objectName: grid.names ? grid.names + "Next" : ""
            flat: true
            enabled: grid.month.canGoForward
            onClicked: grid.month.nextMonth()
            contentItem: Icon { name: "chevron_right"; color: Theme.primary; size: 20 }
        }
    }
    Grid {
        columns: 7
        spacing: 2
        Repeater {
            model: ["S", "M", "T", "W", "T", "F", "S"]
            Text {
                width: 40; height: 28
                text: modelData
                color: Theme.muted
                font.pixelSize: 12
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
        Repeater {
            model: grid.month.cells
            Rectangle {
                readonly property bool isMarked: grid.marked(modelData)
                objectName: grid.names ? grid.names + "_" + modelData.iso : ""
                width: 40; height: 36
                radius: isMarked ? 18 : 0
                color: isMarked ? Theme.primary : (grid.shaded(modelData) ? Theme.secondaryContainer : "transparent")
                Text {
                    anchors.centerIn: parent
                    text: modelData.day
                    visible: modelData.inMonth
                    font.pixelSize: 14
                    color: parent.isMarked ? Theme.onPrimary : (modelData.selectable ? Theme.onSurface : Theme.outline)
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: modelData.inMonth && modelData.selectable
                    onClicked: grid.month.pick(modelData.iso)
                }
            }
        }
    }
}
