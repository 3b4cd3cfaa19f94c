import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarnik.App

// The e-way bill form of one sale bill: the shop as the portal gets it, the
// customer, the transport, the problems of the last save and the two files.
Page {
    id: page
    objectName: "ewayScreen"
    property var sale
    property var result: eway.result
    readonly property EwayScreenState screenState: eway

    background: Rectangle { color: Theme.background }

    EwayScreenState {
        id: eway
        sale: page.sale
    }

    header: TitleBar {
        title: eway.title
        onBack: eway.back()
    }

    Flickable {
        id: scroller
        objectName: "ewayContent"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            x: (scroller.width - width) / 2
            y: 8
            width: Math.min(scroller.width - 32, 640)
            spacing: 4

            Rectangle {
                width: parent.width
                height: note.implicitHeight + 28
                radius: Theme.cardRadius
                color: Theme.secondaryContainer
                Text {
                    id: note
                    objectName: "ewayNote"
                    x: 16
                    y: 14
                    width: parent.width - 32
                    text: eway.valueNote + "\n" + eway.portalNote
                    color: Theme.onSecondaryContainer
                    font.pixelSize: 14
                    lineHeight: 1.2
                    wrapMode: Text.WordWrap
                }
            }

            Heading { text: "From (your shop)" }
            Repeater {
                model: eway.shopLines
                Text {
                    objectName: "shopLine"
                    width: column.width
                    text: modelData
                    color: Theme.onSurface
                    font.pixelSize: 15
                    font.bold: index === 0
                    wrapMode: Text.WordWrap
                }
            }
            Text {
                text: "Change these in Settings."
                color: Theme.muted
                font.pixelSize: 12
            }

            Heading { text: "To (customer)" }
            FormField { key: "toName"; label: "Customer name" }
            FormField { key: "toGstin"; label: "Customer GSTIN (empty if not registered)" }
            FormField { key: "toAddr1"; label: "Address line 1" }
            FormField { key: "toAddr2"; label: "Address line 2" }
            Text {
                objectName: "addressLimitNote"
                width: parent.width
                text: "The portal keeps 120 characters of each address line and 50 of the city: longer ones are shortened in the file."
                color: Theme.muted
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
            FormField { key: "toPlace"; label: "City" }
            FormField { key: "toPincode"; label: "PIN code"; number: true }
            Item { width: 1; height: 6 }
            Text {
                text: "State"
                color: Theme.muted
                font.pixelSize: 12
                leftPadding: 4
            }
            ComboBox {
                id: stateBox
                objectName: "stateBox"
                width: parent.width
                model: eway.stateNames
                currentIndex: eway.stateIndex
                displayText: currentIndex < 0 ? "" : currentText
                onActivated: (index) => eway.chooseState(index)
                // A line icon: the style's arrow picture is never freed at
                // exit, which the leak checker reports.
                indicator: Icon {
                    x: stateBox.width - width - 12
                    y: (stateBox.height - height) / 2
                    name: "expand_more"
                    size: 20
                    color: Theme.muted
                }
            }

            Heading { text: "Transport" }
            Row {
                objectName: "modes"
                width: parent.width
                Repeater {
                    model: eway.modeNames
                    AbstractButton {
                        id: segment
                        objectName: "mode" + modelData
                        readonly property bool chosen: eway.mode === index + 1
                        width: column.width / 4
                        height: 44
                        checkable: false
                        onClicked: eway.chooseMode(index + 1)
                        background: Rectangle {
                            color: segment.chosen ? Theme.secondaryContainer : Theme.surface
                            border.width: 1
                            border.color: Theme.outline
                            radius: index === 0 || index === 3 ? 22 : 0
                            // Square off the inner corners of the end segments.
                            Rectangle {
                                visible: index === 0 || index === 3
                                x: index === 0 ? parent.width / 2 : 0
                                width: parent.width / 2
                                height: parent.height
                                color: parent.color
                                border.width: 0
                            }
                            Rectangle { visible: index === 0 || index === 3; x: index === 0 ? parent.width / 2 : 0; width: parent.width / 2; height: 1; color: Theme.outline }
                            Rectangle { visible: index === 0 || index === 3; x: index === 0 ? parent.width / 2 : 0; y: parent.height - 1; width: parent.width / 2; height: 1; color: Theme.outline }
                            Rectangle { visible: index === 0; x: parent.width - 1; width: 1; height: parent.height; color: Theme.outline }
                        }
                        contentItem: Text {
                            text: (segment.chosen ? "✓ " : "") + modelData
                            color: segment.chosen ? Theme.onSecondaryContainer : Theme.primary
                            font.pixelSize: 14
                            font.bold: segment.chosen
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
            }
            FormField { key: "distance"; label: "Distance in km (0 = portal works it out)"; number: true }
            FormField { key: "vehicleNo"; label: "Vehicle number (e.g. GJ05AB1234)"; visible: eway.road }
            FormField { key: "transporterName"; label: "Transporter name" }
            FormField { key: "transporterId"; label: "Transporter ID (their GSTIN, if sent by transporter)" }
            FormField { key: "transDocNo"; label: eway.transDocNoLabel }
            Item {
                width: parent.width
                height: docDate.height
                FormField {
                    id: docDate
                    key: "transDocDate"
                    label: "Transport document date (dd/mm/yyyy)"
                    width: parent.width - pickDate.width - 8
                }
                ToolButton {
                    id: pickDate
                    objectName: "pickDateButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: docDate.verticalCenter
                    width: 48
                    height: 48
                    contentItem: Icon { name: "event"; color: Theme.primary; size: 24 }
                    ToolTip.visible: hovered
                    ToolTip.text: "Pick date"
                    onClicked: datePicker.openWith(eway.lastPickable, eway.firstPickable, eway.lastPickable)
                }
            }

            Item { width: 1; height: 6 }
            Repeater {
                model: eway.problems
                Text {
                    objectName: "problem"
                    width: column.width
                    text: "•  " + modelData
                    color: Theme.error
                    font.pixelSize: 14
                    wrapMode: Text.WordWrap
                }
            }
            Item { width: 1; height: 10 }
            FilledButton {
                objectName: "saveJsonButton"
                width: parent.width
                text: "Save JSON file (upload this on the portal)"
                onClicked: eway.save(false)
            }
            Item { width: 1; height: 6 }
            AbstractButton {
                id: excelButton
                objectName: "saveExcelButton"
                width: parent.width
                height: 52
                text: "Save Excel file"
                onClicked: eway.save(true)
                background: Rectangle {
                    radius: height / 2
                    color: excelButton.down ? Theme.secondaryContainer : Theme.surface
                    border.width: 1
                    border.color: Theme.outline
                }
                contentItem: Text {
                    text: excelButton.text
                    color: Theme.primary
                    font.pixelSize: 16
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    DatePicker {
        id: datePicker
        objectName: "transDocDatePicker"
        onPicked: (day) => {
            eway.pickDate(day)
            docDate.text = eway.texts.transDocDate
        }
    }

    // A section heading of the form.
    component Heading: Text {
        topPadding: 18
        bottomPadding: 4
        color: Theme.primary
        font.pixelSize: 17
        font.bold: true
    }

    // A Field bound to one of the form's texts, named by its key.
    component FormField: Field {
        property string key
        objectName: key
        width: parent ? parent.width : 300
        text: eway.texts[key] || ""
        onTextChanged: eway.setText(key, text)
    }
}
