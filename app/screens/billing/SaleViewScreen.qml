import QtQuick
import QtQuick.Controls
import Zarnik.App

// One bill as its invoice PDF, with print and share under the pages; the
// lorry opens the e-way bill file, the bin deletes the bill.
Page {
    id: page
    objectName: "saleViewScreen"
    property var sale
    property var result
    readonly property SaleViewScreenState screenState: view

    background: Rectangle { color: Theme.background }

    SaleViewScreenState {
        id: view
        sale: page.sale
    }

    header: TitleBar {
        title: view.title
        onBack: view.back()
        IconButton {
            objectName: "ewayButton"
            iconName: "local_shipping"
            tip: "E-way bill file"
            onClicked: view.openEway()
        }
        IconButton {
            objectName: "deleteButton"
            iconName: "bin"
            tip: "Delete bill"
            visible: view.canDelete
            enabled: !view.busy
            onClicked: view.deleteBill()
        }
    }

    PdfPreview {
        objectName: "billPreview"
        anchors.fill: parent
        document: view.pdf
        buildError: view.buildError
        fileName: view.fileName
    }
}
