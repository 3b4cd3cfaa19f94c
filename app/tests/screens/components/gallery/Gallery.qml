import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zarnik.App

// Every shared component on the theme's background, for the screenshot test.
Rectangle {
    id: gallery
    width: 1200
    height: 900
    color: Theme.background

    Material.theme: Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.secondary
    Material.background: Theme.background
    Material.foreground: Theme.onSurface

    // What the bar last reported, for the test.
    property var lastRange: []
    function openPicker() { rangeBar.children[2].clicked() }
    function tapChip(index) { rangeBar.children[index].clicked() }
    property string lastDay
    function openDayPicker(day, first, last) { dayPicker.openWith(day, first, last) }
    DatePicker {
        id: dayPicker
        onPicked: (day) => gallery.lastDay = day
    }

    component Heading: Text {
        color: Theme.primary
        font.pixelSize: Theme.titleSize
        font.bold: true
    }
    component Swatch: Column {
        property color swatch
        property string role
        spacing: 4
        Rectangle { width: 84; height: 40; radius: 10; color: parent.swatch; border.color: Theme.outlineVariant }
        Text { text: parent.role; color: Theme.muted; font.pixelSize: 11 }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 14

        Heading { text: "Theme" }
        Flow {
            Layout.fillWidth: true
            spacing: 10
            Swatch { swatch: Theme.primary; role: "primary" }
            Swatch { swatch: Theme.secondary; role: "secondary" }
            Swatch { swatch: Theme.secondaryContainer; role: "sec. container" }
            Swatch { swatch: Theme.tertiary; role: "tertiary" }
            Swatch { swatch: Theme.surface; role: "surface" }
            Swatch { swatch: Theme.surfaceContainerHighest; role: "highest" }
            Swatch { swatch: Theme.outline; role: "outline" }
            Swatch { swatch: Theme.outlineVariant; role: "outline var." }
            Swatch { swatch: Theme.background; role: "background" }
            Swatch { swatch: Theme.muted; role: "muted" }
        }

        RowLayout {
            spacing: 24
            Layout.fillWidth: true

            ColumnLayout {
                Layout.preferredWidth: 380
                Layout.alignment: Qt.AlignTop
                spacing: 0
                Heading { text: "Field" }
                Field { Layout.fillWidth: true; label: "Product name"; text: "Cotton kurta" }
                Field { Layout.fillWidth: true; label: "Selling price"; number: true; hint: "0.00" }
                Field { Layout.fillWidth: true; label: "Password"; obscure: true; text: "secret" }
                Field { Layout.fillWidth: true; label: "Address"; maxLines: 3; text: "12 MG Road\nBengaluru" }
                Field { id: focused; Layout.fillWidth: true; label: "Focused"; text: "typing here" }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 12
                Heading { text: "Tile, CountUp, Pressable" }
                RowLayout {
                    spacing: 12
                    Tile { Layout.preferredWidth: 200; label: "Today's sales"; value: Ui.money(1234567.5) }
                    Tile { Layout.preferredWidth: 140; label: "Bills"; value: "42" }
                    Tile { Layout.preferredWidth: 160; label: "Low stock items in the shop"; value: "7"; color: Theme.tertiary }
                }
                RowLayout {
                    spacing: 12
                    Rectangle {
                        Layout.preferredWidth: 200; Layout.preferredHeight: 64
                        radius: Theme.cardRadius; color: Theme.surface; border.color: Theme.outlineVariant
                        CountUp { anchors.centerIn: parent; value: 98765.4; money: true; font.pixelSize: 19; font.weight: Font.ExtraBold; color: Theme.primary }
                    }
                    Rectangle {
                        Layout.preferredWidth: 140; Layout.preferredHeight: 64
                        radius: Theme.cardRadius; color: Theme.surface; border.color: Theme.outlineVariant
                        CountUp { anchors.centerIn: parent; value: 128; font.pixelSize: 19; font.weight: Font.ExtraBold; color: Theme.primary }
                    }
                    Pressable {
                        Layout.preferredWidth: 160; Layout.preferredHeight: 64
                        pressed: true
                        Tile { anchors.fill: parent; label: "Pressed"; value: "0.95" }
                    }
                }

                Heading { text: "DateRangeBar" }
                DateRangeBar {
                    id: rangeBar
                    Layout.fillWidth: true
                    from: new Date(2026, 2, 1)
                    to: new Date(2026, 2, 17)
                    onRangeChanged: (from, to) => gallery.lastRange = [from, to]
                }

                Heading { text: "ProductPhoto, ProductImage" }
                RowLayout {
                    spacing: 12
                    ProductPhoto { size: 72; photo: samplePhoto }
                    ProductPhoto { size: 72; photo: "" }
                    ProductImage { Layout.preferredWidth: 160; Layout.preferredHeight: 110; photo: samplePhoto }
                    ProductImage { Layout.preferredWidth: 160; Layout.preferredHeight: 110; photo: "" }
                }
            }
        }

        RowLayout {
            spacing: 24
            Layout.fillWidth: true
            Layout.fillHeight: true
            ColumnLayout {
                Layout.preferredWidth: 380
                Layout.alignment: Qt.AlignTop
                Heading { text: "FadeSlideIn" }
                Repeater {
                    model: 4
                    FadeSlideIn {
                        index: model.index
                        Layout.preferredWidth: 380
                        Layout.preferredHeight: 40
                        Rectangle {
                            width: 380; height: 36; radius: 12
                            color: Theme.surface; border.color: Theme.outlineVariant
                            Text { anchors.verticalCenter: parent.verticalCenter; x: 14; text: "List item " + (model.index + 1); color: Theme.onSurface }
                        }
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Heading { text: "Empty" }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    radius: Theme.cardRadius
                    color: Theme.surface
                    border.color: Theme.outlineVariant
                    Empty { anchors.fill: parent; message: "No bills in this period" }
                }
            }
        }
    }
    Component.onCompleted: focused.editor.forceActiveFocus()
}
