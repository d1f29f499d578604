import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The home page's return setting: the buttons, the slider, the ZOOM keys
// and the menu knob set the window's waitTime and store it.
WindowTestCase {
    name: "Preview"

    property var page: null

    function f_page(returns) {
        f_window(returns)
        window.windowNav.f_loadMenu("qrc:/MenuForm_Preview.qml")
        page = window.loaderMenu.item
        compare(page.objectName, "MenuForm_Preview")
        verify(window.publicForm.isPreviewForm)
        f_clearCalls()
        return page
    }

    function f_shown() {
        return findChild(page, "previewValue").text
    }

    function f_tap(name) {
        var button = findChild(page, name)
        mouseClick(button, button.width / 2, button.height / 2)
    }

    // The stored time on opening, then the arrows step it by 15 within OFF and 60.
    function test_arrows_data() {
        return [
            {"tag": "15 s, down", "stored": 15, "taps": ["previewDown"], "shown": ["15s", "OFF"], "sent": [0]},
            {"tag": "OFF, down stays", "stored": 0, "taps": ["previewDown"], "shown": ["OFF", "OFF"], "sent": []},
            {"tag": "10 s is off, up", "stored": 10, "taps": ["previewUp"], "shown": ["OFF", "15s"], "sent": [15]},
            {"tag": "45 s, up twice", "stored": 45, "taps": ["previewUp", "previewUp"], "shown": ["45s", "60s", "60s"],
             "sent": [60]},
            {"tag": "30 s, down, up", "stored": 30, "taps": ["previewDown", "previewUp"], "shown": ["30s", "15s", "30s"],
             "sent": [15, 30]}
        ]
    }

    function test_arrows(d) {
        f_page({"CUiSystemSet_VESK_Desktop.getWaitTime": d.stored})
        compare(f_shown(), d.shown[0])
        for (var i = 0; i < d.taps.length; ++i) {
            f_tap(d.taps[i])
            compare(f_shown(), d.shown[i + 1])
        }
        compare(f_callsOf("uiprocSys.setWaitTime"), d.sent.map(function (v) { return "uiprocSys.setWaitTime(" + v + ")" }))
        if (d.sent.length > 0)
            compare(window.waitTime, d.sent[d.sent.length - 1])
    }

    // The slider dragged to its 45 s mark.
    function test_slider() {
        f_page()
        var slider = findChild(page, "previewSlider")
        mousePress(slider, 2, slider.height / 2)
        mouseMove(slider, slider.width * 3 / 4, slider.height / 2)
        mouseRelease(slider, slider.width * 3 / 4, slider.height / 2)
        compare(window.waitTime, 45)
        compare(f_shown(), "45s")
        compare(f_callsOf("uiprocSys.setWaitTime").slice(-1), ["uiprocSys.setWaitTime(45)"])
    }

    // ZOOM_OUT held raises it at once, then repeats until 60; ZOOM_IN lowers it.
    function test_zoom_keys_repeat_while_held() {
        f_page({"CUiSystemSet_VESK_Desktop.getWaitTime": 0})
        f_key(UiprocEnum.E_KEY_ZOOM_OUT, 1)
        compare(window.waitTime, 15)
        tryCompare(window, "waitTime", 60, 10000)
        f_key(UiprocEnum.E_KEY_ZOOM_OUT, 2)
        compare(f_callsOf("uiprocSys.setWaitTime"), ["uiprocSys.setWaitTime(15)", "uiprocSys.setWaitTime(30)",
                                                     "uiprocSys.setWaitTime(45)", "uiprocSys.setWaitTime(60)"])
        f_key(UiprocEnum.E_KEY_ZOOM_IN, 1)
        f_key(UiprocEnum.E_KEY_ZOOM_IN, 2)
        compare(window.waitTime, 45)
        wait(400)
        compare(window.waitTime, 45, "released: no more steps")
    }

    // The menu knob: 15 s a detent, to the end when more than 3 come at once.
    function test_knob() {
        f_page({"CUiSystemSet_VESK_Desktop.getWaitTime": 15})
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonKnobMenu", [0, 1]))
        compare(window.waitTime, 30)
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonKnobMenu", [1, 4]))
        compare(window.waitTime, 0)
        compare(f_shown(), "OFF")
    }

    // Tisk: the knob and the ZOOM keys act once the push has selected the row.
    function test_tisk_row_takes_the_knob_when_selected() {
        f_page({"CUiSystemSet_VESK_Desktop.getDevVersion": 1, "CUiSystemSet_VESK_Desktop.getWaitTime": 15})
        verify(window.gIsTisk)
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonKnobMenu", [0, 1]))
        f_key(UiprocEnum.E_KEY_ZOOM_OUT, 1)
        f_key(UiprocEnum.E_KEY_ZOOM_OUT, 2)
        compare(window.waitTime, 15)
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 1)
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 2)
        verify(page.rowSelected)
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonKnobMenu", [0, 1]))
        compare(window.waitTime, 30)
        f_key(UiprocEnum.E_KEY_ZOOM_IN, 1)
        f_key(UiprocEnum.E_KEY_ZOOM_IN, 2)
        compare(window.waitTime, 15)
    }

    // The setting is the home page's: OFF keeps the multiview from returning.
    function test_setting_reaches_the_home_page_data() {
        return [{"tag": "OFF", "tap": "previewDown", "returns": false},
                {"tag": "30 s", "tap": "previewUp", "returns": true}]
    }

    function test_setting_reaches_the_home_page(d) {
        f_page({"CUiSystemSet_VESK_Desktop.getWaitTime": 15})
        f_tap(d.tap)
        window.windowNav.f_sourceClicked()
        verify(window.publicForm.isMainForm && !window.isShowAllPreview)
        compare(window.windowNav.timerAllPreview.running, d.returns)
        if (d.returns)
            compare(window.windowNav.timerAllPreview.interval, 30000)
    }
}
