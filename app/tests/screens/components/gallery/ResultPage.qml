import QtQuick

// A page that closes with a result, for the push test.
Rectangle {
    objectName: "resultPage"
    property string greeting
    property var result: greeting + " back"
    color: "white"
}
