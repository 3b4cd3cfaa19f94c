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
        MonthGrid {
            month: picking
            names: "day"
            marked: function (cell) { return cell.chosen && cell.inMonth }
            shaded: function (cell) { return false }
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
