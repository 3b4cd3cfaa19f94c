import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zarnik.App

// "Shop Settings": one scrolling list of sections over a working copy, stored by "Save".
Page {
    id: page
    objectName: "settingsScreen"
    readonly property SettingsScreenState screenState: settings

    background: Rectangle { color: Theme.background }
    header: TitleBar {
        title: "Shop Settings"
        onBack: settings.back()
    }

    SettingsScreenState { id: settings }

    component Heading: Text {
        width: parent ? parent.width : 0
        topPadding: 18
        bottomPadding: 4
        color: Theme.primary
        font.pixelSize: 16
        font.bold: true
        wrapMode: Text.WordWrap
    }
    component Note: Text {
        width: parent ? parent.width : 0
        color: Theme.muted
        font.pixelSize: 13
        wrapMode: Text.WordWrap
    }
    // A text field of the working copy, by its setting key.
    component SettingField: Field {
        property string key
        objectName: key + "Field"
        text: settings.texts[key] || ""
        onTextChanged: settings.setText(key, text)
    }
    component SwitchRow: Item {
        id: row
        property alias title: titleText.text
        property alias line: lineText.text
        property alias checked: toggle.checked
        property alias switchName: toggle.objectName
        signal toggled(bool on)
        width: parent ? parent.width : 0
        implicitHeight: Math.max(56, texts.implicitHeight + 16)
        Column {
            id: texts
            anchors.left: parent.left
            anchors.right: toggle.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text { id: titleText; width: parent.width; color: Theme.onSurface; font.pixelSize: 16; wrapMode: Text.WordWrap }
            Text { id: lineText; objectName: toggle.objectName + "Line"; width: parent.width; color: Theme.muted; font.pixelSize: 13; wrapMode: Text.WordWrap }
        }
        Switch {
            id: toggle
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            Material.accent: Theme.secondary
            onToggled: row.toggled(checked)
        }
    }
    component Choice: Column {
        id: choice
        property alias label: labelText.text
        property alias model: box.model
        property alias currentIndex: box.currentIndex
        property alias boxName: box.objectName
        signal chosen(int index)
        width: parent ? parent.width : 0
        topPadding: 6
        spacing: 2
        Text { id: labelText; color: Theme.muted; font.pixelSize: 12 }
        ComboBox {
            id: box
            width: parent.width
            textRole: "text"
            onActivated: (index) => choice.chosen(index)
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                objectName: box.objectName + "_" + index
                width: box.width
                text: modelData.text
                highlighted: box.highlightedIndex === index
            }
        }
    }
    // A tappable line with an icon, a title and a second line.
    component LineRow: ItemDelegate {
        id: line
        property string iconName
        property string title
        property string subtitle
        property bool alert: false
        width: parent ? parent.width : 0
        leftPadding: 4
        rightPadding: 4
        contentItem: RowLayout {
            spacing: 16
            Icon { name: line.iconName; size: 24; color: line.alert ? Theme.error : Theme.primary }
            Column {
                Layout.fillWidth: true
                spacing: 2
                Text { width: parent.width; text: line.title; color: Theme.onSurface; font.pixelSize: 16; wrapMode: Text.WordWrap }
                Text {
                    objectName: line.objectName + "Line"
                    width: parent.width
                    text: line.subtitle
                    color: line.alert ? Theme.error : Theme.muted
                    font.pixelSize: 13
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
    component TextButton: Button {
        flat: true
        font.capitalization: Font.MixedCase
        Material.foreground: Theme.secondary
    }

    Flickable {
        id: scroller
        objectName: "settingsList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            x: 12
            y: 12
            width: scroller.width - 24
            spacing: 4

            // 1. Shop summary
            Heading { visible: settings.showSummary; text: "Shop summary"; topPadding: 0 }
            Loader {
                objectName: "settingsSummary"
                width: parent.width
                active: settings.showSummary
                visible: active
                sourceComponent: ShopSummary {}
            }

            // 2. Shop details
            Heading { text: "Shop details (printed on the bill)" }
            Row {
                spacing: 16
                Rectangle {
                    objectName: "logoBox"
                    width: 150
                    height: 60
                    radius: 6
                    color: Theme.surface
                    border.width: 1
                    border.color: Theme.outlineVariant
                    PhotoView {
                        objectName: "logoPicture"
                        anchors.fill: parent
                        anchors.margins: 4
                        visible: settings.hasLogo
                        photo: settings.logo
                        fit: true
                        cached: false
                    }
                    Icon {
                        anchors.centerIn: parent
                        visible: !settings.hasLogo
                        name: "add_photo"
                        size: 28
                        color: Theme.muted
                    }
                    MouseArea { anchors.fill: parent; onClicked: settings.pickLogo() }
                }
                Flow {
                    width: column.width - 166
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    TextButton { objectName: "chooseLogo"; text: "Choose new logo"; onClicked: settings.pickLogo() }
                    TextButton {
                        objectName: "shippedLogo"
                        visible: settings.ownLogo
                        text: "ZARNIK logo"
                        onClicked: settings.useShippedLogo()
                    }
                    TextButton {
                        objectName: "removeLogo"
                        visible: settings.hasLogo
                        text: "Remove logo"
                        onClicked: settings.removeLogo()
                    }
                }
            }
            SettingField { key: "shopName"; width: parent.width; label: "Shop name" }
            SettingField { key: "legalName"; width: parent.width; label: "Legal name (as on GST certificate)" }
            SettingField { key: "address"; width: parent.width; label: "Address"; maxLines: 2 }
            Row {
                width: parent.width
                spacing: 8
                SettingField { key: "city"; width: (parent.width - 8) / 2; label: "City" }
                SettingField { key: "pincode"; width: (parent.width - 8) / 2; label: "PIN code"; number: true }
            }
            SettingField { key: "phone"; width: parent.width; label: "Phone" }
            SettingField { key: "gstin"; width: parent.width; label: "GSTIN" }
            SettingField { key: "state"; width: parent.width; label: "State (e.g. Rajasthan - 08)" }

            // 3. Bill
            Heading { text: "Bill" }
            SettingField { key: "invoicePrefix"; width: parent.width; label: "Bill number prefix"; hint: "INV-" }
            SettingField { key: "billFooter"; width: parent.width; label: "Bill footer text" }
            Choice {
                label: "Bill size"
                boxName: "billFormat"
                model: settings.billChoices
                currentIndex: settings.billIndex
                onChosen: (index) => settings.chooseBill(index)
            }

            // 4. GST
            Heading { text: "GST" }
            SwitchRow {
                switchName: "pricesIncludeGst"
                title: "Rates include GST (MRP)"
                line: "When off, GST is added on top of the rate"
                checked: settings.pricesIncludeGst
                onToggled: (on) => settings.setPricesIncludeGst(on)
            }
            Note {
                objectName: "gstRule"
                text: "Auto GST rule (clothing): low rate if the price of one piece is within the limit, high rate if above it."
            }
            Row {
                width: parent.width
                spacing: 8
                SettingField { key: "gstLow"; width: (parent.width - 16) / 3; label: "Low rate %"; number: true }
                SettingField { key: "gstThreshold"; width: (parent.width - 16) / 3; label: "Limit ₹"; number: true }
                SettingField { key: "gstHigh"; width: (parent.width - 16) / 3; label: "High rate %"; number: true }
            }
            SettingField { key: "defaultHsn"; width: parent.width; label: "Default HSN code" }

            // 5. Online shop
            Heading { text: "Online shop" }
            SwitchRow {
                switchName: "storeOn"
                title: "Customers can order online"
                line: settings.storeLine
                checked: settings.storeOn
                enabled: settings.storeSwitchEnabled
                onToggled: (on) => settings.setStoreOn(on)
            }
            RowLayout {
                objectName: "shopLinkRow"
                visible: settings.connected
                width: parent.width
                spacing: 12
                Icon { name: "link"; size: 24; color: Theme.primary }
                Column {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "shopLink"
                        width: parent.width
                        text: settings.shopLink
                        color: Theme.onSurface
                        font.pixelSize: 15
                        wrapMode: Text.WrapAnywhere
                    }
                    Note { text: "Share this link with customers. Press Save after changing the switch." }
                }
                IconButton {
                    objectName: "copyLink"
                    iconName: "copy"
                    tip: "Copy link"
                    onClicked: settings.copyLink()
                }
            }

            // 6. Security
            Heading { text: "Security" }
            Choice {
                label: "Lock the app when it is left alone for"
                boxName: "autoLock"
                model: settings.lockChoices
                currentIndex: settings.lockIndex
                onChosen: (index) => settings.chooseLock(index)
            }
            LineRow {
                objectName: "recoveryEmail"
                iconName: "mail"
                title: "My recovery email"
                subtitle: settings.emailLine
                alert: settings.emailMissing
                onClicked: settings.openEmailSetup()
            }
            LineRow {
                objectName: "ownerPassword"
                visible: settings.ownerLineShown
                iconName: "key"
                title: "Change owner password"
                subtitle: settings.ownerLine
                alert: settings.ownerOnFirstPassword
                onClicked: settings.openOwnerPassword()
            }

            // 7. Stock and labels
            Heading { text: "Stock and labels" }
            SettingField { key: "lowStock"; width: parent.width; label: "Low stock alert (this many or fewer)"; number: true }
            Choice {
                label: "Label printer"
                boxName: "labelFormat"
                model: settings.labelChoices
                currentIndex: settings.labelIndex
                onChosen: (index) => settings.chooseLabel(index)
            }
            Row {
                width: parent.width
                spacing: 8
                SettingField { key: "labelWidth"; width: (parent.width - 8) / 2; label: "Label width (mm)"; number: true }
                SettingField { key: "labelHeight"; width: (parent.width - 8) / 2; label: "Label height (mm)"; number: true }
            }
            // Room for the last field to scroll clear of the save button.
            Item { width: 1; height: 70 }
        }
    }

    FloatingButton {
        objectName: "saveSettings"
        iconName: "save"
        text: "Save"
        busy: settings.busy
        onClicked: settings.save()
    }
}
