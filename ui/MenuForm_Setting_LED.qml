import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public/LedLib.js" as LedLib

// The LED wall's sending card: maker, card, port, wiring, cabinet size and
// count, picture offset and brightness. A value is sent when it settles:
// slider or arrow released, typed on the number pad, 300 ms after a ZOOM key
// is released.
FlatMenuForm {
    id: form
    objectName: "MenuForm_Setting_LED"

    readonly property var makers: [QT_TR_NOOP("linsm TS"), QT_TR_NOOP("novastar MSD")]
    readonly property var rowNames: [QT_TR_NOOP("Ctrl MFRS"), QT_TR_NOOP("Send Card No."), QT_TR_NOOP("Port"),
        QT_TR_NOOP("Display Connection"), QT_TR_NOOP("Cabinet Width"), QT_TR_NOOP("Cabinet Height"),
        QT_TR_NOOP("Cabinet Col"), QT_TR_NOOP("Cabinet Row"), QT_TR_NOOP("X Offset"), QT_TR_NOOP("Y Offset"),
        QT_TR_NOOP("Brightness"), QT_TR_NOOP("Save")]
    readonly property var listTitles: [QT_TR_NOOP("Send Card Type"), QT_TR_NOOP("Send Card No."),
        QT_TR_NOOP("Ethernet"), QT_TR_NOOP("ConnectType")]

    property int maker: 1
    property int cardIndex: 0
    property int port: 0
    property int wiring: 0
    // Items 4-10: width, height, columns, rows, x, y, brightness.
    property var values: ({4: 1, 5: 1, 6: 1, 7: 1, 8: 0, 9: 0, 10: 255})
    readonly property var items: LedLib.rowItems(maker)
    readonly property int columnBound: LedLib.cabinetBound(resolution_W, values[4])
    readonly property int rowBound: LedLib.cabinetBound(resolution_H, values[5])
    property int selItem: 4
    property int heldItem: -1
    property int heldDelta: 0
    property int zoomStep: 1

    Component.onCompleted: {
        var led = kvuiproc.uiprocLedSet
        led.getLEDManufacturer()
        led.getSendCardIndex()
        led.getSendCardEthIndex()
    }

    // A lowered bound takes the value down with it: nothing above it is kept or sent.
    onColumnBoundChanged: f_setValue(6, values[6])
    onRowBoundChanged: f_setValue(7, values[7])

    function f_low(item) { return item >= 8 || item === 10 ? 0 : 1 }
    function f_high(item) {
        return [resolution_W, resolution_H, columnBound, rowBound, resolution_W, resolution_H, 255][item - 4]
    }

    function f_setValue(item, value) {
        var next = Object.assign({}, values)
        next[item] = LedLib.clamp(Math.round(value), f_low(item), f_high(item))
        values = next
    }

    function f_record() {
        return {"ethIndex": port, "connectType": wiring, "cabinetWidth": values[4], "cabinetHeight": values[5],
                "cabinetCol": values[6], "cabinetRow": values[7], "xOffset": values[8], "yOffset": values[9]}
    }

    function f_send(item) {
        if (item === 10)
            kvuiproc.uiprocLedSet.setSendCardBrightness(values[10])
        else if (item >= 4 && item <= 9)
            kvuiproc.uiprocLedSet.setLEDRecvCardInfo(f_record(), item)
    }

    function f_openList(item) {
        var entries = item === 0 ? makers.map(function (m) { return qsTr(m) })
                    : item === 1 ? ["1", "2"] : item === 2 ? ["1", "2", "3", "4"]
                    : ["1", "2", "3", "4", "5", "6", "7", "8"]
        var current = [maker - 1, cardIndex, port, wiring][item]
        // The wiring list shows each pattern's picture.
        var pictures = item === 3 ? entries.map(function (n) { return "qrc:/pic/pic/systemSet/led_connect_" + n + ".png" })
                                  : []
        cmbListView.f_init(100 + item, qsTr(listTitles[item]), entries, current, pictures)
    }

    function f_listPicked(item, index) {
        var led = kvuiproc.uiprocLedSet
        if (item === 0) {
            maker = index + 1
            led.setLEDManufacturer(maker)
            led.getSendCardEthIndex()
        } else if (item === 1) {
            cardIndex = index
            led.setSendCardIndex(index)
            led.getSendCardEthIndex()
        } else if (item === 2) {
            port = index
            led.setLEDRecvCardInfo(f_record(), 2)
            led.getLEDRecvCardInfo(port)
        } else if (item === 3) {
            wiring = index
            led.setLEDRecvCardInfo(f_record(), 3)
            led.saveLEDRecvCardInfoToDev()
        }
    }

    function f_arrowPress(item, direction) {
        selItem = item
        heldItem = item
        heldDelta = direction
        f_setValue(item, values[item] + direction)
        repeatTimer.interval = 300
        repeatTimer.restart()
    }

    function f_arrowRelease() {
        repeatTimer.stop()
        if (heldItem >= 0)
            f_send(heldItem)
        heldItem = -1
    }

    // ZOOM OUT raises, ZOOM IN lowers the selected value row.
    function f_zoom(up, type) {
        if (items.indexOf(selItem) < 0 || selItem < 4 || selItem > 10)
            return
        if (type === 2) {
            zoomStep = 1
            zoomSendTimer.restart()
            return
        }
        var next = LedLib.zoomMove(type, zoomStep)
        if (next.move === 0)
            return
        zoomStep = next.step
        f_setValue(selItem, values[selItem] + (up ? next.move : -next.move))
    }
    function f_btnZOOM_OUT_Clicked(type) { f_zoom(true, type) }
    function f_btnZOOM_IN_Clicked(type) { f_zoom(false, type) }

    // Tisk: the knob walks the shown rows (currentPageIndex); a value row in
    // slider mode (sliderItem) follows the knob instead, and its value goes
    // out 300 ms after the last step.
    property int sliderItem: -1
    isKeyItemSlider: sliderItem >= 0
    onItemsChanged: {
        currentPageIndex = 0
        sliderItem = -1
    }

    function f_knobStep(delta, value) {
        if (!gIsTisk || loaderMenu.item !== form)
            return
        if (sliderItem < 0) {
            currentPageIndex = LedLib.clamp(currentPageIndex + delta, 0, items.length - 1)
            selItem = items[currentPageIndex]
            return
        }
        f_setValue(sliderItem, values[sliderItem] + delta * (value > 3 ? value * 10 : value))
        knobSendTimer.restart()
    }
    function f_knobMenuLeftClicked(value) { f_knobStep(-1, value) }
    function f_knobMenuRightClicked(value) { f_knobStep(1, value) }
    function f_btnEnter_Tisk_Clicked(type) {
        if (!gIsTisk || type !== 2 || gIsFormChanging)
            return
        var item = items[currentPageIndex]
        if (item < 4) {
            f_openList(item)
        } else if (item === 11) {
            kvuiproc.uiprocLedSet.saveLEDRecvCardInfoToDev()
        } else {
            if (knobSendTimer.running) {
                knobSendTimer.stop()
                f_send(sliderItem)
            }
            sliderItem = sliderItem === item ? -1 : item
        }
    }

    Connections {
        target: cmbListView
        function onCurSelIndexChanged(parentId, index) {
            if (parentId >= 100 && parentId <= 103)
                form.f_listPicked(parentId - 100, index)
        }
    }
    Connections {
        target: kvuiproc.uiprocLedSet
        function onSigUpdateCabinetInfo(item, value1, value2) {
            if (item === UiprocLedSet.E_LED_MANUFACTURER) {
                form.maker = value1 === 2 ? 2 : 1
            } else if (item === UiprocLedSet.E_LED_SENDCARDINDEX) {
                form.cardIndex = LedLib.cardIndex(value2)
            } else if (item === UiprocLedSet.E_ETHERNET_INDEX) {
                form.port = LedLib.clamp(value1, 0, 3)
                kvuiproc.uiprocLedSet.getLEDRecvCardInfo(form.port)
            } else if (item === UiprocLedSet.E_CONNECT_TYPE) {
                form.wiring = LedLib.clamp(value2, 0, 7)
            } else if (item >= UiprocLedSet.E_CABINET_WIDTH && item <= UiprocLedSet.E_LED_BRIGHTNESS) {
                form.f_setValue(item, value2)
            }
        }
    }

    Timer {
        id: repeatTimer
        objectName: "ledRepeatTimer"
        repeat: true
        onTriggered: {
            interval = 100
            form.f_setValue(form.heldItem, form.values[form.heldItem] + form.heldDelta)
        }
    }
    Timer {
        id: knobSendTimer
        objectName: "ledKnobSendTimer"
        interval: 300
        onTriggered: form.f_send(form.sliderItem)
    }
    Timer {
        id: zoomSendTimer
        objectName: "ledZoomSendTimer"
        interval: 300
        onTriggered: form.f_send(form.selItem)
    }

    Flickable {
        objectName: "ledList"
        anchors.fill: parent
        clip: true
        interactive: form.heldItem < 0
        contentHeight: rowColumn.height
        Column {
            id: rowColumn
            width: parent.width
            spacing: 10
            Repeater {
                model: form.items
                FlatRectangle {
                    id: row
                    objectName: "ledRow" + (index + 1)
                    readonly property int item: modelData
                    readonly property bool isValue: item >= 4 && item <= 10
                    readonly property string rowText: qsTr(form.rowNames[item])
                    readonly property string valueText: item === 0 ? qsTr(form.makers[form.maker - 1])
                        : item === 1 ? String(form.cardIndex + 1) : item === 2 ? String(form.port + 1)
                        : item === 3 ? String(form.wiring + 1) : isValue ? String(form.values[item]) : ""
                    width: rowColumn.width
                    height: isValue ? 200 : 100
                    radius: 10
                    color: form.sliderItem === item ? "#FF845ACB" : form.selItem === item ? "#FF3A4244" : "#FF23292B"
                    FlatText { x: 24; y: 10; width: 60; height: 80; text: index + 1; color: "#a0a0a4" }
                    FlatText {
                        x: 100; y: 10; width: 500; height: 80
                        horizontalAlignment: Text.AlignLeft
                        text: row.rowText
                    }
                    FlatText {
                        objectName: "ledValue" + (index + 1)
                        visible: !row.isValue
                        x: parent.width - 330; y: 10; width: 300; height: 80
                        horizontalAlignment: Text.AlignRight
                        text: row.item === 11 ? "" : row.valueText + (row.item < 4 ? "  >" : "")
                    }
                    // A tap on the value types it on the number pad; it is sent when the field is left.
                    FlatNumberField {
                        objectName: "ledField" + (index + 1)
                        visible: row.isValue
                        readOnly: !row.isValue
                        x: parent.width - 330; y: 10; width: 300; height: 80
                        maximum: row.isValue ? form.f_high(row.item) : 0
                        value: row.isValue ? form.values[row.item] : 0
                        onEntered: {
                            form.selItem = row.item
                            form.f_setValue(row.item, value)
                            form.f_send(row.item)
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: row.item < 4 || row.item === 11
                        onClicked: row.item === 11 ? kvuiproc.uiprocLedSet.saveLEDRecvCardInfoToDev()
                                                   : form.f_openList(row.item)
                    }
                    FlatButton {
                        objectName: "ledDown" + (index + 1)
                        visible: row.isValue
                        x: 20; y: 110; width: 80; height: 80
                        butText: "◄"
                        onPress: form.f_arrowPress(row.item, -1)
                        onRelease: form.f_arrowRelease()
                    }
                    Rectangle {
                        visible: row.isValue
                        x: 130; y: 146; width: parent.width - 260; height: 8
                        color: "#FF303437"
                        Rectangle {
                            readonly property real low: form.f_low(row.item)
                            readonly property real span: Math.max(1, form.f_high(row.item) - low)
                            width: row.isValue ? parent.width * (form.values[row.item] - low) / span : 0
                            height: parent.height
                            color: "#FF00B578"
                        }
                        MouseArea {
                            objectName: "ledSlider" + (index + 1)
                            anchors.fill: parent
                            anchors.margins: -30
                            function f_at(mx) {
                                var low = form.f_low(row.item)
                                var span = form.f_high(row.item) - low
                                form.f_setValue(row.item, low + span * (mx - 30) / (width - 60))
                            }
                            onPressed: { form.selItem = row.item; f_at(mouse.x) }
                            onPositionChanged: f_at(mouse.x)
                            onReleased: form.f_send(row.item)
                        }
                    }
                    FlatButton {
                        objectName: "ledUp" + (index + 1)
                        visible: row.isValue
                        x: parent.width - 100; y: 110; width: 80; height: 80
                        butText: "►"
                        onPress: form.f_arrowPress(row.item, 1)
                        onRelease: form.f_arrowRelease()
                    }
                }
            }
        }
    }
}
