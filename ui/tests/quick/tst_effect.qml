import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The transition pages: the effect selector's codes, pages and highlight,
// the switch mode page's time and its ZOOM repeat, the window's rule that
// the configured mode wins over a reported one, and what another client of
// the switcher sets.
WindowTestCase {
    name: "Effect"

    property var page: null

    // The selector opened from the main menu; the log starts empty.
    function f_selector() {
        f_window()
        window.f_loadMenu("qrc:/MenuForm.qml")
        window.f_loadMenu("qrc:/MenuForm_Effect_Select.qml")
        page = window.loaderMenu.item
        compare(page.objectName, "MenuForm_Effect_Select")
        f_clearCalls()
    }

    function f_switchMode() {
        f_window()
        window.f_loadMenu("qrc:/MenuForm.qml")
        window.f_loadMenu("qrc:/MenuForm_Effect.qml")
        page = window.loaderMenu.item
        compare(page.objectName, "MenuForm_Effect")
        f_clearCalls()
    }

    function f_touch(tile) {
        var item = findChild(page, "effectTile" + tile)
        verify(item.visible)
        mouseClick(item, item.width / 2, item.height / 2)
    }

    function test_opening_asks_the_device() {
        f_window()
        window.f_loadMenu("qrc:/MenuForm_Effect_Select.qml")
        verify(f_calls().indexOf("uiprocTrans.getEffectMode()") >= 0)
        window.f_loadMenu("qrc:/MenuForm_Effect.qml")
        verify(f_calls().indexOf("uiprocTrans.getEffectTime()") >= 0)
        verify(f_calls().indexOf("uiprocTrans.getWorkModel()") >= 0)
    }

    function test_tiles_send_their_codes_data() {
        var codes = [0, 1, 11, 6, 13, 2, 14, 7, 3, 8, 4, 5, 10, 9, 12]
        return codes.map(function (code, i) { return {"tag": "position " + (i + 1), "position": i, "code": code} })
    }

    function test_tiles_send_their_codes(d) {
        f_selector()
        if (d.position >= 8)
            window.f_menuClick(1)
        compare(page.currentPage, d.position >= 8 ? 1 : 0)
        f_clearCalls()
        f_touch(d.position % 8 + 1)
        compare(f_callsOf("uiprocTrans.setEffectMode"), ["uiprocTrans.setEffectMode(" + d.code + ")"])
        compare(page.currentIndex, d.position)
        verify(Qt.colorEqual(findChild(page, "effectTile" + (d.position % 8 + 1)).color, "#FF00B578"))
    }

    function test_reported_code_selects_its_tile_and_unknown_keeps_it() {
        f_selector()
        verify(panelcoreProbe.emitSignal("CUiTransSet_VESK_Desktop", "updateEffectMode", [6]))
        compare(page.currentIndex, 3)
        verify(panelcoreProbe.emitSignal("CUiTransSet_VESK_Desktop", "updateEffectMode", [99]))
        compare(page.currentIndex, 3)
        compare(f_calls(), [])
    }

    function test_f_keys_data() {
        return [
            {"tag": "F1 first page", "page": 0, "key": UiprocEnum.E_KEY_F1, "calls": ["uiprocTrans.setEffectMode(0)"]},
            {"tag": "F8 first page", "page": 0, "key": UiprocEnum.E_KEY_F8, "calls": ["uiprocTrans.setEffectMode(7)"]},
            {"tag": "F1 second page", "page": 1, "key": UiprocEnum.E_KEY_F1, "calls": ["uiprocTrans.setEffectMode(3)"]},
            {"tag": "F8 second page", "page": 1, "key": UiprocEnum.E_KEY_F8, "calls": []}
        ]
    }

    function test_f_keys(d) {
        f_selector()
        if (d.page === 1)
            window.f_menuClick(1)
        f_clearCalls()
        f_key(d.key, 1)
        f_key(d.key, 2)
        compare(f_callsOf("uiprocTrans.setEffectMode"), d.calls)
    }

    function test_back_and_next() {
        f_selector()
        window.f_menuClick(1)
        compare(page.currentPage, 1)
        window.f_menuClick(0)  // back on the second page: the first page
        compare(window.loaderMenu.item, page)
        compare(page.currentPage, 0)
        window.f_menuClick(0)  // back on the first page: the opener
        compare(window.windowNav.menuSource, "qrc:/MenuForm.qml")
    }

    function test_knob_moves_the_cursor_and_the_page() {
        f_selector()
        for (var i = 0; i < 20; ++i)
            page.f_knobMenuRightClicked(1)
        compare(page.currentPageIndex, 14)
        compare(page.currentPage, 1)
        for (i = 0; i < 7; ++i)
            page.f_knobMenuLeftClicked(1)
        compare(page.currentPageIndex, 7)
        compare(page.currentPage, 0)
    }

    function test_long_press_opens_the_switch_mode_page() {
        f_selector()
        var item = findChild(page, "effectTile2")
        mousePress(item, 10, 10)
        tryCompare(window.windowNav, "menuSource", "qrc:/MenuForm_Effect.qml", 3000)
        mouseRelease(window.contentItem, 10, 10)
        compare(f_callsOf("uiprocTrans.setEffectMode"), [])
    }

    function test_reported_time_shows_in_seconds() {
        f_switchMode()
        verify(panelcoreProbe.emitSignal("CUiTransSet_VESK_Desktop", "updateEffectTime", [35]))
        compare(findChild(page, "timeText").text, "3.5s")
        compare(findChild(page, "timeSlider").value, 3.5)
        compare(window.effectTime, 35)
    }

    // Held from 0.0: 0.1 at once, +0.1 for eight repeats, +0.2 for six, then
    // +0.5 up to 5.0; the release sends the time once, in whole numbers.
    function test_zoom_out_held_from_zero() {
        f_switchMode()
        var seen = []
        var record = function () { seen.push(page.timeTenths) }
        page.timeTenthsChanged.connect(record)
        f_key(UiprocEnum.E_KEY_ZOOM_OUT, 1)
        tryVerify(function () { return page.timeTenths === 50 }, 6000)
        wait(250)
        f_key(UiprocEnum.E_KEY_ZOOM_OUT, 2)
        page.timeTenthsChanged.disconnect(record)
        compare(seen, [1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 15, 17, 19, 21, 26, 31, 36, 41, 46, 50])
        compare(f_callsOf("uiprocTrans.setEffectTime"), ["uiprocTrans.setEffectTime(5000)"])
        compare(f_callsOf("uiprocTrans.setEffectTimeConfig"), ["uiprocTrans.setEffectTimeConfig(50)"])
    }

    function test_zoom_step_sends_whole_values_data() {
        return [
            {"tag": "2.9 up to 3.0", "from": 29, "key": UiprocEnum.E_KEY_ZOOM_OUT, "ms": 3000, "tenths": 30},
            {"tag": "0.3 down to 0.2", "from": 3, "key": UiprocEnum.E_KEY_ZOOM_IN, "ms": 200, "tenths": 2},
            {"tag": "0.0 stays", "from": 0, "key": UiprocEnum.E_KEY_ZOOM_IN, "ms": 0, "tenths": 0},
            {"tag": "5.0 stays", "from": 50, "key": UiprocEnum.E_KEY_ZOOM_OUT, "ms": 5000, "tenths": 50}
        ]
    }

    function test_zoom_step_sends_whole_values(d) {
        f_switchMode()
        verify(panelcoreProbe.emitSignal("CUiTransSet_VESK_Desktop", "updateEffectTime", [d.from]))
        f_clearCalls()
        f_key(d.key, 1)
        f_key(d.key, 2)
        compare(f_callsOf("uiprocTrans.setEffectTime"), ["uiprocTrans.setEffectTime(" + d.ms + ")"])
        compare(f_callsOf("uiprocTrans.setEffectTimeConfig"), ["uiprocTrans.setEffectTimeConfig(" + d.tenths + ")"])
    }

    function test_mode_buttons_and_f1() {
        f_switchMode()
        var auto = findChild(page, "modeButton1")
        mouseClick(auto, auto.width / 2, auto.height / 2)
        compare(window.effectMode, 1)
        compare(window.realEffectMode, 1)
        compare(f_calls().filter(function (c) { return c.indexOf("uiprocTrans.set") === 0 }),
                ["uiprocTrans.setWorkModel(1)", "uiprocTrans.setEffectModeConfig(1)"])
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_F1, 1)
        compare(window.effectMode, 0)
        compare(f_callsOf("uiprocTrans.setWorkModel"), ["uiprocTrans.setWorkModel(0)"])
    }

    function test_configured_mode_wins_data() {
        return [
            {"tag": "loop off", "loop": false, "calls": ["uiprocTrans.setWorkModel(0)"], "mode": 0},
            {"tag": "loop on", "loop": true, "calls": [], "mode": 1}
        ]
    }

    function test_configured_mode_wins(d) {
        f_window({"CUiTransSet_VESK_Desktop.getEffectModeConfig": 0})
        window.sceneLoopFlag = d.loop
        window.isPGMFirstClick = true
        verify(panelcoreProbe.emitSignal("CUiTransSet_VESK_Desktop", "updateWorkModel", [1]))
        compare(f_callsOf("uiprocTrans.setWorkModel"), d.calls)
        compare(window.effectMode, d.mode)
        compare(window.isPGMFirstClick, d.loop)
    }

    function test_configured_time_wins() {
        f_window({"CUiTransSet_VESK_Desktop.getEffectTimeConfig": 20})
        verify(panelcoreProbe.emitSignal("CUiTransSet_VESK_Desktop", "updateEffectTime", [35]))
        compare(window.effectTime, 20)
        compare(f_callsOf("uiprocTrans.setEffectTime"), ["uiprocTrans.setEffectTime(2000)"])
    }

    // Another client of the switcher sets the mode, the time and the effect
    // (controld's copies of its answers): the pages show them and the window
    // keeps them rather than bringing back its configured ones.
    function test_another_clients_transition_is_shown_and_kept() {
        f_switchMode()
        window.kvuiproc.uiprocTrans.setEffectModeConfig(1)
        window.kvuiproc.uiprocTrans.setEffectTimeConfig(10)
        window.effectMode = 1
        f_clearCalls()
        panelcoreProbe.deliverNotification(0x78, 0x12, 0, 0, 0)
        panelcoreProbe.deliverNotification(0x78, 0x0A, 0xB8, 0x0B, 0)  // 3000 ms
        compare(window.effectMode, 0)
        compare(window.effectTime, 30)
        compare(findChild(page, "timeText").text, "3.0s")
        compare(f_calls().filter(function (c) { return /^uiprocTrans\.set/.test(c) }), [],
                "nothing of the window's configuration goes back")
        panelcoreProbe.deliverNotification(0x76, 0x02, 0, 0xDC, 0x05)  // the output's transition time: 1500 ms
        compare(findChild(page, "timeText").text, "1.5s")

        window.f_loadMenu("qrc:/MenuForm_Effect_Select.qml")
        page = window.loaderMenu.item
        panelcoreProbe.deliverNotification(0x78, 0x06, 6, 0, 0)
        compare(page.currentIndex, 3)
    }

    function test_set_work_model_finish_asks_for_the_layers() {
        f_window()
        verify(panelcoreProbe.emitSignal("CUiTransSet_VESK_Desktop", "updateSetWorkModelFinish", [1]))
        compare(f_calls(), ["uiprocSwitch.getLayerABInputInfo()"])
    }
}
