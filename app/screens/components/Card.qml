import QtQuick
import Zarnik.App

// The rounded, bordered surface one entry of a list stands on, inset from
// the list's left edge; the user gives its width and height.
Rectangle {
    x: 16
    radius: Theme.cardRadius
    color: Theme.surface
    border.width: Theme.cardBorder
    border.color: Theme.outlineVariant
}
