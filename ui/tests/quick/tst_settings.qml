import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The settings list and the date and time page on the real window, checked
// by what reaches the UI-process library.
WindowTestCase {
    name: "Settings"

    function f_open(url, returns, setup) {
        f_window(returns)
        wait(20)  // the start-up answers (build type) are in
        if (setup)
            setup(window)
        window.f_loadMenu(url)
        var page = window.currentMenuForm
        verify(page !== null, url)
        wait(20)  // laid out
        return page
    }

    function f_rowTexts(page) {
        var texts = []
        for (var i = 1; ; ++i) {
            var row = findChild(page, "settingRow" + i)
            if (row === null)
                return texts
            texts.push(row.rowText)
        }
    }

    // --- settings list

    function test_rows_by_build_data() {
        return [
            {"tag": "COMMON", "variant": UiprocEnum.E_VT_COMMON, "tisk": false, "count": 15,
             "has": ["About", "VFA", "Factory Reset"], "hasNot": ["Input Source", "LED"]},
            {"tag": "SDI", "variant": UiprocEnum.E_VT_CUSTOM_SDI, "tisk": false, "count": 16,
             "has": ["Input Source"], "hasNot": ["LED"]},
            {"tag": "NO_SDI", "variant": UiprocEnum.E_VT_CUSTOM_NO_SDI, "tisk": false, "count": 16,
             "has": ["Input Source"], "hasNot": ["LED"]},
            {"tag": "LED", "variant": UiprocEnum.E_VT_CUSTOM_LED, "tisk": false, "count": 16,
             "has": ["LED"], "hasNot": ["Input Source"]},
            {"tag": "Tisk", "variant": UiprocEnum.E_VT_COMMON, "tisk": true, "count": 14,
             "has": ["About"], "hasNot": ["VFA"]}
        ]
    }

    function test_rows_by_build(data) {
        var page = f_open("qrc:/MenuForm_Setting.qml", {}, function (w) {
            w.gVersionType = data.variant
            w.gIsTisk = data.tisk
        })
        var texts = f_rowTexts(page)
        compare(texts.length, data.count, texts.join(", "))
        compare(texts[0], "About")
        compare(texts[texts.length - 1], "Factory Reset")
        for (var i = 0; i < data.has.length; ++i)
            verify(texts.indexOf(data.has[i]) >= 0, data.has[i])
        for (var j = 0; j < data.hasNot.length; ++j)
            verify(texts.indexOf(data.hasNot[j]) < 0, data.hasNot[j])
        compare(f_callsOf("uiProc.initLedConnect"), ["uiProc.initLedConnect(" + data.variant + ")"])
        // Each row's picture is one of the drawn ones, a different one a row.
        var seen = {}
        for (var r = 1; r <= texts.length; ++r) {
            var icon = findChild(findChild(page, "settingRow" + r), "rowIcon")
            compare(icon.status, Image.Ready, texts[r - 1])
            verify(!seen[icon.source], "a picture of its own: " + texts[r - 1])
            seen[icon.source] = true
        }
    }

    function test_tap_opens_the_page_and_keeps_the_row() {
        var page = f_open("qrc:/MenuForm_Setting.qml")
        var row = findChild(page, "settingRow2")
        mouseClick(row, 40, row.height / 2)
        compare(window.currentMenuForm.objectName, "MenuForm_Setting_DateTime")
        compare(window.publicForm.menuFormThirdSelIndex, 1)
        window.f_loadMenu("qrc:/MenuForm_Setting.qml")
        compare(window.currentMenuForm.selIndex, 1)
    }

    function test_f8_long_hold_data() {
        return [
            {"tag": "free", "lock": false, "atEnd": true, "testing": false, "opens": true},
            {"tag": "locked", "lock": true, "atEnd": true, "testing": false, "opens": false},
            {"tag": "T-bar mid", "lock": false, "atEnd": false, "testing": false, "opens": false},
            {"tag": "testing", "lock": false, "atEnd": true, "testing": true, "opens": false}
        ]
    }

    function test_f8_long_hold(data) {
        f_open("qrc:/MenuForm_Setting.qml")
        window.lockFlag = data.lock
        window.key_TBar_Moving = data.atEnd
        window.gIsFactoryTest = data.testing
        var test = f_item("testForm")
        test.visible = false
        window.currentMenuForm.f_dealKeyPress_btn(UiprocEnum.E_KEY_F8, 2)  // a short press does nothing
        verify(!test.visible)
        window.currentMenuForm.f_dealKeyPress_btn(UiprocEnum.E_KEY_F8, 8)
        compare(test.visible, data.opens)
        compare(window.gIsFactoryTest, data.opens || data.testing)
    }

    // --- date and time

    function test_zone_on_opening_data() {
        return [
            {"tag": "UTC+8", "offset": -480, "zone": "UTC+8"},
            {"tag": "UTC-5", "offset": 300, "zone": "UTC-5"},
            {"tag": "UTC+5:30", "offset": -330, "zone": "UTC+6"},
            {"tag": "beyond +12", "offset": -780, "zone": "UTC+12"}
        ]
    }

    function test_zone_on_opening(data) {
        var page = f_open("qrc:/MenuForm_Setting_DateTime.qml",
                          {"CUiSystemSet_VESK_Desktop.getTimezoneOffset": data.offset})
        compare(findChild(page, "dateTimeRow4").valueText, data.zone)
    }

    function test_zone_picked_is_sent_by_index() {
        var page = f_open("qrc:/MenuForm_Setting_DateTime.qml")
        var row = findChild(page, "dateTimeRow4")
        mouseClick(row, 40, row.height / 2)
        var list = f_item("cmbListView")
        compare(list.model.length, 25)
        f_clearCalls()
        list.f_choose(20)
        compare(f_callsOf("uiprocSys.setTimezone"), ["uiprocSys.setTimezone(20)"])
        compare(row.valueText, "UTC+8")
    }

    function f_openDatePicker(clock, streaming) {
        var page = f_open("qrc:/MenuForm_Setting_DateTime.qml",
                          {"CUiSystemSet_VESK_Desktop.getSystemDateTime": clock})
        window.streamCheck = streaming
        var row = findChild(page, "dateTimeRow2")
        mouseClick(row, 40, row.height / 2)
        return f_item("dateTimePicker")
    }

    function test_date_yes_sends_the_wheel_texts() {
        var picker = f_openDatePicker("2025-03-07 10:11:12", false)
        verify(picker.visible)
        compare(picker.title, "2025-03-07")
        f_clearCalls()
        mouseClick(findChild(picker, "pickerYes"))
        compare(f_callsOf("uiprocSys.setSystemDate"), ["uiprocSys.setSystemDate(\"2025\", \"03\", \"07\")"])
        verify(!picker.visible)
    }

    function test_date_refused_while_streaming() {
        var picker = f_openDatePicker("2025-03-07 10:11:12", true)
        verify(!picker.visible)
        verify(window.messageBox.isDialogOpen)
        compare(findChild(window.messageBox, "messageText").text, "Please stop record or stream")
        compare(f_callsOf("uiprocSys.setSystemDate"), [])
    }

    function test_no_closes_without_sending() {
        var picker = f_openDatePicker("2025-03-07 10:11:12", false)
        f_clearCalls()
        mouseClick(findChild(picker, "pickerNo"))
        verify(!picker.visible)
        compare(f_callsOf("uiprocSys.setSystemDate"), [])
    }

    function test_day_list_follows_year_and_month() {
        var picker = f_openDatePicker("2025-03-31 10:11:12", false)
        compare(picker.lists[2].length, 31)
        picker.f_choose(1, 3)  // April
        compare(picker.lists[2].length, 30)
        compare(picker.f_text(2), "30")
        picker.f_choose(1, 1)  // February 2025
        compare(picker.f_text(2), "28")
        picker.f_choose(0, picker.lists[0].indexOf("2028"))
        compare(picker.lists[2].length, 29)
        f_clearCalls()
        picker.f_yes()
        compare(f_callsOf("uiprocSys.setSystemDate"), ["uiprocSys.setSystemDate(\"2028\", \"02\", \"28\")"])
    }

    function test_time_picker_sends_the_time() {
        var page = f_open("qrc:/MenuForm_Setting_DateTime.qml",
                          {"CUiSystemSet_VESK_Desktop.getSystemDateTime": "2025-03-07 09:05:03"})
        var row = findChild(page, "dateTimeRow3")
        mouseClick(row, 40, row.height / 2)
        var picker = f_item("dateTimePicker")
        compare(picker.lists[0].length, 24)
        compare(picker.lists[1].length, 60)
        picker.f_choose(0, 23)
        f_clearCalls()
        picker.f_yes()
        compare(f_callsOf("uiprocSys.setSystemTime"), ["uiprocSys.setSystemTime(\"23\", \"05\", \"03\")"])
    }

    function test_auto_setting_locks_the_rows() {
        var page = f_open("qrc:/MenuForm_Setting_DateTime.qml",
                          {"CUiSystemSet_VESK_Desktop.getSystemTimeAutoSync": true})
        verify(findChild(page, "dateTimeRow2").locked)
        var row = findChild(page, "dateTimeRow2")
        mouseClick(row, 40, row.height / 2)
        verify(!f_item("dateTimePicker").visible)
    }

    function test_auto_switch_refused_while_recording() {
        var page = f_open("qrc:/MenuForm_Setting_DateTime.qml")
        window.recordCheck = true
        page.f_setAutoSync(true)
        verify(window.messageBox.isDialogOpen)
        compare(f_callsOf("uiprocSys.setSystemTimeAutoSync"), [])
        window.recordCheck = false
        page.f_setAutoSync(true)
        compare(f_callsOf("uiprocSys.setSystemTimeAutoSync"), ["uiprocSys.setSystemTimeAutoSync(true)"])
    }

    function test_uptime_follows_the_work_time() {
        var page = f_open("qrc:/MenuForm_Setting_DateTime.qml")
        verify(panelcoreProbe.emitSignal("CUiSystemSet_VESK_Desktop", "updateSystemWorkTime", [3725, "x"]))
        compare(findChild(page, "dateTimeRow5").valueText, "001:02:05")
    }

    // --- fan and display

    function test_fan_tap_sends_and_marks() {
        var page = f_open("qrc:/MenuForm_Setting_Fan.qml")
        f_clearCalls()
        mouseClick(findChild(page, "fanLevel2"))
        compare(f_callsOf("uiprocSys.setFan"), ["uiprocSys.setFan(2)"])
        compare(window.gFanIndex, 2)
        mouseClick(findChild(page, "fanAuto"))
        compare(f_callsOf("uiprocSys.setFan"), ["uiprocSys.setFan(2)", "uiprocSys.setFan(4)"])
        compare(window.gFanIndex, 4)
    }

    // Held for 20 repeats from 60: 1, eight of 1, six of 2, then 5s up to 100.
    function test_arrow_held_steps_up_and_stops_at_100() {
        var page = f_open("qrc:/MenuForm_Setting_System.qml", {}, function (w) { w.screenBright = 60 })
        var timer = findChild(page, "repeatTimer")
        page.f_arrowPress(0, 1)
        timer.stop()
        compare(page.values[0], 61)
        var seen = []
        for (var r = 1; r <= 20; ++r) {
            timer.triggered()
            seen.push(page.values[0])
        }
        compare(seen.slice(0, 9), [62, 63, 64, 65, 66, 67, 68, 69, 71])
        compare(seen[13], 81)  // 14th repeat: still 2
        compare(seen[14], 86)  // 15th: 5
        compare(seen[19], 100)
        f_clearCalls()
        page.f_arrowRelease(true)
        compare(f_callsOf("uiprocSys.setDisplayBrightness"), ["uiprocSys.setDisplayBrightness(100)"])
        compare(window.screenBright, 100)
    }

    function test_zoom_keys_send_once_300_ms_after_release() {
        var page = f_open("qrc:/MenuForm_Setting_System.qml", {}, function (w) { w.keyBright = 50 })
        page.selRow = 1
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_ZOOM_IN, 1)
        compare(page.values[1], 49)
        f_key(UiprocEnum.E_KEY_ZOOM_IN, 2)
        compare(f_callsOf("uiprocDealKeyBoard.setButtonBrightness"), [])
        wait(450)
        compare(f_callsOf("uiprocDealKeyBoard.setButtonBrightness"), ["uiprocDealKeyBoard.setButtonBrightness(49)"])
        compare(f_callsOf("uiprocSys.setKeyBrightness"), ["uiprocSys.setKeyBrightness(49)"])
        compare(window.keyBright, 49)
    }

    // The joystick picks the row; an audio fader moving meanwhile does not.
    function test_joystick_picks_the_row_data() {
        return [
            {"tag": "down", "type": 0x00, "x": 0, "y": 1, "from": 0, "row": 1},
            {"tag": "right", "type": 0x01, "x": 1, "y": 0, "from": 0, "row": 1},
            {"tag": "up", "type": 0x10, "x": 0, "y": 1, "from": 1, "row": 0},
            {"tag": "left", "type": 0x00, "x": 1, "y": 0, "from": 1, "row": 0},
            {"tag": "diagonal", "type": 0x11, "x": 1, "y": 1, "from": 1, "row": 1}
        ]
    }

    function test_joystick_picks_the_row(data) {
        var page = f_open("qrc:/MenuForm_Setting_System.qml", {}, function (w) { w.gIsTisk = false })
        page.selRow = data.from
        window.windowKeys.f_routeBarXY(data.type, data.x, data.y)
        compare(page.selRow, data.row)
        page.selRow = 0
        window.windowKeys.f_routeBar(UiprocEnum.E_KEY_AUDIOBAR_1, 700)
        compare(page.selRow, 0, "an audio fader leaves the row")
    }

    // Tisk: the knob moves the selected row, ten times as far beyond 3
    // detents, and sends once 300 ms after the last step.
    function test_tisk_knob_moves_the_selected_row() {
        var page = f_open("qrc:/MenuForm_Setting_System.qml", {}, function (w) { w.keyBright = 50; w.gIsTisk = true })
        page.selRow = 1
        f_clearCalls()
        page.f_knobMenuRightClicked(2)
        compare(page.values[1], 52)
        page.f_knobMenuLeftClicked(4)
        compare(page.values[1], 12)
        page.f_knobMenuLeftClicked(5)
        compare(page.values[1], 0)
        compare(f_callsOf("uiprocSys.setKeyBrightness"), [])
        tryVerify(function () { return f_callsOf("uiprocSys.setKeyBrightness").length > 0 }, 2000)
        wait(400)
        compare(f_callsOf("uiprocSys.setKeyBrightness"), ["uiprocSys.setKeyBrightness(0)"])
    }

    // Tisk, date and time page: row 1 alone while the clock sets itself,
    // rows 1-4 otherwise; Enter acts on the row.
    function test_tisk_date_time_rows() {
        var page = f_open("qrc:/MenuForm_Setting_DateTime.qml",
                          {"CUiSystemSet_VESK_Desktop.getSystemTimeAutoSync": true,
                           "CUiSystemSet_VESK_Desktop.getSystemDateTime": "2025-03-07 10:11:12"},
                          function (w) { w.gIsTisk = true })
        for (var i = 0; i < 3; ++i)
            page.f_knobMenuRightClicked(1)
        compare(page.currentPageIndex, 0)
        f_clearCalls()
        page.f_btnEnter_Tisk_Clicked(2)
        compare(f_callsOf("uiprocSys.setSystemTimeAutoSync"), ["uiprocSys.setSystemTimeAutoSync(false)"])
        for (i = 0; i < 5; ++i)
            page.f_knobMenuRightClicked(1)
        compare(page.currentPageIndex, 3)
        page.f_btnEnter_Tisk_Clicked(2)
        verify(window.cmbListView.visible, "the zone list opens")
    }

    // The picker on the knob: Enter hands a wheel the knob, MENU takes it
    // back and then closes the picker (the page stays); YES sends the wheels.
    function test_tisk_date_picker() {
        var page = f_open("qrc:/MenuForm_Setting_DateTime.qml",
                          {"CUiSystemSet_VESK_Desktop.getSystemTimeAutoSync": false,
                           "CUiSystemSet_VESK_Desktop.getSystemDateTime": "2025-03-07 10:11:12"},
                          function (w) { w.gIsTisk = true })
        page.f_knobMenuRightClicked(1)
        page.f_btnEnter_Tisk_Clicked(2)
        var picker = f_item("dateTimePicker")
        verify(picker.visible)
        page.f_knobMenuRightClicked(1)   // the month wheel
        page.f_btnEnter_Tisk_Clicked(2)
        page.f_knobMenuRightClicked(1)
        page.f_knobMenuRightClicked(1)
        compare(picker.f_text(1), "05")
        f_press(UiprocEnum.E_KEY_MENU)   // leaves the wheel
        verify(picker.visible)
        page.f_knobMenuRightClicked(1)
        page.f_knobMenuRightClicked(1)
        compare(picker.knobAt, 3)
        f_press(UiprocEnum.E_KEY_MENU)   // closes the picker
        verify(!picker.visible)
        compare(window.currentMenuForm, page, "the page stays")
        page.f_btnEnter_Tisk_Clicked(2)
        verify(picker.visible)
        for (var i = 0; i < 6; ++i)
            page.f_knobMenuRightClicked(1)
        f_clearCalls()
        page.f_btnEnter_Tisk_Clicked(2)
        verify(!picker.visible)
        compare(f_callsOf("uiprocSys.setSystemDate"), ["uiprocSys.setSystemDate(\"2025\", \"03\", \"07\")"])
    }
}
