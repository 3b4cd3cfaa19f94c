import QtQuick
import Zarnik.App

// The chips "Today", "This month" and the current range, which opens the picker.
Flow {
    id: bar
    property date from
    property date to
    signal rangeChanged(date from, date to)
    spacing: 6

    DateRangeBarState { id: dates }

    Chip {
        objectName: "todayChip"
        text: "Today"
        onClicked: bar.rangeChanged(dates.today(), dates.today())
    }
    Chip {
        objectName: "monthChip"
        text: "This month"
        onClicked: bar.rangeChanged(dates.monthStart(), dates.today())
    }
    Chip {
        objectName: "rangeChip"
        iconName: "date_range"
        text: dates.label(bar.from, bar.to)
        onClicked: {
            picker.openWith(bar.from, bar.to, dates.firstSelectable(), dates.lastSelectable())
        }
    }

    DateRangePicker {
        id: picker
        onPicked: (start, end) => bar.rangeChanged(start, end)
    }
}
