import QtQuick
import Zarnik.App

// The one-day picker: a month grid in a dialog; OK gives the chosen day,
// Cancel (or closing it any other way) gives nothing. Days are day keys
// ("2026-03-05"), which cross from C++ unchanged in every time zone.
PickerFrame {
    id: picker
    signal picked(string day)
    heading: picking.dayTitle
    cancelName: "dayCancel"
    okName: "dayOk"
    okEnabled: picking.hasChoice
    onOkPressed: picker.picked(picking.chosenDay)

    // day: the day chosen at opening; first, last: the allowed days.
    function openWith(day, first, last) {
        picking.open(day, first, last)
        visible = true
    }

    DatePickerState { id: picking }

    MonthGrid {
        month: picking
        names: "day"
        marked: function (cell) { return cell.chosen && cell.inMonth }
        shaded: function (cell) { return false }
    }
}
