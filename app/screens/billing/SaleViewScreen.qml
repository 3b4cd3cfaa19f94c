import QtQuick
import QtQuick.Controls
import Zarnik.App

// The bill view of a saved bill; for now its title bar only.
Page {
    id: page
    objectName: "saleViewScreen"
    property alias sale: view.sale
    readonly property SaleViewScreenState screenState: view

    background: Rectangle { color: Theme.background }

    SaleViewScreenState { id: view }

    header: TitleBar {
        objectName: "saleViewTitleBar"
        title: view.title
        onBack: view.back()
    }
}
