import QtQuick
import QtQuick.Controls
import Zarnik.App

// The label sheet made on the label screen, with print and share under the pages.
Page {
    id: page
    objectName: "labelsPreviewScreen"
    property var document
    property string buildError
    property string fileName
    readonly property LabelsPreviewScreenState screenState: preview

    background: Rectangle { color: Theme.background }

    LabelsPreviewScreenState { id: preview }

    header: TitleBar {
        title: "Labels"
        onBack: preview.back()
    }

    PdfPreview {
        objectName: "labelsPreview"
        anchors.fill: parent
        document: page.document
        buildError: page.buildError
        fileName: page.fileName
    }
}
