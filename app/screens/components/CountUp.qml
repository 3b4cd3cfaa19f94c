import QtQuick
import Zarnik.App

// A number that counts up to `value` over 900 ms, and on to each new value
// from the one shown.
Text {
    id: count
    property real value: 0
    property bool money: false
    property real shown: 0

    text: money ? Ui.money(shown) : Math.round(shown).toString()
    Behavior on shown { NumberAnimation { duration: 900; easing.type: Easing.OutCubic } }
    onValueChanged: shown = value
    Component.onCompleted: shown = value
}
