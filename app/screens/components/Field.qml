import QtQuick
import QtQuick.Controls
import Zarnik.App

// A dense labelled text field: filled white, rounded, green border when focused.
Item {
    id: field
    property string label
    property string text
    property bool number: false
    property bool obscure: false
    property bool autofocus: false
    property string hint
    property int maxLines: 1
    // Single-line fields: at most this many characters; only digits; an e-mail keyboard.
    property int maxLength: 32767
    property bool digits: false
    property bool email: false
    readonly property Item editor: loader.item
    readonly property bool editing: loader.item ? loader.item.activeFocus : false

    implicitWidth: 280
    implicitHeight: box.height + 12

    Rectangle {
        id: box
        y: 6
        width: parent.width
        height: caption.height + loader.height + 20
        radius: Theme.fieldRadius
        color: Theme.surface
        border.width: field.editing ? Theme.fieldFocusBorder : Theme.fieldBorder
        border.color: field.editing ? Theme.secondary : Theme.outlineVariant

        Text {
            id: caption
            x: 14
            y: 8
            width: parent.width - 28
            text: field.label
            color: field.editing ? Theme.secondary : Theme.muted
            font.pixelSize: 12
            elide: Text.ElideRight
        }
        Loader {
            id: loader
            x: 14
            y: caption.y + caption.height + 2
            width: parent.width - 28
            sourceComponent: field.maxLines > 1 ? multiLine : singleLine
        }
    }

    FontMetrics { id: metrics; font.pixelSize: 15 }
    RegularExpressionValidator { id: digitsOnly; regularExpression: /[0-9]*/ }

    Component {
        id: singleLine
        TextField {
            text: field.text
            onTextChanged: field.text = text
            focus: field.autofocus
            placeholderText: field.hint
            placeholderTextColor: Theme.muted
            color: Theme.onSurface
            font.pixelSize: 15
            padding: 0
            topPadding: 2
            bottomPadding: 2
            background: null
            echoMode: field.obscure ? TextInput.Password : TextInput.Normal
            passwordCharacter: "•"
            maximumLength: field.maxLength
            validator: field.digits ? digitsOnly : null
            inputMethodHints: field.digits ? Qt.ImhDigitsOnly
                            : field.number ? Qt.ImhFormattedNumbersOnly
                            : field.email ? Qt.ImhEmailCharactersOnly
                            : field.obscure ? (Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase)
                            : Qt.ImhNone
            Component.onCompleted: if (field.autofocus) forceActiveFocus()
        }
    }
    Component {
        id: multiLine
        ScrollView {
            height: Math.min(area.implicitHeight, metrics.height * field.maxLines + 4)
            TextArea {
                id: area
                text: field.text
                onTextChanged: field.text = text
                focus: field.autofocus
                placeholderText: field.hint
                placeholderTextColor: Theme.muted
                color: Theme.onSurface
                font.pixelSize: 15
                padding: 0
                topPadding: 2
                bottomPadding: 2
                background: null
                wrapMode: TextEdit.Wrap
                inputMethodHints: Qt.ImhMultiLine
                Component.onCompleted: if (field.autofocus) forceActiveFocus()
            }
        }
    }
}
