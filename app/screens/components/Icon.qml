import QtQuick
import QtQuick.Shapes

// A line icon drawn on a 24-unit grid, in any colour and size.
Item {
    id: icon
    property string name
    property color color: "black"
    property real size: 24
    width: size
    height: size

    readonly property var paths: ({
        "inbox": "M3 13h5l1.5 3h5l1.5-3h5 M6 4h12l3 9v6a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1v-6z",
        "date_range": "M4 6h16v14H4z M4 10h16 M8 3v4 M16 3v4 M7 13.5h3 M11 13.5h2 M14 13.5h3 M7 16.5h3 M11 16.5h2",
        "hanger": "M10 6a2 2 0 1 1 2 2v1.5 M12 9.5l-8.6 6.3a1.2 1.2 0 0 0 .7 2.2h15.8a1.2 1.2 0 0 0 .7-2.2z",
        "chevron_left": "M15 5l-7 7 7 7",
        "chevron_right": "M9 5l7 7-7 7"
    })

    Shape {
        anchors.centerIn: parent
        width: 24
        height: 24
        scale: icon.size / 24
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: icon.color
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: icon.paths[icon.name] || "" }
        }
    }
}
