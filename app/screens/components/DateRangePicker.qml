import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Zarnik.App

// The date-range picker: a month grid in a dialog; OK gives the range,
// Cancel (or closing it any other way) gives nothing.
Dialog {
    id: picker
    signal picked(date start, date end)
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    padding: 20

    function openWith(from, to, first, last) {
        picking.first = first
        picking.last = last
        picking.preset(from, to)
        visible = true
    }

    DateRangePickerState { id: picking }

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.surface }

    contentItem: ColumnLayout {
        spacing: 10
        Text {
            text: picking.rangeTitle
            color: Theme.primary
            font.pixelSize: 20
            font.bold: true
        }
        RowLayout {
            Layout.fillWidth: true
            RoundButton {
                flat: true
                enabled: picking.canGoBack
                onClicked: picking.previousMonth()
                contentItem: Icon { name: "chevron_left"; color: Theme.primary; size: 20 }
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: picking.monthTitle
                color: Theme.primary
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            RoundButton {
                flat: true
                enabled: picking.canGoForward
                onClicked: picking.nextMonth()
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
                model: picking.cells
                Rectangle {
                    width: 40; height: 36
                    radius: modelData.edge ? 18 : 0
                    color: modelData.edge ? Theme.primary
                         : (modelData.inRange && modelData.inMonth ? Theme.secondaryContainer : "transparent")
                    Text {
                        anchors.centerIn: parent
                        text: modelData.day
                        visible: modelData.inMonth
                        font.pixelSize: 14
                        color: modelData.edge ? Theme.onPrimary
                             : (modelData.selectable ? Theme.onSurface : Theme.outline)
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: modelData.inMonth && modelData.selectable
                        onClicked: picking.pick(modelData.iso)
                    }
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                text: "Cancel"
                flat: true
                font.capitalization: Font.MixedCase
                Material.foreground: Theme.secondary
                onClicked: picker.close()
            }
            Button {
                objectName: "rangeOk"
                text: "OK"
                highlighted: true
                font.capitalization: Font.MixedCase
                Material.accent: Theme.primary
                enabled: picking.complete
                onClicked: { picker.close(); picker.picked(picking.start, picking.end) }
            }
        }
    }
}
