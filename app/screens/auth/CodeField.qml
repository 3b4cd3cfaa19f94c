import QtQuick
import Zarnik.App

// The mailed six-digit code; it takes the focus as soon as its step shows.
Field {
    label: "6-digit code"
    digits: true
    maxLength: 6
    onVisibleChanged: if (visible) editor.forceActiveFocus()
}
