import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The chroma key page: the text each tile sends, the two-byte report, Max
// never sent below Min, the edited layer moving to B, and the key block's
// bytes as the switcher reads them.
WindowTestCase {
    name: "Cutout"

    property var page: null

    function f_page() {
        f_window()
        window.layerList = [0, 0, 0, 1, 2, 0]
        window.f_loadMenu("qrc:/MenuForm.qml")
        window.f_loadMenu("qrc:/MenuForm_Cutout.qml")
        page = window.loaderMenu.item
        compare(page.objectName, "MenuForm_Cutout")
        f_clearCalls()
    }

    function f_tap(name) {
        var item = findChild(page, name)
        verify(item, name)
        mouseClick(item, item.width / 2, item.height / 2)
    }

    function f_sent() {
        return f_callsOf("uiprocScene.setDskPara")
    }

    // The Tisk panel's page: the knob focus runs over green, blue, the three
    // rows and Reset, clamped at both ends.
    function f_tiskPage() {
        f_window()
        window.gIsTisk = true
        window.layerList = [0, 0, 0, 1, 2, 0]
        window.f_loadMenu("qrc:/MenuForm.qml")
        window.f_loadMenu("qrc:/MenuForm_Cutout.qml")
        page = window.loaderMenu.item
        compare(page.objectName, "MenuForm_Cutout")
        f_clearCalls()
    }

    function test_tisk_knob_push_data() {
        return [
            {"tag": "green under the focus", "steps": 0, "text": "1-2-0-0-1232-0-560-0-200-0"},
            {"tag": "blue one step on", "steps": 1, "text": "1-3-0-0-1984-0-1600-0-200-0"},
            {"tag": "left of the first stays there", "steps": -3, "text": "1-2-0-0-1232-0-560-0-200-0"},
            {"tag": "Reset, clamped at the end", "steps": 9, "text": "0-0-0-0-1232-0-560-0-200-0"}
        ]
    }

    function test_tisk_knob_push(d) {
        f_tiskPage()
        for (var i = 0; i < Math.abs(d.steps); ++i) {
            if (d.steps > 0)
                page.f_knobMenuRightClicked(1)
            else
                page.f_knobMenuLeftClicked(1)
        }
        page.f_btnEnter_Tisk_Clicked(1)
        compare(f_sent(), [], "nothing on the push itself")
        page.f_btnEnter_Tisk_Clicked(2)
        compare(f_sent(), ["uiprocScene.setDskPara(\"" + d.text + "\")"])
    }

    // A row in slider mode follows the knob (steps above 3 count ten times)
    // and sends 300 ms after the last step; a second push frees the knob.
    function test_tisk_slider_mode() {
        f_tiskPage()
        page.f_knobMenuRightClicked(1)
        page.f_knobMenuRightClicked(1)
        page.f_btnEnter_Tisk_Clicked(2)
        verify(Qt.colorEqual(findChild(page, "cutoutRow0").color, "#FF845ACB"))
        page.f_knobMenuRightClicked(2)
        page.f_knobMenuRightClicked(5)
        compare(page.configEdit1, 1232 + 2 + 50)
        compare(f_sent(), [], "not while the knob turns")
        tryVerify(function () { return f_sent().length > 0 }, 5000)
        wait(400)
        compare(f_sent(), ["uiprocScene.setDskPara(\"0-0-0-0-1284-0-560-0-200-0\")"])
        page.f_btnEnter_Tisk_Clicked(2)
        verify(!Qt.colorEqual(findChild(page, "cutoutRow0").color, "#FF845ACB"))
        page.f_knobMenuRightClicked(1)
        compare(page.currentPageIndex, 3)
        compare(page.configEdit1, 1284)
    }

    // Min turned above Max is not sent.
    function test_tisk_knob_crossing_is_not_sent() {
        f_tiskPage()
        for (var i = 0; i < 3; ++i)
            page.f_knobMenuRightClicked(1)
        page.f_btnEnter_Tisk_Clicked(2)
        page.f_knobMenuRightClicked(100)
        compare(page.configEdit2, 1560)
        wait(800)
        compare(f_sent(), [])
    }

    function test_opening_asks_for_the_key() {
        f_window()
        window.f_loadMenu("qrc:/MenuForm_Cutout.qml")
        compare(f_calls().filter(function (c) { return c.indexOf("uiprocScene.") === 0 }), ["uiprocScene.getDskPara()"])
    }

    function test_tiles_data() {
        return [
            {"tag": "orange", "tile": 1, "text": "1-1-0-0-400-0-176-0-200-0", "bytes": "010100000190 00b000c8".replace(" ", "")},
            {"tag": "blue", "tile": 2, "text": "1-2-0-0-1984-0-1600-0-200-0", "bytes": "0102000007c0064000c8"},
            {"tag": "green", "tile": 3, "text": "1-3-0-0-1232-0-560-0-200-0", "bytes": "0103000004d0023000c8"}
        ]
    }

    // The text carries whole values; the key block a high and a low byte each.
    function test_tiles(d) {
        f_page()
        f_tap("cutoutTile" + d.tile)
        compare(f_sent(), ["uiprocScene.setDskPara(\"" + d.text + "\")"])
        var records = panelcoreProbe.queuedRecords().filter(function (r) { return r.command === 0xF0 && r.subCommand === 0x16 })
        compare(records.length, 1)
        compare(records[0].payload.substring(0, 20), d.bytes)
        compare(page.currentIndex, d.tile)
    }

    function test_off_after_adjusting_keeps_the_values() {
        f_page()
        f_tap("cutoutTile2")
        f_tap("plus0")
        f_tap("minus2")
        f_clearCalls()
        f_tap("cutoutTile0")
        compare(f_sent(), ["uiprocScene.setDskPara(\"0-0-0-0-1985-0-1600-0-199-0\")"])
    }

    function test_report_data() {
        return [
            {"tag": "on, green", "args": "1-3-0-0-208-4-48-2-200-0", "tile": 3, "values": [1232, 560, 200]},
            {"tag": "off says preset 2", "args": "0-2-0-0-192-7-64-6-200-0", "tile": 0, "values": [1984, 1600, 200]},
            {"tag": "margin 1024", "args": "1-1-0-0-144-1-176-0-0-4", "tile": 1, "values": [400, 176, 1024]}
        ]
    }

    function test_report(d) {
        f_page()
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateDskInfo", [d.args]))
        compare(page.currentIndex, d.tile)
        compare([page.configEdit1, page.configEdit2, page.configEdit3], d.values)
        compare(f_sent(), [])
    }

    function test_max_below_min_is_not_sent() {
        f_page()
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateDskInfo", ["1-3-0-0-48-2-48-2-200-0"]))
        compare([page.configEdit1, page.configEdit2], [560, 560])
        f_tap("minus0")  // Max 559 < Min 560
        compare(f_sent(), [])
        var slider = findChild(page, "slider0")
        mousePress(slider, 2, slider.height / 2)
        mouseRelease(slider, 2, slider.height / 2)
        verify(page.configEdit1 < 560)
        compare(f_sent(), [])
        f_tap("plus1")  // Min 561 would pass Max: it stops at Max
        verify(page.configEdit2 <= page.configEdit1)
    }

    function test_held_plus_steps_and_sends_once() {
        f_page()
        f_tap("cutoutTile3")
        f_clearCalls()
        var plus = findChild(page, "plus2")
        mousePress(plus, 5, 5)
        tryVerify(function () { return page.configEdit3 >= 200 + 6 + 60 + 40 }, 4000)
        mouseRelease(plus, 5, 5)
        var m = page.configEdit3
        compare(f_sent(), ["uiprocScene.setDskPara(\"1-3-0-0-1232-0-560-0-" + m + "-0\")"])
        // 1 six times, 10 six times, then 40s: the value never lands between.
        verify(m === 206 + 60 + 40 * Math.round((m - 266) / 40), String(m))
    }

    function test_change_makes_layer_b_edited() {
        f_page()
        compare(window.layerList[UiprocEnum.E_LAYER_LAYERB], 1)
        f_tap("cutoutTile1")
        compare(window.layerList[UiprocEnum.E_LAYER_LAYERB], 2)
        compare(window.layerList[UiprocEnum.E_LAYER_LAYERA], 1)
    }

    function test_f_keys_data() {
        return [
            {"tag": "F1 off", "from": 3, "key": UiprocEnum.E_KEY_F1, "sent": ["uiprocScene.setDskPara(\"0-0-0-0-1232-0-560-0-200-0\")"]},
            {"tag": "F2 orange", "from": 3, "key": UiprocEnum.E_KEY_F2, "sent": ["uiprocScene.setDskPara(\"1-1-0-0-400-0-176-0-200-0\")"]},
            {"tag": "F6 on green", "from": 3, "key": UiprocEnum.E_KEY_F6, "sent": ["uiprocScene.setDskPara(\"1-3-0-0-1232-0-560-0-200-0\")"], "row": 1},
            {"tag": "F6 with OFF", "from": 0, "key": UiprocEnum.E_KEY_F6, "sent": [], "row": 1},
            {"tag": "F8 reset", "from": 2, "key": UiprocEnum.E_KEY_F8, "sent": ["uiprocScene.setDskPara(\"1-2-0-0-1984-0-1600-0-200-0\")"]}
        ]
    }

    function test_f_keys(d) {
        f_page()
        if (d.from > 0)
            f_tap("cutoutTile" + d.from)
        else
            f_tap("cutoutTile0")
        f_clearCalls()
        f_key(d.key, 1)
        f_key(d.key, 2)
        compare(f_sent(), d.sent)
        if (d.row !== undefined)
            compare(page.selectedRow, d.row)
    }

    function test_zoom_moves_the_selected_row() {
        f_page()
        f_tap("cutoutTile3")
        f_key(UiprocEnum.E_KEY_F7, 1)  // Margin
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_ZOOM_IN, 1)
        f_key(UiprocEnum.E_KEY_ZOOM_IN, 2)
        compare(f_sent(), ["uiprocScene.setDskPara(\"1-3-0-0-1232-0-560-0-199-0\")"])
    }
}
