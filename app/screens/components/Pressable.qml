import QtQuick

// Its content, drawn at 95 % while pressed; a complete tap emits tapped().
Item {
    id: pressable
    default property alias content: holder.data
    property bool pressed: false
    signal tapped()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        scale: pressable.pressed ? 0.95 : 1
        transformOrigin: Item.Center
        Behavior on scale { NumberAnimation { duration: 110; easing.type: Easing.OutQuad } }
    }
    // Takes touches over the whole box, also where the content draws nothing.
    MouseArea {
        anchors.fill: parent
        onPressed: pressable.pressed = true
        onReleased: pressable.pressed = false
        onCanceled: pressable.pressed = false
        onClicked: pressable.tapped()
    }
}
