import QtQuick
import Zarnik.App

// Its content fading in while it rises 18 units into place, once, after a
// delay of 45 ms per list index (0 to 12).
Item {
    id: fade
    default property alias content: holder.data
    property int index: 0
    property real progress: 0

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        opacity: fade.progress
        transform: Translate { y: 18 * (1 - fade.progress) }
    }

    SequentialAnimation {
        id: entry
        PauseAnimation { duration: 45 * Ui.fadeIndex(fade.index) }
        NumberAnimation { target: fade; property: "progress"; from: 0; to: 1; duration: 420; easing.type: Easing.OutCubic }
    }
    Component.onCompleted: entry.start()
}
