import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The PTZ page on the real window: the camera list it builds, the speed
// cycle with the zoom speeds it sends, the pad, the joystick's one site and
// stop pair, presets with their pictures, and camera state reports that
// cannot replace a working address with something that is none.
WindowTestCase {
    name: "Ptz"

    property var page: null

    function f_open(config, tisk, types) {
        f_window({"CUiSystemSet_VESK_Desktop.getPTZConfig": config || ["2", "10.0.0.1", "10.0.0.2"]})
        window.gIsTisk = tisk === true
        if (types)
            window.ptzTypeList = types
        for (var c = 1; c <= 5; ++c) {
            for (var i = 0; i < 5; ++i)
                window.kvuiproc.uiprocCommu.clearSceneImage(c, i)
        }
        window.f_loadMenu("qrc:/MenuForm.qml")
        window.f_loadMenu("qrc:/MenuForm_PTZ.qml")
        page = window.loaderBackground.item
        compare(page.objectName, "MenuForm_PTZ")
    }

    function f_item(name) {
        var item = findChild(page, name)
        verify(item, name)
        return item
    }

    function f_click(name) {
        var item = f_item(name)
        mouseClick(item, item.width / 2, item.height / 2)
    }

    function f_joystick(type, x, y) {
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonBarXY", [type, x, y]))
    }

    function f_sites() { return f_callsOf("uiprocCommu.setCameraSite") }

    function test_opening_reads_the_configuration_and_fills_missing_addresses() {
        f_open(["2", "10.0.0.1", "10.0.0.2"])
        compare(page.curCamera, 2)
        compare(page.ipList, ["10.0.0.1", "10.0.0.2", "192.168.0.3", "192.168.0.4"])
        compare(f_item("addressText").text, "10.0.0.2")
        compare(f_item("portField").text, "1259")
        compare(f_item("speedButton").butText, "17")
        var calls = f_calls()
        verify(calls.indexOf("uiprocCommu.setCameraIndex(1)") >= 0, calls)
        verify(calls.indexOf("uiprocCommu.getWBType(1, \"10.0.0.2\")") >= 0, calls)
        // No address at all: the built-in list, the selected camera kept.
        f_open(["3"])
        compare(page.curCamera, 3)
        compare(page.ipList[2], "192.168.5.165")
    }

    function test_choosing_a_camera_without_address_changes_only_the_number() {
        f_open(["1", "10.0.0.1", "10.0.0.2", ""])
        f_clearCalls()
        f_click("cameraSelector3")
        compare(page.curCamera, 3)
        compare(f_calls(), [])
        f_click("cameraSelector2")
        var calls = f_calls()
        verify(calls.indexOf("uiprocSys.setPTZConfig(2, [\"10.0.0.1\", \"10.0.0.2\", \"\", \"192.168.0.4\"])") >= 0, calls)
        verify(calls.indexOf("uiprocCommu.getCameraState(1, \"10.0.0.2\")") >= 0, calls)
        verify(calls.indexOf("uiprocCommu.setCameraIndex(1)") >= 0, calls)
        compare(window.ptzIpList, ["10.0.0.1", "10.0.0.2", "", "192.168.0.4"])
    }

    // Each touch moves the speed on; zoom and focus run at speed x 7 / 17.
    function test_speed_cycle_and_zoom_speeds() {
        f_open()
        var speeds = [14, 11, 8, 5, 2, 1, 17]
        var zooms = [5, 4, 3, 2, 0, 0, 7]
        for (var i = 0; i < speeds.length; ++i) {
            f_clearCalls()
            f_click("speedButton")
            compare(f_item("speedButton").butText, String(speeds[i]))
            compare(f_callsOf("uiprocSys.setPTZSpeedByIndex"), ["uiprocSys.setPTZSpeedByIndex(1, " + speeds[i] + ")"])
            f_click("zoomUp")
            f_click("focusDown")
            compare(f_callsOf("uiprocCommu.setCameraZoom"), ["uiprocCommu.setCameraZoom(1, 2, " + zooms[i] + ", \"10.0.0.2\")",
                                                             "uiprocCommu.setCameraZoom(1, 0, " + zooms[i] + ", \"10.0.0.2\")"])
            compare(f_callsOf("uiprocCommu.setCameraFocus")[0], "uiprocCommu.setCameraFocus(1, 3, " + zooms[i] + ", \"10.0.0.2\")")
        }
    }

    function test_manual_focus_switches_auto_focus_off() {
        f_open()
        verify(page.autoFocus)
        f_clearCalls()
        f_click("focusUp")
        verify(!page.autoFocus)
        compare(f_calls().filter(function (c) { return c.indexOf("Focus") >= 0 }),
                ["uiprocCommu.setCameraFocus(1, 2, 7, \"10.0.0.2\")", "uiprocSys.setPTZFocusByIndex(1, 0)",
                 "uiprocCommu.setCameraFocus(1, 3, 0, \"10.0.0.2\")", "uiprocCommu.setCameraFocus(1, 0, 7, \"10.0.0.2\")"])
        compare(window.ptzFocusList[1], 0)
    }

    function test_pad_press_moves_and_release_stops_twice() {
        f_open()
        var up = f_item("pad1")
        f_clearCalls()
        mousePress(up, 10, 10)
        compare(f_sites(), ["uiprocCommu.setCameraSite(1, 1, 17, \"10.0.0.2\")"])
        compare(page.pressedSite, 1)
        compare(String(findChild(up, "icon").source), "qrc:/pic/pic/ptz_t_blue.png")
        mouseRelease(up, 10, 10)
        compare(f_sites(), ["uiprocCommu.setCameraSite(1, 1, 17, \"10.0.0.2\")",
                            "uiprocCommu.setCameraSite(1, 10, 17, \"10.0.0.2\")",
                            "uiprocCommu.setCameraSite(1, 10, 17, \"10.0.0.2\")"])
        compare(page.pressedSite, -1)
        compare(String(findChild(up, "icon").source), "qrc:/pic/pic/ptz_t.png")
        // The centre sends home only when held.
        f_clearCalls()
        f_click("pad4")
        compare(f_sites(), [])
        var home = f_item("pad4")
        mousePress(home, 10, 10)
        tryCompare(page, "pressedSite", -1)
        tryVerify(function () { return f_sites().length === 1 }, 3000)
        mouseRelease(home, 10, 10)
        compare(f_sites(), ["uiprocCommu.setCameraSite(1, 4, 17, \"10.0.0.2\")"])
    }

    // The joystick's sign combinations (type bit 0x01: x negative, 0x10: y
    // negative) and the pad position each moves to.
    function test_joystick_directions_data() {
        return [
            {"tag": "x<0", "type": 0x01, "x": 50, "y": 0, "site": 5},
            {"tag": "y<0", "type": 0x10, "x": 0, "y": 50, "site": 1},
            {"tag": "x>0", "type": 0x00, "x": 50, "y": 0, "site": 3},
            {"tag": "y>0", "type": 0x00, "x": 0, "y": 50, "site": 7},
            {"tag": "x>0 y<0", "type": 0x10, "x": 50, "y": 50, "site": 0},
            {"tag": "x<0 y<0", "type": 0x11, "x": 50, "y": 50, "site": 2},
            {"tag": "x<0 y>0", "type": 0x01, "x": 50, "y": 50, "site": 8},
            {"tag": "x>0 y>0", "type": 0x00, "x": 50, "y": 50, "site": 6}
        ]
    }

    function test_joystick_directions(data) {
        f_open()
        f_clearCalls()
        f_joystick(data.type, data.x, data.y)
        compare(f_sites(), ["uiprocCommu.setCameraSite(1, " + data.site + ", 17, \"10.0.0.2\")"])
        compare(page.pressedSite, data.site)
        tryCompare(page, "pressedSite", -1, 2000)
        compare(f_sites().length, 3)
        compare(f_sites()[2], "uiprocCommu.setCameraSite(1, 10, 17, \"10.0.0.2\")")
    }

    // Held left: one site command, then only the stop timer moves on; the
    // stop pair comes 200 ms after the last report.
    function test_joystick_held_sends_one_site_and_a_stop_pair_after() {
        f_open()
        f_clearCalls()
        for (var i = 0; i < 8; ++i) {
            f_joystick(0x01, 40 + i, 0)
            wait(60)
        }
        compare(f_sites(), ["uiprocCommu.setCameraSite(1, 5, 17, \"10.0.0.2\")"])
        var last = Date.now()
        tryVerify(function () { return f_sites().length === 3 }, 2000)
        verify(Date.now() - last >= 150, "the stop pair waits for the stop time")
        compare(f_sites().slice(1), ["uiprocCommu.setCameraSite(1, 10, 17, \"10.0.0.2\")",
                                     "uiprocCommu.setCameraSite(1, 10, 17, \"10.0.0.2\")"])
        // A new direction while held moves at once.
        f_clearCalls()
        f_joystick(0x01, 40, 0)
        f_joystick(0x10, 0, 40)
        compare(f_sites(), ["uiprocCommu.setCameraSite(1, 5, 17, \"10.0.0.2\")",
                            "uiprocCommu.setCameraSite(1, 1, 17, \"10.0.0.2\")"])
        tryVerify(function () { return f_sites().length === 4 }, 2000)
    }

    function test_panel_keys_zoom_home_and_focus() {
        f_open()
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_ZOOM_OUT, 1)
        f_key(UiprocEnum.E_KEY_ZOOM_OUT, 2)
        f_key(UiprocEnum.E_KEY_ENTER, 1)
        compare(f_calls().filter(function (c) { return c.indexOf("uiprocCommu.setCamera") === 0 }),
                ["uiprocCommu.setCameraZoom(1, 2, 7, \"10.0.0.2\")", "uiprocCommu.setCameraFocus(1, 2, 0, \"10.0.0.2\")",
                 "uiprocCommu.setCameraZoom(1, 0, 7, \"10.0.0.2\")", "uiprocCommu.setCameraFocus(1, 2, 0, \"10.0.0.2\")",
                 "uiprocCommu.setCameraSite(1, 4, 17, \"10.0.0.2\")"])
    }

    // Focus knob: one command when a run starts or turns, the end 250 ms
    // after the last step; its push switches auto focus on.
    function test_focus_knob_runs() {
        f_open()
        f_clearCalls()
        var focus = function () { return f_callsOf("uiprocCommu.setCameraFocus") }
        for (var i = 0; i < 3; ++i)
            verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonKnobFocus", [0, 1]))
        compare(focus(), ["uiprocCommu.setCameraFocus(1, 2, 7, \"10.0.0.2\")",
                          "uiprocCommu.setCameraFocus(1, 3, 0, \"10.0.0.2\")"])  // the run, then auto focus off
        verify(!page.autoFocus)
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonKnobFocus", [1, 1]))
        compare(focus()[2], "uiprocCommu.setCameraFocus(1, 3, 7, \"10.0.0.2\")")
        compare(focus().length, 3)
        tryVerify(function () { return focus().length === 4 }, 2000)
        compare(focus()[3], "uiprocCommu.setCameraFocus(1, 0, 7, \"10.0.0.2\")")
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_ENTER_FOCUS, 2)
        verify(page.autoFocus)
        compare(f_callsOf("uiprocSys.setPTZFocusByIndex"), ["uiprocSys.setPTZFocusByIndex(1, 1)"])
    }

    function test_presets_add_take_replace_delete() {
        f_open()
        f_click("preset2")
        compare(window.messageBox.messageId, window.messageBox.no_ptz_add_view)
        compare(window.messageBox.text, "Add the preset 2")
        f_clearCalls()
        window.messageBox.messageYes(window.messageBox.no_ptz_add_view)
        compare(f_calls().filter(function (c) { return c.indexOf("uiprocCommu.setCameraView") === 0
                                                       || c.indexOf("uiprocCommu.setSceneImage") === 0 }),
                ["uiprocCommu.setCameraView(1, \"10.0.0.2\")",
                 "uiprocCommu.setSceneImage(\"10.0.0.2\", 2, 1, \"recPTZView\")"])
        var picture = findChild(f_item("preset2"), "picture")
        verify(String(picture.source).indexOf("image://diskpicture/") === 0, picture.source)
        window.messageBox.f_hide()
        // A stored tile opens the action box; Take recalls it.
        f_click("preset2")
        verify(f_item("presetBox").visible)
        f_clearCalls()
        f_item("presetBox").f_click(1)
        compare(f_callsOf("uiprocCommu.takeCameraView"), ["uiprocCommu.takeCameraView(1, \"10.0.0.2\")"])
        // Replace asks, then stores again and reloads the picture later.
        f_click("preset2")
        f_item("presetBox").f_click(2)
        compare(window.messageBox.messageId, window.messageBox.no_ptz_save_view)
        compare(window.messageBox.text, "Replace the preset 2")
        var before = picture.source
        window.messageBox.messageYes(window.messageBox.no_ptz_save_view)
        window.messageBox.f_hide()
        tryVerify(function () { return String(picture.source) !== String(before) }, 2000)
        // Delete: store, clear, picture removal, in this order.
        f_click("preset2")
        f_item("presetBox").f_click(3)
        compare(window.messageBox.text, "Delete the preset 2")
        f_clearCalls()
        window.messageBox.messageYes(window.messageBox.no_ptz_del_view)
        window.messageBox.f_hide()
        compare(f_calls().filter(function (c) { return c.indexOf("View") >= 0 || c.indexOf("clearSceneImage(") >= 0 }),
                ["uiprocCommu.setCameraView(1, \"10.0.0.2\")", "uiprocCommu.clearCameraView(1, \"10.0.0.2\")",
                 "uiprocCommu.clearSceneImage(2, 1)"])
        compare(String(picture.source), "qrc:/pic/pic/ptz_add_black.png")
    }

    // Only a dotted IPv4 address replaces the camera's; the focus field still counts.
    function test_camera_state_takes_only_an_address_data() {
        return [
            {"tag": "address", "args": "1-0-10.0.0.9-1259-0", "address": "10.0.0.9", "focus": false},
            {"tag": "empty", "args": "1-0--1259-0", "address": "10.0.0.2", "focus": false},
            {"tag": "part over 255", "args": "1-0-10.0.0.256-1259-1", "address": "10.0.0.2", "focus": true},
            {"tag": "three parts", "args": "1-0-10.0.2-1259-0", "address": "10.0.0.2", "focus": false},
            {"tag": "a name", "args": "1-0-camera-1259-0", "address": "10.0.0.2", "focus": false},
            {"tag": "short", "args": "1-0", "address": "10.0.0.2", "focus": true}
        ]
    }

    function test_camera_state_takes_only_an_address(data) {
        f_open()
        verify(panelcoreProbe.emitSignal("CUiprocCommunication", "updateCameraState", [data.args]))
        compare(page.ipList[1], data.address)
        compare(f_item("addressText").text, data.address)
        compare(page.autoFocus, data.focus)
    }

    function test_address_entry_takes_a_dotted_address() {
        f_open()
        f_click("addressField")
        var keyboard = f_item("addressKeyboard")
        verify(keyboard.visible)
        keyboard.ipText = "10.1.2.3"
        f_clearCalls()
        keyboard.clickSaved()
        verify(!keyboard.visible)
        compare(page.ipList[1], "10.1.2.3")
        var calls = f_calls()
        verify(calls.indexOf("uiprocCommu.setConnectType(0)") >= 0, calls)
        verify(calls.indexOf("uiprocCommu.initCameraTimes(\"10.1.2.3\", 2)") >= 0, calls)
        verify(calls.indexOf("uiprocSys.setPTZConfig(2, [\"10.0.0.1\", \"10.1.2.3\", \"192.168.0.3\", \"192.168.0.4\"])") >= 0,
               calls)
        compare(window.ptzTypeList[1], 0)
        // A touch outside the pad closes it and changes nothing: the field
        // leaves the focus and the unchanged configuration is saved once more.
        f_click("addressField")
        verify(keyboard.visible)
        keyboard.ipText = "10.9.9.9"
        f_clearCalls()
        mouseClick(page, 300, 500)
        verify(!keyboard.visible)
        compare(page.ipList[1], "10.1.2.3")
        compare(f_item("addressText").text, "10.1.2.3")
        compare(f_callsOf("uiprocSys.setPTZConfig"),
                ["uiprocSys.setPTZConfig(2, [\"10.0.0.1\", \"10.1.2.3\", \"192.168.0.3\", \"192.168.0.4\"])"])
        compare(f_callsOf("uiprocCommu.initCameraTimes"), [])
    }

    // The field taking the focus (the pad opening) and leaving it (saved)
    // each save the configuration, the last time with the new address.
    function test_address_field_focus_saves_the_configuration() {
        f_open()
        var before = "uiprocSys.setPTZConfig(2, [\"10.0.0.1\", \"10.0.0.2\", \"192.168.0.3\", \"192.168.0.4\"])"
        var after = "uiprocSys.setPTZConfig(2, [\"10.0.0.1\", \"10.4.4.4\", \"192.168.0.3\", \"192.168.0.4\"])"
        f_clearCalls()
        f_click("addressField")
        compare(f_callsOf("uiprocSys.setPTZConfig"), [before])
        var keyboard = f_item("addressKeyboard")
        keyboard.ipText = "10.4.4.4"
        keyboard.clickSaved()
        compare(f_callsOf("uiprocSys.setPTZConfig"), [before, after, after])
        compare(f_item("addressText").text, "10.4.4.4")
        compare(f_item("addressCombo").cusmodel[f_item("addressCombo").currentIndex], "10.4.4.4")
    }

    // Tisk: the knob edits the address: its push opens the parts, moves on
    // and on the last part confirms; its turns step the part within 0-255.
    // Camera 2's address is 10.0.0.2.
    function test_tisk_address_by_knob_data() {
        return [{"tag": "first part up", "steps": ["push", 5, "push", "push", "push", "push"], "address": "15.0.0.2"},
                {"tag": "clamped at 0 and 255", "steps": ["push", -20, "push", 300, "push", "push", -1, "push"],
                 "address": "0.255.0.1"},
                {"tag": "turns add up", "steps": ["push", "push", "push", 3, 4, -2, "push", 254, "push"],
                 "address": "10.0.5.255"},
                {"tag": "unchanged", "steps": ["push", "push", "push", "push", "push"], "address": "10.0.0.2"}]
    }

    function test_tisk_address_by_knob(data) {
        f_open(null, true)
        var field = f_item("addressIpField")
        verify(field.visible)
        verify(!f_item("addressField").visible)
        page.keyItemIndex = page.keyItemArray.indexOf(field)
        window.gIsFormChanging = false
        f_clearCalls()
        for (var i = 0; i < data.steps.length; ++i) {
            var step = data.steps[i]
            if (step === "push")
                f_key(UiprocEnum.E_KEY_ENTER_TISK, 2)
            else if (step > 0)
                page.f_knobMenuRightClicked(step)
            else
                page.f_knobMenuLeftClicked(-step)
            if (i === 0)
                verify(field.isEditing)
        }
        verify(!field.isEditing)
        compare(page.keyItemObj, field, "the turns moved the part, not the knob focus")
        compare(field.strIP, data.address)
        compare(page.ipList[1], data.address)
        var list = "[\"10.0.0.1\", \"" + data.address + "\", \"192.168.0.3\", \"192.168.0.4\"]"
        compare(f_calls().filter(function (c) {
            return /^uiprocCommu\.(setConnectType|initCameraTimes|getWBType)\(|^uiprocSys\.setPTZConfig\(/.test(c)
        }), ["uiprocSys.setPTZConfig(2, [\"10.0.0.1\", \"10.0.0.2\", \"192.168.0.3\", \"192.168.0.4\"])",
             "uiprocCommu.setConnectType(0)", "uiprocCommu.initCameraTimes(\"" + data.address + "\", 2)",
             "uiprocSys.setPTZConfig(2, " + list + ")", "uiprocCommu.getWBType(1, \"" + data.address + "\")",
             "uiprocSys.setPTZConfig(2, " + list + ")"])
        compare(window.ptzTypeList[1], 0)
        // The field follows the drop-down again: another camera shows its own.
        f_click("cameraSelector1")
        compare(field.strIP, "10.0.0.1")
    }

    // The CUSTOM keys' lamps as the panel is sent them: [key, red, green, blue].
    function f_customLamps() {
        return f_keyLamps().filter(function (l) {
            return l[0] >= UiprocEnum.E_KEY_CUSTOM_1 && l[0] <= UiprocEnum.E_KEY_CUSTOM_10
        }).map(function (l) { return [l[0]].concat(l.slice(2)) })
    }

    function f_allCustomKeys(rgb) {
        var want = []
        for (var key = UiprocEnum.E_KEY_CUSTOM_1; key <= UiprocEnum.E_KEY_CUSTOM_10; ++key)
            want.push([key].concat(rgb))
        return want
    }

    // Tisk: while the address parts have the focus the CUSTOM keys are digit
    // keys (lit white, the group mode E_KEY_SC_NUMBER) and type into the
    // part; moving on to the next part sends nothing; the joined address
    // gives them back to their shortcut functions (dark again).
    function test_tisk_custom_keys_type_into_the_address() {
        f_open(null, true)
        var field = f_item("addressIpField")
        var keyboard = window.kvuiproc.uiprocDealKeyBoard
        page.keyItemIndex = page.keyItemArray.indexOf(field)
        window.gIsFormChanging = false
        compare(keyboard.getShortCutGroupMode(), 0)
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 2)
        verify(field.partFields[0].activeFocus)
        compare(keyboard.getShortCutGroupMode(), UiprocEnum.E_KEY_SC_NUMBER)
        tryVerify(function () { return f_customLamps().length === 10 }, 1000)
        compare(f_customLamps(), f_allCustomKeys([255, 255, 255]))
        f_press(UiprocEnum.E_KEY_CUSTOM_3)
        f_press(UiprocEnum.E_KEY_CUSTOM_10)
        compare(field.partFields[0].text, "30")
        compare(f_callsOf("uiprocDealKeyBoard.getShortCutKeyFunction"), [], "no shortcut function ran")
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 2)
        verify(field.partFields[1].activeFocus)
        wait(50)
        compare(f_customLamps(), [], "the focus moved within the digit mode")
        for (var part = 1; part < 4; ++part)
            f_key(UiprocEnum.E_KEY_ENTER_TISK, 2)
        compare(field.strIP, "30.0.0.2")
        compare(keyboard.getShortCutGroupMode(), 0)
        tryVerify(function () { return f_customLamps().length === 10 }, 1000)
        compare(f_customLamps(), f_allCustomKeys([0, 0, 0]))
        f_clearCalls()
        f_press(UiprocEnum.E_KEY_CUSTOM_3)
        compare(f_callsOf("uiprocDealKeyBoard.getShortCutKeyFunction").length, 1, "the shortcut function runs again")
    }

    function test_port_is_sent_when_the_field_is_left_after_editing() {
        f_open()
        var field = f_item("portField")
        field.forceActiveFocus()
        field.text = "5000"
        f_clearCalls()
        f_item("speedButton").forceActiveFocus()
        var calls = f_calls()
        verify(calls.indexOf("uiprocCommu.setPtzPort(5000)") >= 0, calls)
        verify(calls.indexOf("uiprocSys.setPTZPortByIndex(1, 5000)") >= 0, calls)
        verify(calls.indexOf("uiprocCommu.initCameraTimes(\"10.0.0.2\", 2)") >= 0, calls)
        // Left again unchanged: nothing more.
        field.forceActiveFocus()
        f_clearCalls()
        f_item("speedButton").forceActiveFocus()
        compare(f_callsOf("uiprocCommu.setPtzPort"), [])
    }

    // Tisk: the knob walks the page's items; an HTTP camera's port is skipped.
    function test_tisk_knob_order_data() {
        return [{"tag": "VISCA", "types": [0, 0, 0, 0], "port": true},
                {"tag": "HTTP", "types": [0, 3, 0, 0], "port": false}]
    }

    function test_tisk_knob_order(data) {
        f_open(null, true, data.types)
        var names = page.keyItemArray.map(function (item) { return item.objectName })
        var expected = ["cameraSelector1", "cameraSelector2", "cameraSelector3", "cameraSelector4", "addressIpField",
                        "searchButton"].concat(data.port ? ["portField"] : [],
                        ["speedButton", "autoButton", "preset1", "preset2", "preset3", "preset4", "btnSubHome",
                         "btnSubSysSet"])
        compare(names, expected)
        // The knob push on the speed button touches it.
        page.keyItemIndex = expected.indexOf("speedButton")
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 2)
        compare(page.speed, 14)
    }

    function test_live_picture_follows_the_selected_camera() {
        f_open()
        var live = f_item("recPTZView")
        CodeImage.callRefreshSub1Img()
        compare(String(live.source), "")
        CodeImage.callRefreshSub2Img()
        verify(String(live.source).toLowerCase().indexOf("image://mysub2codeimg/") === 0, live.source)
    }
}
