import QtQuick
import Zarnik.App

// A line icon drawn on a 24-unit grid, in any colour and size.
LineIcon {
    property real size: 24
    width: size
    height: size
}
