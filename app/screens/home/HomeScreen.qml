import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarnik.App

// The page a login leads to: the shop's catalogue with search and category
// chips, the product sheet, and the cart.
Page {
    id: page
    objectName: "homeScreen"
    readonly property var screenState: home
    background: Rectangle { color: Theme.background }

    HomeScreenState { id: home }

    header: Rectangle {
        height: 56
        color: Theme.background
        ToolButton {
            font.capitalization: Font.MixedCase
            objectName: "menuButton"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "☰"
            font.pixelSize: 22
            ToolTip.visible: hovered
            ToolTip.text: "Menu"
            onClicked: drawer.open()
        }
        Text {
            objectName: "homeTitle"
            anchors.centerIn: parent
            width: parent.width - 2 * 72
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: home.shopName
            color: Theme.primary
            font.pixelSize: Theme.titleSize
            font.bold: true
        }
        Item {
            objectName: "syncCloud"
            visible: home.syncShown
            readonly property string iconName: home.syncOk ? "cloud_done" : "cloud_off"
            anchors.right: cartArea.left
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            Icon {
                anchors.centerIn: parent
                name: parent.iconName
                size: 22
                color: home.syncOk ? Theme.secondary : Theme.tertiary
            }
            HoverHandler { id: cloudHover }
            ToolTip.visible: cloudHover.hovered
            ToolTip.text: home.syncText
            ToolTip.delay: 500
        }
        Item {
            id: cartArea
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            IconButton {
                objectName: "cartButton"
                visible: home.canSale
                anchors.fill: parent
                iconName: "bag"
                tip: "Cart"
                onClicked: home.openCart()
            }
            Rectangle {
                objectName: "cartBadge"
                visible: home.canSale && home.cartCount > 0
                anchors.right: parent.right
                anchors.top: parent.top
                width: Math.max(18, badgeText.implicitWidth + 8)
                height: 18
                radius: 9
                color: Theme.tertiary
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: home.cartCount
                    color: Theme.onTertiary
                    font.pixelSize: 11
                    font.bold: true
                }
            }
        }
    }

    footer: Row {
        objectName: "bottomBar"
        visible: home.bottomBar.length > 0
        height: visible ? 64 : 0
        Repeater {
            model: home.bottomBar
            ToolButton {
                id: destination
                font.capitalization: Font.MixedCase
                objectName: "bottomBarEntry"
                required property var modelData
                required property int index
                readonly property bool selected: index === 0
                width: page.width / home.bottomBar.length
                height: 64
                text: modelData.label
                contentItem: Column {
                    spacing: 2
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 56
                        height: 28
                        radius: 14
                        color: destination.selected ? Theme.secondaryContainer : "transparent"
                        Icon {
                            anchors.centerIn: parent
                            name: destination.modelData.icon
                            size: 22
                            color: destination.selected ? Theme.onSecondaryContainer : Theme.muted
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: destination.modelData.label
                        color: destination.selected ? Theme.onSurface : Theme.muted
                        font.pixelSize: 12
                        font.bold: destination.selected
                    }
                }
                onClicked: if (!selected) home.openEntry(modelData.label)
            }
        }
    }

    Drawer {
        id: drawer
        objectName: "homeDrawer"
        width: 300
        height: page.height + (page.header ? page.header.height : 0) + (page.footer ? page.footer.height : 0)
        background: Rectangle { color: Theme.surface }
        // Fourteen entries do not fit a low window: the drawer scrolls.
        Flickable {
            anchors.fill: parent
            contentHeight: drawerColumn.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: drawerColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 2
                Row {
                    spacing: 12
                    Rectangle {
                        width: 44; height: 44; radius: 22
                        color: Theme.primary
                        Text { anchors.centerIn: parent; text: home.userInitial; color: Theme.onPrimary; font.pixelSize: 20; font.bold: true }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        Text { objectName: "drawerUser"; text: home.userName; color: Theme.onSurface; font.pixelSize: 16; font.bold: true }
                        Text { text: home.shopName; color: Theme.muted; font.pixelSize: 13 }
                    }
                }
                Rectangle { width: parent.width; height: 1; color: Theme.outlineVariant }
                Repeater {
                    model: drawer.opened || drawer.position > 0 ? home.menu : []
                    ItemDelegate {
                        objectName: "menuEntry"
                        required property var modelData
                        width: parent.width
                        height: 44
                        text: modelData.label
                        contentItem: Row {
                            spacing: 14
                            Icon { name: modelData.icon; color: Theme.primary; size: 22; anchors.verticalCenter: parent.verticalCenter }
                            Text { text: modelData.label; color: Theme.onSurface; font.pixelSize: 15; anchors.verticalCenter: parent.verticalCenter }
                            Text {
                                objectName: "ordersBadge"
                                visible: modelData.label === "Online Orders" && home.newOrders > 0
                                text: home.newOrders + " new"
                                color: Theme.tertiary
                                font.pixelSize: 12
                                font.bold: true
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        onClicked: {
                            drawer.close()
                            home.openEntry(modelData.label)
                        }
                    }
                }
                Rectangle { width: parent.width; height: 1; color: Theme.outlineVariant }
                ItemDelegate {
                    objectName: "logoutButton"
                    width: parent.width
                    height: 44
                    text: "Logout"
                    contentItem: Row {
                        spacing: 14
                        Icon { name: "logout"; color: Theme.primary; size: 22; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: "Logout"; color: Theme.onSurface; font.pixelSize: 15; anchors.verticalCenter: parent.verticalCenter }
                    }
                    onClicked: {
                        drawer.close()
                        home.logout()
                    }
                }
                Text { text: "Version 1.0.41"; color: Theme.muted; font.pixelSize: 12 }
            }
        }
    }

    // The orders banner and the search stay in sight while the grid scrolls
    // (and the field keeps the keyboard when the grid's cards change).
    Column {
        id: top
        anchors.top: parent.top
        x: grid.leftMargin
        width: grid.bodyWidth
        topPadding: 12
        spacing: 12

            Rectangle {
                objectName: "ordersBanner"
                visible: home.newOrders > 0
                width: parent.width
                height: 48
                radius: 14
                color: Theme.tertiary
                Text {
                    objectName: "ordersBannerText"
                    anchors.left: parent.left
                    anchors.leftMargin: 50
                    anchors.verticalCenter: parent.verticalCenter
                    text: home.newOrders + " new online order" + (home.newOrders === 1 ? "" : "s") + "  →"
                    color: Theme.onTertiary
                    font.pixelSize: 15
                    font.bold: true
                }
                Icon {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    name: "cart_arrow"
                    size: 22
                    color: Theme.onTertiary
                }
                MouseArea { anchors.fill: parent; onClicked: home.openEntry("Online Orders") }
            }

            Rectangle {
                objectName: "homeSearch"
                readonly property Item editor: searchField
                visible: home.canBrowse
                width: parent.width
                height: 48
                radius: 24
                color: Theme.surface
                border.width: 1
                border.color: Theme.outlineVariant
                Icon { x: 14; anchors.verticalCenter: parent.verticalCenter; name: "search"; size: 20; color: Theme.muted }
                TextField {
                    id: searchField
                    x: 44
                    width: parent.width - 44 - (clearSearch.visible ? 44 : 14)
                    anchors.verticalCenter: parent.verticalCenter
                    background: null
                    placeholderText: "Search products, brand or barcode…"
                    placeholderTextColor: Theme.muted
                    color: Theme.onSurface
                    font.pixelSize: 15
                    text: home.search
                    onTextChanged: home.search = text
                }
                ToolButton {
                    font.capitalization: Font.MixedCase
                    id: clearSearch
                    objectName: "homeSearchClear"
                    visible: home.search !== ""
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    text: "✕"
                    onClicked: home.search = ""
                }
            }

    }

    // Only the cards in sight are made: a shop has a thousand products.
    GridView {
        id: grid
        objectName: "productGrid"
        anchors.top: top.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        readonly property real bodyWidth: Math.min(width - 24, 980)
        readonly property int columns: home.columns(page.width)
        readonly property real cardWidth: (bodyWidth - 12 * (columns - 1)) / columns
        leftMargin: (width - bodyWidth) / 2
        rightMargin: Math.max(0, leftMargin - 12)
        // Just under the exact share, so that rounding never drops a column.
        cellWidth: Math.floor((width - leftMargin - rightMargin) / columns * 100) / 100
        cellHeight: cardWidth / 0.68 + 12
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (verticalOvershoot < -60) home.reload()
        model: home.canBrowse && home.loaded ? home.cards : null

        header: Column {
            width: grid.bodyWidth
            topPadding: 12
            bottomPadding: 12
            spacing: 12

            Text {
                objectName: "homeNoAccess"
                visible: !home.canBrowse
                width: parent.width
                topPadding: 80
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: home.emptyText
                color: Theme.muted
                font.pixelSize: 15
            }

            Flow {
                visible: home.canBrowse && home.categories.length > 0
                width: parent.width
                spacing: 8
                Repeater {
                    model: home.categories
                    Chip {
                        objectName: "categoryChip"
                        required property string modelData
                        text: modelData === "" ? "All" : modelData
                        checkable: true
                        checked: home.category === modelData
                        opacity: checked ? 1 : 0.75
                        font.bold: checked
                        onClicked: home.category = modelData
                    }
                }
            }

            Rectangle {
                objectName: "homeBanner"
                visible: home.canBrowse && home.showBanner
                width: parent.width
                height: 120
                radius: 20
                color: Theme.primary
                Column {
                    x: 20
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 40 - (bannerPicture.visible ? 100 : 0)
                    spacing: 6
                    Text { text: "Our Collection"; color: Theme.onPrimary; font.pixelSize: 22; font.bold: true }
                    Text {
                        objectName: "homeBannerLine"
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: home.bannerLine
                        color: Theme.onPrimary
                        font.pixelSize: 13
                        opacity: 0.85
                    }
                    FilledButton {
                        objectName: "homeNewBill"
                        visible: home.canSale
                        text: "New Bill"
                        fill: Theme.onPrimary
                        ink: Theme.primary
                        implicitHeight: 40
                        onClicked: home.newBill()
                    }
                }
                Rectangle {
                    id: bannerPicture
                    objectName: "homeBannerPicture"
                    readonly property bool ready: picture.hasPicture
                    visible: home.showLogo
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    width: 80
                    height: 80
                    radius: 40
                    clip: true
                    color: Theme.onPrimary
                    PhotoView { id: picture; anchors.fill: parent; photo: home.bannerPicture; radius: 40 }
                }
            }

            RowLayout {
                visible: home.canBrowse
                width: parent.width
                Text {
                    objectName: "homeSection"
                    text: home.sectionTitle
                    color: Theme.onSurface
                    font.pixelSize: 18
                    font.bold: true
                    Layout.fillWidth: true
                }
                Text { objectName: "homeCount"; text: home.countText; color: Theme.muted; font.pixelSize: 13 }
            }

            BusyIndicator {
                visible: home.canBrowse && !home.loaded
                running: visible
                anchors.horizontalCenter: parent.horizontalCenter
            }

            Text {
                objectName: "homeEmpty"
                visible: home.canBrowse && home.loaded && home.emptyText !== ""
                width: parent.width
                topPadding: 40
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: home.emptyText
                color: Theme.muted
                font.pixelSize: 15
            }

        }
        footer: Item { height: 12 }

        delegate: Item {
            id: cell
            objectName: "productCard"
            required property int index
            required property string name
            required property string photo
            required property string stock
            required property bool low
            required property string price
            width: grid.cellWidth
            height: grid.cellHeight
            FadeSlideIn {
                width: grid.cardWidth
                height: grid.cardWidth / 0.68
                index: Math.min(cell.index, 8)
                Pressable {
                    anchors.fill: parent
                    onTapped: home.openProduct(cell.index)
                    Rectangle {
                        anchors.fill: parent
                        radius: 16
                        color: Theme.surface
                        border.width: 1
                        border.color: Theme.outlineVariant
                        clip: true
                        ProductImage {
                            x: 0; y: 0
                            width: parent.width
                            height: parent.height - 78
                            photo: cell.photo
                        }
                        Column {
                            x: 10
                            y: parent.height - 72
                            width: parent.width - 20
                            spacing: 2
                            Text {
                                objectName: "cardName"
                                width: parent.width
                                elide: Text.ElideRight
                                text: cell.name
                                color: Theme.onSurface
                                font.pixelSize: 14
                                font.bold: true
                            }
                            Text {
                                objectName: "cardStock"
                                text: cell.stock
                                color: cell.low ? Theme.tertiary : Theme.muted
                                font.pixelSize: 12
                            }
                            Text {
                                objectName: "cardPrice"
                                text: cell.price
                                color: Theme.primary
                                font.pixelSize: 15
                                font.bold: true
                            }
                        }
                    }
                }
            }
        }
    }

    Connections {
        target: home
        function onChanged() {
            if (home.sheetOpen && !sheet.visible) sheet.open()
            else if (!home.sheetOpen && sheet.visible) sheet.close()
        }
    }

    Popup {
        id: sheet
        objectName: "productSheet"
        parent: Overlay.overlay
        modal: true
        width: Math.min(parent ? parent.width : 600, 640)
        height: Math.min(sheetColumn.implicitHeight + 40, (parent ? parent.height : 800) * 0.9)
        x: ((parent ? parent.width : width) - width) / 2
        y: (parent ? parent.height : height) - height
        padding: 20
        onClosed: {
            if (home.sheetOpen) home.closeSheet()
            home.sheetClosed()
        }
        background: Rectangle { color: Theme.surface; radius: 24 }

        Flickable {
            anchors.fill: parent
            contentHeight: sheetColumn.implicitHeight
            clip: true
            Column {
                id: sheetColumn
                width: parent.width
                spacing: 10
                ProductPhoto {
                    objectName: "sheetPhoto"
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: 240
                    photo: home.sheetPhoto
                    TapHandler { onTapped: home.showSheetPhoto() }
                }
                RowLayout {
                    width: parent.width
                    Column {
                        Layout.fillWidth: true
                        Text { objectName: "sheetName"; text: home.sheetName; color: Theme.onSurface; font.pixelSize: 20; font.bold: true }
                        Text { objectName: "sheetDetails"; text: home.sheetDetails; color: Theme.muted; font.pixelSize: 13 }
                    }
                    Text { objectName: "sheetPrice"; text: home.sheetPrice; color: Theme.primary; font.pixelSize: 20; font.bold: true }
                }
                Text { text: "Size / color"; color: Theme.onSurface; font.pixelSize: 14; font.bold: true }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: home.sheetChips
                        Chip {
                            objectName: "variantChip"
                            required property string modelData
                            required property int index
                            text: modelData
                            checkable: true
                            checked: home.sheetVariant === index
                            opacity: checked ? 1 : 0.75
                            onClicked: home.selectVariant(index)
                        }
                    }
                }
                Text {
                    objectName: "sheetStock"
                    text: home.sheetStock
                    color: home.sheetOut ? Theme.tertiary : Theme.muted
                    font.pixelSize: 13
                }
                RowLayout {
                    visible: home.canSale
                    spacing: 12
                    Text { text: "Quantity"; color: Theme.onSurface; font.pixelSize: 14; Layout.fillWidth: true }
                    Button { objectName: "sheetLess"; text: "−"; enabled: home.quantity >= 2; onClicked: home.less() }
                    Text { objectName: "sheetQuantity"; text: home.quantity; font.pixelSize: 16; font.bold: true }
                    Button { objectName: "sheetMore"; text: "+"; onClicked: home.more() }
                }
                RowLayout {
                    visible: home.canSale
                    width: parent.width
                    spacing: 12
                    Button { font.capitalization: Font.MixedCase; objectName: "sheetAddToCart"; text: "Add to Cart"; Layout.fillWidth: true; onClicked: home.addToCart() }
                    FilledButton { objectName: "sheetBillNow"; visible: home.canSale; text: "Bill Now"; Layout.fillWidth: true; onClicked: home.billNow() }
                }
            }
        }
    }
}
