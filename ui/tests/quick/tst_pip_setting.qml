import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The layer window page: the crop window stays inside the source by every
// input path, the zoom row sends the window it shows at any output shape,
// reports fill the rows, and logo positions stop at the output's edge.
WindowTestCase {
    name: "PipSetting"

    property var page: null

    function f_page(type, W, H, layers) {
        f_window()
        window.resolution_W = W || 1920
        window.resolution_H = H || 1080
        window.layerList = layers || [0, 0, 0, 1, 2, 0]
        var info = window.mLayerInfo
        info.layerPstArr = [window.f_newLayerRecord(), window.f_newLayerRecord()]
        info.layerLogo = {"scaleX": 10, "scaleY": 20, "scaleW": 200, "scaleH": 100, "cropX": 0, "cropY": 0,
                          "cropW": 0, "cropH": 0, "onOff": 1, "selIndex": 1}
        window.mLayerInfo = info
        window.f_loadMenu("qrc:/MenuForm_PIP.qml")
        window.f_loadMenu("qrc:/MenuForm_PIP_Setting.qml")
        page = window.loaderMenu.item
        compare(page.objectName, "MenuForm_PIP_Setting")
        page.f_initType(type)
        wait(0)  // the other list's rows go
        f_clearCalls()
    }

    function f_report(rec) {
        var full = {"scaleX": 0, "scaleY": 0, "scaleW": 1920, "scaleH": 1080, "cropX": 400, "cropY": 0,
                    "cropW": 1000, "cropH": 1080, "onOff": 1, "selIndex": 0}
        for (var k in rec || {})
            full[k] = rec[k]
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateLayerInfo", [full, 0]))
    }

    function test_opening_asks_for_layer_output_and_source() {
        f_window()
        window.layerPstA = 2
        window.f_loadMenu("qrc:/MenuForm_PIP_Setting.qml")
        var calls = f_calls()
        verify(calls.indexOf("uiprocScene.getLayerParam(4)") >= 0, calls)
        verify(calls.indexOf("uiprocOutput.getOutputFormat()") >= 0, calls)
        verify(calls.indexOf("uiprocInput.getInputFormat(2)") >= 0, calls)
        verify(calls.indexOf("uiprocInput.getInputCardInfo()") >= 0, calls)
    }

    // The logo's page takes its window from the window's record: no question.
    function test_logo_page_asks_nothing() {
        f_window()
        window.layerList = [0, 0, 2, 1, 1, 0]
        window.f_loadMenu("qrc:/MenuForm_PIP_Setting.qml")
        compare(window.loaderMenu.item.objectName, "MenuForm_PIP_Setting")
        var asked = f_calls().filter(function (c) {
            return /getInputCardInfo|getLayerParam|getOutputFormat|getInputFormat/.test(c)
        })
        compare(asked, [])
    }

    // Touches the value of a row, then the pad's keys of `digits`.
    function f_padType(field, digits) {
        var value = findChild(page, field)
        mouseClick(value, value.width / 2, value.height / 2)
        var pad = window.loaderMaskHint.item
        verify(pad && pad.objectName === "numberPad", "the number pad opens")
        for (var i = 0; i < digits.length; ++i) {
            var key = findChild(pad, "key_" + digits[i])
            mouseClick(key, key.width / 2, key.height / 2)
        }
    }

    function f_padClose() {
        var close = findChild(window.loaderMaskHint.item, "saveButton")
        mouseClick(close, close.width / 2, close.height / 2)
        compare(window.loaderMaskHint.item, null)
    }

    // The pad has Close but no Save or Add; a digit that would pass the row's
    // maximum is refused; a read-only row opens no pad.
    function test_number_pad() {
        f_page(0)
        f_report({"scaleX": 100, "scaleY": 50, "scaleW": 640, "scaleH": 360})
        f_clearCalls()
        f_padType("value2", "99999")
        var pad = window.loaderMaskHint.item
        verify(!findChild(pad, "addButton").visible)
        compare(findChild(pad, "saveButton").butText, "Close")
        compare(findChild(page, "value2").text, "999")
        compare(f_callsOf("uiprocScene.setLayerParam"), [], "nothing goes out while typing")
        f_padClose()
        compare(page.scale[2], 999)
        var sent = f_callsOf("uiprocScene.setLayerParam")
        compare(sent.length, 1)
        verify(sent[0].indexOf("scaleX: 999") > 0, sent[0])
        compare(findChild(page, "value2").text, "999")
        var zoom = findChild(page, "value4")
        mouseClick(zoom, zoom.width / 2, zoom.height / 2)
        compare(window.loaderMaskHint.item, null)
    }

    // Tisk: the knob moves the focus (clamped) until a push puts the row in
    // slider mode; a push on the last row resets; a push while the knob's
    // value waits sends it at once.
    function test_tisk_knob_focus_and_slider_mode() {
        f_page(0)
        window.gIsTisk = true
        f_report({"scaleX": 100, "scaleY": 50, "scaleW": 640, "scaleH": 360})
        f_clearCalls()
        page.f_knobMenuLeftClicked(1)
        compare(page.selectedRow, 0)
        page.f_knobMenuRightClicked(1)
        page.f_knobMenuRightClicked(1)
        compare(page.selectedRow, 2)
        compare(page.scale, [640, 360, 100, 50, 360], "the focus moves, no value")
        page.f_btnEnter_Tisk_Clicked(2)
        verify(Qt.colorEqual(findChild(page, "settingRow2").color, "#FF845ACB"))
        page.f_knobMenuRightClicked(2)
        page.f_knobMenuRightClicked(4)
        compare(page.scale[2], 142)
        page.f_btnEnter_Tisk_Clicked(2)
        var sent = f_callsOf("uiprocScene.setLayerParam")
        compare(sent.length, 1)
        verify(sent[0].indexOf("scaleX: 142") > 0, sent[0])
        wait(500)
        compare(f_callsOf("uiprocScene.setLayerParam").length, 1, "sent once")
        for (var i = 0; i < 10; ++i)
            page.f_knobMenuRightClicked(1)
        compare(page.selectedRow, 5)
        page.f_btnEnter_Tisk_Clicked(2)
        compare(page.scale, [1920, 1080, 0, 0, 1080])
        compare(f_callsOf("uiprocScene.setLayerParam").length, 2)
    }

    function test_report_fills_the_rows() {
        f_page(0)
        f_report({"scaleX": 11, "scaleY": 22, "scaleW": 640, "scaleH": 360})
        compare(page.scale, [640, 360, 11, 22, 360])
        compare(page.crop, [1000, 1080, 400, 0])
    }

    function test_crop_width_stays_inside_the_source_data() {
        return [{"tag": "drag"}, {"tag": "arrows"}, {"tag": "zoom"}, {"tag": "typed"}, {"tag": "number pad"},
                {"tag": "knob"}]
    }

    // H Pos 400 of a 1920 wide source: Width never passes 1520 nor goes below 10.
    function test_crop_width_stays_inside_the_source(d) {
        f_page(1)
        f_report({"cropX": 400, "cropW": 1515})
        if (d.tag === "drag") {
            var slider = findChild(page, "slider0")
            mousePress(slider, slider.width - 2, slider.height / 2)
            mouseMove(slider, slider.width - 1, slider.height / 2)
            mouseRelease(slider, slider.width - 1, slider.height / 2)
        } else if (d.tag === "arrows") {
            var up = findChild(page, "up0")
            mousePress(up, 5, 5)
            wait(2500)
            mouseRelease(up, 5, 5)
        } else if (d.tag === "zoom") {
            f_key(UiprocEnum.E_KEY_F3, 1)
            f_key(UiprocEnum.E_KEY_ZOOM_OUT, 1)
            f_key(UiprocEnum.E_KEY_ZOOM_OUT, 16)
            f_key(UiprocEnum.E_KEY_ZOOM_OUT, 16)
            f_key(UiprocEnum.E_KEY_ZOOM_OUT, 2)
            tryVerify(function () { return f_callsOf("uiprocScene.setLayerParam").length > 0 }, 10000)
        } else if (d.tag === "typed") {
            var field = findChild(page, "value0")
            field.forceActiveFocus()
            field.text = "1900"
            field.focus = false
            window.contentItem.forceActiveFocus()
        } else if (d.tag === "number pad") {
            f_padType("value0", "1900")
            f_padClose()
        } else {
            window.gIsTisk = true
            page.f_btnEnter_Tisk_Clicked(2)  // slider mode on the focused Width row
            page.f_knobMenuRightClicked(9)
            tryVerify(function () { return f_callsOf("uiprocScene.setLayerParam").length > 0 }, 10000)
        }
        compare(page.crop[0], 1520)
        var sent = f_callsOf("uiprocScene.setLayerParam")
        verify(sent.length >= 1, d.tag)
        verify(sent[sent.length - 1].indexOf("cropW: 1520") > 0, sent[sent.length - 1])
        // and down to the floor of 10
        page.f_apply(0, -50)
        compare(page.crop[0], 10)
        page.f_apply(2, 5000)
        compare(page.crop[2], 1910)
    }

    function test_zoom_row_sends_the_window_shown_data() {
        return [
            {"tag": "1920x1080 at 540", "W": 1920, "H": 1080, "v": 540, "w": 960, "shown": "960*540"},
            {"tag": "1280x1024 at 540", "W": 1280, "H": 1024, "v": 540, "w": 675, "shown": "675*540"},
            {"tag": "1080x1920 at 1920", "W": 1080, "H": 1920, "v": 1920, "w": 1080, "shown": "1080*1920"}
        ]
    }

    function test_zoom_row_sends_the_window_shown(d) {
        f_page(0, d.W, d.H)
        page.f_apply(4, d.v)
        compare(findChild(page, "value4").text, d.shown)
        compare([page.scale[0], page.scale[1]], [d.w, d.v])
        var rec = window.mLayerInfo.layerPstArr[0]
        compare([rec.scaleW, rec.scaleH], [d.w, d.v])
        verify(rec.scaleW <= d.W)
    }

    function test_output_format_sets_the_maxima() {
        f_page(0)
        verify(panelcoreProbe.emitSignal("CUiOutputSet_VESK_Desktop", "updateOutFormat", ["1280x720@60", true]))
        compare([page.rows[0].max, page.rows[1].max, page.rows[2].max, page.rows[3].max, page.rows[4].max],
                [1280, 720, 1280, 720, 720])
        verify(panelcoreProbe.emitSignal("CUiInputSet_VESK_Desktop", "updateInputFormat", ["1280x720@60", 0]))
        page.f_initType(1)
        compare([page.rows[0].max, page.rows[2].max], [1280, 1280])
    }

    function test_reset_data() {
        return [{"tag": "scale", "type": 0}, {"tag": "crop", "type": 1}]
    }

    function test_reset(d) {
        f_page(d.type, 1280, 720)
        f_report({"scaleX": 5, "scaleY": 6, "scaleW": 100, "scaleH": 50, "cropX": 7, "cropY": 8, "cropW": 90, "cropH": 40})
        var reset = findChild(page, "resetButton")
        mouseClick(reset, reset.width / 2, reset.height / 2)
        if (d.type === 0)
            compare(page.scale.slice(0, 4), [1280, 720, 0, 0])
        else
            compare(page.crop, [1920, 1080, 0, 0])
        compare(f_callsOf("uiprocScene.setLayerParam").length, 1)
    }

    // The logo stops where it touches the output's right and bottom edges.
    function test_logo_positions_stop_at_the_output_edge() {
        f_page(0, 1280, 720, [0, 0, 2, 1, 1, 0])
        compare(page.rows.length, 2)
        compare([page.rows[0].max, page.rows[1].max], [1080, 620])
        page.f_apply(0, 5000)
        compare(f_callsOf("uiprocLogo.setMaterialPosX"), ["uiprocLogo.setMaterialPosX(2, 1080)"])
    }

    // Layer B edited while the page shows layer A: B's own window shows at
    // once, the device is asked for B, A's late answer is not taken, and the
    // next change sends B's record with B's values only.
    function test_switching_to_layer_b_loads_its_values() {
        f_page(0)
        window.layerPstB = 3
        f_report({"scaleX": 100, "scaleY": 50, "scaleW": 640, "scaleH": 360, "cropX": 0, "cropW": 1920})
        var info = window.mLayerInfo
        info.layerPstArr[1] = {"scaleX": 1200, "scaleY": 600, "scaleW": 480, "scaleH": 270, "cropX": 20,
                               "cropY": 30, "cropW": 800, "cropH": 700, "onOff": 1, "selIndex": 3}
        window.mLayerInfo = info
        f_clearCalls()
        window.layerList = [0, 0, 0, 2, 1, 0]
        compare(page.scale, [480, 270, 1200, 600, 270])
        compare(page.crop, [800, 700, 20, 30])
        var calls = f_calls()
        verify(calls.indexOf("uiprocScene.getLayerParam(3)") >= 0, calls)
        verify(calls.indexOf("uiprocInput.getInputFormat(3)") >= 0, calls)
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateLayerInfo", [
            {"scaleX": 1, "scaleY": 2, "scaleW": 3, "scaleH": 4, "cropX": 5, "cropY": 6, "cropW": 7, "cropH": 8}, 0]))
        compare(page.scale, [480, 270, 1200, 600, 270], "layer A's answer is not B's")
        page.f_apply(3, 700)
        var sent = f_callsOf("uiprocScene.setLayerParam")
        compare(sent.length, 1)
        verify(sent[0].indexOf("uiprocScene.setLayerParam(3, ") === 0, sent[0])
        var fields = ["scaleX: 1200", "scaleY: 700", "scaleW: 480", "scaleH: 270", "cropX: 20", "cropY: 30",
                      "cropW: 800", "cropH: 700"]
        for (var i = 0; i < fields.length; ++i)
            verify(sent[0].indexOf(fields[i]) > 0, fields[i] + " in " + sent[0])
        var a = window.mLayerInfo.layerPstArr[0]
        compare([a.scaleX, a.scaleY, a.scaleW, a.scaleH], [1, 2, 3, 4], "layer A's record keeps A's report")
        // B's answer fills the rows; back to A shows A's record again.
        f_report({"scaleX": 10, "scaleY": 20, "scaleW": 960, "scaleH": 540})
        compare(page.scale, [480, 270, 1200, 700, 270], "a layer-0 report is A's")
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateLayerInfo", [
            {"scaleX": 40, "scaleY": 30, "scaleW": 960, "scaleH": 540, "cropX": 0, "cropY": 0, "cropW": 1920,
             "cropH": 1080}, 1]))
        compare(page.scale, [960, 540, 40, 30, 540])
        window.layerList = [0, 0, 0, 1, 2, 0]
        compare(page.scale.slice(0, 4), [960, 540, 10, 20], "A's last report")
    }

    // The logo edited while the page shows layer A: its two position rows
    // from the window's record; nothing of layer A goes out.
    function test_switching_to_the_logo_shows_its_rows() {
        f_page(1)
        window.layerList = [0, 0, 2, 1, 1, 0]
        compare(page.listType, 0)
        compare(page.rows.length, 2)
        compare([page.f_value(0), page.f_value(1)], [10, 20])
        page.f_apply(0, 30)
        compare(f_callsOf("uiprocScene.setLayerParam"), [])
        compare(f_callsOf("uiprocLogo.setMaterialPosX"), ["uiprocLogo.setMaterialPosX(2, 30)"])
    }

    function test_confirmations_ask_again_data() {
        return [{"tag": "PIP model", "object": "CUiSwitchSet_VESK_Desktop", "signal": "updateSetPIPModelFinish"},
                {"tag": "layer window", "object": "UiprocScene", "signal": "updateSetParaFinish"}]
    }

    // The device confirms a change: the page reads the edited layer again.
    function test_confirmations_ask_again(d) {
        f_page(0, 1920, 1080, [0, 0, 0, 2, 1, 0])
        window.layerPstB = 2
        f_clearCalls()
        verify(panelcoreProbe.emitSignal(d.object, d.signal, [1]))
        compare(f_callsOf("uiprocScene.getLayerParam"), ["uiprocScene.getLayerParam(3)"])
        compare(f_callsOf("uiprocInput.getInputFormat"), ["uiprocInput.getInputFormat(2)"])
    }

    function test_joystick_selects_rows_data() {
        return [
            {"tag": "down", "type": 0x00, "x": 0, "y": 40, "rows": [1, 2]},
            {"tag": "right", "type": 0x01, "x": 40, "y": 0, "rows": [1, 2]},
            {"tag": "up", "type": 0x10, "x": 0, "y": 40, "rows": [0, 0]},
            {"tag": "left", "type": 0x00, "x": 40, "y": 0, "rows": [0, 0]},
            {"tag": "diagonal", "type": 0x00, "x": 40, "y": 40, "rows": [0, 0]}
        ]
    }

    // A pure move steps one row (clamped); a second move within 300 ms is
    // ignored; diagonal moves never count.
    function test_joystick_selects_rows(d) {
        f_page(0)
        page.f_btn_Bar_XY_Clicked(d.type, d.x, d.y)
        page.f_btn_Bar_XY_Clicked(d.type, d.x, d.y)
        compare(page.selectedRow, d.rows[0], "once within 300 ms")
        tryVerify(function () { return Date.now() >= page.joystickLockUntil }, 1000)
        page.f_btn_Bar_XY_Clicked(d.type, d.x, d.y)
        compare(page.selectedRow, d.rows[1])
        for (var i = 0; i < 8 && d.rows[1] > 0; ++i) {
            page.joystickLockUntil = 0
            page.f_btn_Bar_XY_Clicked(d.type, d.x, d.y)
        }
        compare(page.selectedRow, d.rows[1] > 0 ? page.rows.length - 1 : 0, "clamped")
    }
}
