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
        MonthGrid {
            month: picking
            names: ""
            marked: function (cell) { return cell.edge }
            shaded: function (cell) { return cell.inRange && cell.inMonth }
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
