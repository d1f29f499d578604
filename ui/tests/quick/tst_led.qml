import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The LED wall page on the real window: bounds coupled to the cabinet size,
// the device's reports, the maker's rows and the ZOOM keys.
WindowTestCase {
    name: "Led"

    function f_open() {
        f_window()
        wait(20)
        window.resolution_W = 1920
        window.resolution_H = 1080
        f_clearCalls()
        window.f_loadMenu("qrc:/MenuForm_Setting_LED.qml")
        var page = window.currentMenuForm
        verify(page !== null)
        wait(20)
        return page
    }

    function f_report(item, value1, value2) {
        verify(panelcoreProbe.emitSignal("UiprocLedSet", "sigUpdateCabinetInfo", [item, value1, value2]))
    }

    function f_rowTexts(page) {
        var texts = []
        for (var i = 1; findChild(page, "ledRow" + i) !== null; ++i)
            texts.push(findChild(page, "ledRow" + i).rowText)
        return texts
    }

    function test_opening_asks_the_card() {
        f_open()
        compare(f_calls().filter(function (c) { return c.indexOf("uiprocLedSet.") === 0 }),
                ["uiprocLedSet.getLEDManufacturer()", "uiprocLedSet.getSendCardIndex()",
                 "uiprocLedSet.getSendCardEthIndex()"])
    }

    function test_columns_follow_the_cabinet_width() {
        var page = f_open()
        f_report(UiprocLedSet.E_CABINET_WIDTH, 0, 500)
        compare(page.columnBound, 4)
        f_report(UiprocLedSet.E_CABINET_COLUMN, 0, 9)
        compare(page.values[6], 4)
        f_report(UiprocLedSet.E_CABINET_WIDTH, 0, 1000)  // the bound drops: the kept count with it
        compare(page.columnBound, 2)
        compare(page.values[6], 2)
        f_report(UiprocLedSet.E_CABINET_WIDTH, 0, 0)  // a size of 0 counts as 1
        compare(page.values[4], 1)
        compare(page.columnBound, 100)
        f_report(UiprocLedSet.E_CABINET_HEIGHT, 0, 540)
        compare(page.rowBound, 2)
    }

    function test_card_number_above_255_shows_the_first() {
        var page = f_open()
        f_report(UiprocLedSet.E_LED_SENDCARDINDEX, 0, 300)
        compare(findChild(page, "ledRow2").valueText, "1")
        f_report(UiprocLedSet.E_LED_SENDCARDINDEX, 0, 1)
        compare(findChild(page, "ledRow2").valueText, "2")
    }

    function test_maker_2_has_three_rows() {
        var page = f_open()
        compare(f_rowTexts(page).length, 12)
        f_report(UiprocLedSet.E_LED_MANUFACTURER, 2, 0)
        compare(f_rowTexts(page), ["Ctrl MFRS", "Send Card No.", "Brightness"])
        f_clearCalls()
        var down = findChild(page, "ledDown3")
        mousePress(down)
        mouseRelease(down)
        compare(f_callsOf("uiprocLedSet.setSendCardBrightness"), ["uiprocLedSet.setSendCardBrightness(254)"])
    }

    function test_list_picks_data() {
        return [
            {"tag": "maker", "row": 1, "pick": 1, "calls": ["uiprocLedSet.setLEDManufacturer(2)",
                                                          "uiprocLedSet.getSendCardEthIndex()"]},
            {"tag": "card", "row": 2, "pick": 1, "calls": ["uiprocLedSet.setSendCardIndex(1)",
                                                         "uiprocLedSet.getSendCardEthIndex()"]},
            {"tag": "port", "row": 3, "pick": 3, "calls": ["uiprocLedSet.setLEDRecvCardInfo", "uiprocLedSet.getLEDRecvCardInfo(3)"]},
            {"tag": "wiring", "row": 4, "pick": 6, "calls": ["uiprocLedSet.setLEDRecvCardInfo", "uiprocLedSet.saveLEDRecvCardInfoToDev()"]}
        ]
    }

    function test_list_picks(data) {
        var page = f_open()
        var row = findChild(page, "ledRow" + data.row)
        mouseClick(row, 40, 40)
        f_clearCalls()
        f_item("cmbListView").f_choose(data.pick)
        var calls = f_calls().filter(function (c) { return c.indexOf("uiprocLedSet.") === 0 })
        compare(calls.length, data.calls.length, calls.join("; "))
        for (var i = 0; i < calls.length; ++i)
            verify(calls[i].indexOf(data.calls[i]) === 0, calls[i])
        if (data.row === 3)
            verify(calls[0].indexOf(", 2)") > 0 && calls[0].indexOf("ethIndex: 3") > 0, calls[0])
    }

    // The wiring list shows each pattern's drawn picture; the other lists none.
    function test_wiring_list_shows_the_patterns() {
        var page = f_open()
        mouseClick(findChild(page, "ledRow4"), 40, 40)
        var chooser = f_item("cmbListView")
        compare(chooser.pictures.length, 8)
        compare(chooser.pictures[5], "qrc:/pic/pic/systemSet/led_connect_6.png")
        tryVerify(function () { var p = findChild(chooser, "entryPicture0"); return p && p.status === Image.Ready }, 2000)
        chooser.f_choose(5)
        mouseClick(findChild(page, "ledRow3"), 40, 40)
        compare(chooser.pictures.length, 0)
        chooser.f_choose(0)
    }

    // Press, held 4, 4, 8, 16, release: +1, +1, +6, +11, +21, one send 300 ms later.
    function test_zoom_steps_and_one_send() {
        var page = f_open()
        f_report(UiprocLedSet.E_CABINET_WIDTH, 0, 100)
        page.selItem = UiprocLedSet.E_CABINET_WIDTH
        f_clearCalls()
        var seen = []
        var types = [1, 4, 4, 8, 16]
        for (var i = 0; i < types.length; ++i) {
            var before = page.values[4]
            page.f_dealKeyPress_btn(UiprocEnum.E_KEY_ZOOM_OUT, types[i])
            seen.push(page.values[4] - before)
        }
        compare(seen, [1, 1, 6, 11, 21])
        compare(f_callsOf("uiprocLedSet.setLEDRecvCardInfo"), [])
        page.f_dealKeyPress_btn(UiprocEnum.E_KEY_ZOOM_OUT, 2)
        tryVerify(function () { return f_callsOf("uiprocLedSet.setLEDRecvCardInfo").length === 1 }, 2000)
        wait(400)
        var sent = f_callsOf("uiprocLedSet.setLEDRecvCardInfo")
        compare(sent.length, 1)
        verify(sent[0].indexOf("cabinetWidth: 140") > 0 && sent[0].indexOf(", 4)") > 0, sent[0])
        // The step starts again at 1 after the release.
        page.f_dealKeyPress_btn(UiprocEnum.E_KEY_ZOOM_IN, 1)
        compare(page.values[4], 139)
    }

    function f_type(page, field, digits) {
        var value = findChild(page, field)
        var list = findChild(page, "ledList")
        list.contentY = Math.min(value.mapToItem(list.contentItem, 0, 0).y, list.contentHeight - list.height)
        wait(20)
        mouseClick(value, value.width / 2, value.height / 2)
        var pad = window.loaderMaskHint.item
        verify(pad && pad.objectName === "numberPad", "the number pad opens")
        for (var i = 0; i < digits.length; ++i) {
            var key = findChild(pad, "key_" + digits[i])
            mouseClick(key, key.width / 2, key.height / 2)
        }
        return value
    }

    function f_padClose() {
        var close = findChild(window.loaderMaskHint.item, "saveButton")
        mouseClick(close, close.width / 2, close.height / 2)
        compare(window.loaderMaskHint.item, null)
    }

    // A typed value goes out when the field is left; the pad takes nothing
    // above the row's bound (columns: 4 for 500-pixel cabinets on 1920).
    function test_typed_entry_data() {
        return [
            {"tag": "width", "field": "ledField5", "digits": "384", "shown": "384", "item": 4,
             "sent": "cabinetWidth: 384"},
            {"tag": "columns within the bound", "field": "ledField7", "digits": "3", "shown": "3", "item": 6,
             "sent": "cabinetCol: 3"},
            {"tag": "columns above the bound", "field": "ledField7", "digits": "39", "shown": "3", "item": 6,
             "sent": "cabinetCol: 3"}
        ]
    }

    function test_typed_entry(data) {
        var page = f_open()
        f_report(UiprocLedSet.E_CABINET_WIDTH, 0, 500)
        f_clearCalls()
        var field = f_type(page, data.field, data.digits)
        compare(field.text, data.shown)
        compare(f_callsOf("uiprocLedSet.setLEDRecvCardInfo"), [], "nothing while typing")
        f_padClose()
        var sent = f_callsOf("uiprocLedSet.setLEDRecvCardInfo")
        compare(sent.length, 1)
        verify(sent[0].indexOf(data.sent) > 0 && sent[0].indexOf(", " + data.item + ")") > 0, sent[0])
        compare(field.text, data.shown)
    }

    // Tisk: the knob walks the rows; Enter opens a list, hands the knob to a
    // value row's slider (ten times as far beyond 3 detents, sent 300 ms
    // after the last step) and back, and saves on "Save".
    function test_tisk_knob_list() {
        var page = f_open()
        window.gIsTisk = true
        f_report(UiprocLedSet.E_CABINET_WIDTH, 0, 100)
        page.f_knobMenuRightClicked(1)
        page.f_btnEnter_Tisk_Clicked(2)
        verify(window.cmbListView.visible, "the card number's list opens")
        window.cmbListView.f_closeDialog()
        // The window takes no Enter while a closed dialog goes.
        tryVerify(function () { return !window.gIsFormChanging }, 5000)
        for (var i = 0; i < 3; ++i)
            page.f_knobMenuRightClicked(1)
        compare(page.selItem, UiprocLedSet.E_CABINET_WIDTH)
        f_clearCalls()
        page.f_btnEnter_Tisk_Clicked(2)
        page.f_knobMenuRightClicked(1)
        page.f_knobMenuRightClicked(4)
        page.f_knobMenuLeftClicked(2)
        compare(page.values[4], 100 + 1 + 40 - 2)
        compare(f_callsOf("uiprocLedSet.setLEDRecvCardInfo"), [], "not while the knob turns")
        tryVerify(function () { return f_callsOf("uiprocLedSet.setLEDRecvCardInfo").length === 1 }, 2000)
        verify(f_callsOf("uiprocLedSet.setLEDRecvCardInfo")[0].indexOf("cabinetWidth: 139") > 0)
        page.f_btnEnter_Tisk_Clicked(2)  // the knob walks the rows again
        for (i = 0; i < 20; ++i)
            page.f_knobMenuRightClicked(1)
        compare(page.values[4], 139)
        compare(page.selItem, 11, "stays on the last row")
        f_clearCalls()
        page.f_btnEnter_Tisk_Clicked(2)
        compare(f_callsOf("uiprocLedSet.saveLEDRecvCardInfoToDev"), ["uiprocLedSet.saveLEDRecvCardInfoToDev()"])
        window.gIsTisk = false
    }

    // Maker 2: the knob list has three rows; the third is brightness.
    function test_tisk_knob_list_maker_2() {
        var page = f_open()
        window.gIsTisk = true
        f_report(UiprocLedSet.E_LED_MANUFACTURER, 2, 0)
        for (var i = 0; i < 5; ++i)
            page.f_knobMenuRightClicked(1)
        compare(page.selItem, UiprocLedSet.E_LED_BRIGHTNESS)
        f_clearCalls()
        page.f_btnEnter_Tisk_Clicked(2)
        page.f_knobMenuLeftClicked(5)
        page.f_btnEnter_Tisk_Clicked(2)  // a waiting value goes out at once
        compare(f_callsOf("uiprocLedSet.setSendCardBrightness"), ["uiprocLedSet.setSendCardBrightness(205)"])
        window.gIsTisk = false
    }
}
