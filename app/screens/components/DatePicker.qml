import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Zarnik.App

// The one-day picker: a month grid in a dialog; OK gives the chosen day,
// Cancel (or closing it any other way) gives nothing. Days are day keys
// ("2026-03-05"), which cross from C++ unchanged in every time zone.
Dialog {
    id: picker
    signal picked(string day)
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    padding: 20

    // day: the day chosen at opening; first, last: the allowed days.
    function openWith(day, first, last) {
        picking.open(day, first, last)
        visible = true
    }

    DatePickerState { id: picking }

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.surface }

    contentItem: ColumnLayout {
        spacing: 10
        Text {
            text: picking.dayTitle
            color: Theme.primary
            font.pixelSize: 20
            font.bold: true
        }
        RowLayout {
            Layout.fillWidth: true
            RoundButton {
                objectName: "dayPrevious"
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
                objectName: "dayNext"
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
                    objectName: "day_" + modelData.iso
                    width: 40; height: 36
                    radius: 18
                    color: modelData.chosen && modelData.inMonth ? Theme.primary : "transparent"
                    Text {
                        anchors.centerIn: parent
                        text: modelData.day
                        visible: modelData.inMonth
                        font.pixelSize: 14
                        color: modelData.chosen ? Theme.onPrimary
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
                objectName: "dayCancel"
                text: "Cancel"
                flat: true
                font.capitalization: Font.MixedCase
                Material.foreground: Theme.secondary
                onClicked: picker.close()
            }
            Button {
                objectName: "dayOk"
                text: "OK"
                highlighted: true
                font.capitalization: Font.MixedCase
                Material.accent: Theme.primary
                enabled: picking.hasChoice
                onClicked: { picker.close(); picker.picked(picking.chosenDay) }
            }
        }
    }
}
