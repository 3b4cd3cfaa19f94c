import QtQuick
import Zarnik.App

// The date-range picker: a month grid in a dialog; OK gives the range,
// Cancel (or closing it any other way) gives nothing.
PickerFrame {
    id: picker
    signal picked(date start, date end)
    heading: picking.rangeTitle
    okName: "rangeOk"
    okEnabled: picking.complete
    onOkPressed: picker.picked(picking.start, picking.end)

    function openWith(from, to, first, last) {
        picking.first = first
        picking.last = last
        picking.preset(from, to)
        visible = true
    }

    DateRangePickerState { id: picking }

    MonthGrid {
        month: picking
        names: ""
        marked: function (cell) { return cell.edge }
        shaded: function (cell) { return cell.inRange && cell.inMonth }
    }
}
