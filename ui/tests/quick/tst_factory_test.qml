import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0
import "qrc:/Public/FactoryTestLib.js" as TestLib

// The factory test window on the real window: its pages in order, the
// warning of an early "Next", the keypad page's event names, the audio
// page's held steps, and closing, which writes back what opening saved.
WindowTestCase {
    name: "FactoryTest"

    function f_openTest() {
        f_window()
        window.gIsTisk = false
        window.gIsFactoryTest = false
        window.gFanIndex = 2
        window.volumeNumArr = [10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20]
        window.valuesCheck0 = [false, false, false, false, false, false, false, false, false, true, false]
        window.valuesCheck1 = [true, false, true, false, false, false, false, false, true, false, false]
        var test = f_item("testForm")
        test.visible = true
        verify(window.gIsFactoryTest)
        return test
    }

    function f_page(test) {
        return test.pageLoader.item
    }

    function test_key_names_data() {
        return [
            {tag: "PGM 3 pressed", key: UiprocEnum.E_KEY_PGM_3, type: 1, name: "Key_PGM", number: 3, state: "pressed"},
            {tag: "layer 6 released", key: UiprocEnum.E_KEY_LAYER_6, type: 2, name: "Key_Layer", number: 6, state: "released"},
            {tag: "F8 long", key: UiprocEnum.E_KEY_F8, type: 8, name: "E_KEY_F", number: 8, state: "Long Press"},
            {tag: "view set", key: UiprocEnum.E_KEY_VIEW_SET, type: 1, name: "Key_View", number: 10, state: "pressed"},
            {tag: "zoom out", key: UiprocEnum.E_KEY_ZOOM_OUT, type: 1, name: "Key_Zoom +", number: 0, state: "pressed"},
            {tag: "zoom in", key: UiprocEnum.E_KEY_ZOOM_IN, type: 1, name: "Key_Zoom -", number: 0, state: "pressed"},
            {tag: "take", key: UiprocEnum.E_KEY_TAKE, type: 1, name: "Key_PST_Take", number: 0, state: "pressed"},
            {tag: "custom 10", key: UiprocEnum.E_KEY_CUSTOM_10, type: 1, name: "Key_Num", number: 10, state: "pressed"},
            {tag: "Tisk enter", key: UiprocEnum.E_KEY_ENTER_TISK, type: 1, name: "Key_Enter", number: 0, state: "pressed"},
            {tag: "focus", key: UiprocEnum.E_KEY_ENTER_FOCUS, type: 2, name: "Key_Focus", number: 0, state: "released"},
            {tag: "B", key: UiprocEnum.E_KEY_B, type: 1, name: "Key_Layer_B", number: 0, state: "pressed"},
            {tag: "PST FTB", key: UiprocEnum.E_KEY_PST_FTB, type: 1, name: "Key_PST_Ftb", number: 0, state: "pressed"},
            {tag: "audio bar 6", key: UiprocEnum.E_KEY_AUDIOBAR_6, type: 0, name: "Key_Audio_Bar", number: 6, state: ""}
        ]
    }

    function test_key_names(data) {
        compare(TestLib.keyEvent(data.key, data.type), {"name": data.name, "number": data.number, "state": data.state})
    }

    function test_other_event_texts() {
        compare(TestLib.knobText(1, 3), "Left  3")
        compare(TestLib.knobText(0, 1), "Right  1")
        compare(TestLib.barPercent(512), "50%")
        compare(TestLib.barPercent(1024), "100%")
        compare(TestLib.keyEvent(UiprocEnum.E_KEY_HDMI_1, 1), null)
    }

    // Panel events reach the keypad page, not the main window, and clear 2 s
    // after the last one.
    function test_keypad_shows_events() {
        var test = f_openTest()
        var page = f_page(test)
        compare(page.objectName, "TestForm_Key")
        f_key(UiprocEnum.E_KEY_PGM_3, 1)
        compare(findChild(page, "eventName").text, "Key_PGM3")
        compare(findChild(page, "eventState").text, "pressed")
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonBarXY", [0, 1, 0]))
        compare(findChild(page, "eventName").text, "Remote")
        compare(findChild(page, "eventState").text, "x: 1  y: 0")
        verify(!page.eventDone)
        tryCompare(findChild(page, "eventName"), "text", "——————", 2500)
        verify(page.eventDone)
    }

    // The "Remote" row shows the page's own texts for the eight directions
    // of the joystick's report, read as every page reads it (x-negative bit
    // right, y-negative bit up): x 1 left, y 1 up.
    function test_keypad_remote_row_data() {
        return [
            {"tag": "left", "report": [0x00, 40, 0], "text": "x: 1  y: 0"},
            {"tag": "right", "report": [0x01, 40, 0], "text": "x: -1  y: 0"},
            {"tag": "up", "report": [0x10, 0, 40], "text": "x: 0  y: 1"},
            {"tag": "down", "report": [0x00, 0, 40], "text": "x: 0  y: -1"},
            {"tag": "left-up", "report": [0x10, 40, 40], "text": "x: 1  y: 1"},
            {"tag": "left-down", "report": [0x00, 3, 12], "text": "x: 1  y: -1"},
            {"tag": "right-down", "report": [0x01, 40, 40], "text": "x: -1  y: -1"},
            {"tag": "right-up", "report": [0x11, 1, 1], "text": "x: -1  y: 1"}
        ]
    }

    function test_keypad_remote_row(d) {
        var page = f_page(f_openTest())
        compare(page.objectName, "TestForm_Key")
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonBarXY", d.report))
        compare(findChild(page, "eventName").text, "Remote")
        compare(findChild(page, "eventState").text, d.text)
    }

    function test_early_next_warns_1800_ms() {
        var test = f_openTest()
        var page = f_page(test)
        var warning = findChild(page, "testWarning")
        // Timed from before the touch, so a slow machine can only make the
        // warning look longer, never shorter than it is.
        var touched = Date.now()
        mouseClick(findChild(page, "testNextButton"))
        verify(warning.visible)
        compare(findChild(page, "testWarningText").text, "Attention! There are keys not completed the test!")
        tryVerify(function () { return !warning.visible }, 4000)
        var shown = Date.now() - touched
        verify(shown >= 1800, "shown for " + shown + " ms")
        compare(f_page(test).objectName, "TestForm_Key", "the page stays")
    }

    function test_complete_keypad_leads_to_audio() {
        var test = f_openTest()
        var page = f_page(test)
        var plus = findChild(page, "fanPlus")
        mousePress(plus)
        mouseRelease(plus)
        compare(window.gFanIndex, 3)
        compare(f_callsOf("uiprocSys.setFan"), ["uiprocSys.setFan(3)"])
        mouseClick(findChild(page, "colourTestButton"))
        compare(f_callsOf("uiprocDealKeyBoard.testButtonOnOff"), ["uiprocDealKeyBoard.testButtonOnOff()"])
        // Events are not shown while the colour test runs; it ends by itself.
        f_key(UiprocEnum.E_KEY_CUT, 1)
        compare(findChild(page, "eventName").text, "——————")
        tryVerify(function () { return !page.colourTesting }, 6000)
        f_key(UiprocEnum.E_KEY_CUT, 1)
        compare(findChild(page, "eventName").text, "Key_PGM_Cut")
        tryVerify(function () { return page.complete }, 2500)
        mouseClick(findChild(page, "testNextButton"))
        compare(f_page(test).objectName, "TestForm_Audio")
    }

    // Ten steps of a held "+": 6 x 1 + 4 x 5; the release sends the volume.
    function test_plus_held_ten_steps_gives_26() {
        var test = f_openTest()
        test.f_showPage(1)
        var page = f_page(test)
        var plus = findChild(page, "volumePlus6")
        f_clearCalls()
        mousePress(plus)
        tryVerify(function () { return page.heldSteps >= 10 }, 3000)
        mouseRelease(plus)
        compare(page.heldSteps, 10, "released right after the tenth step")
        compare(findChild(page, "volume6").text, "42")
        compare(f_callsOf("uiprocAudio.setAudioVolumn"), ["uiprocAudio.setAudioVolumn(6, 42)"])
    }

    // Closing writes back the volumes, mixes, outputs, fan and colours saved
    // at opening, whatever the pages changed.
    function test_closing_restores() {
        var test = f_openTest()
        var colours = window.kvuiproc.uiprocDealKeyBoard.getButtonColorByStringList()
        test.f_showPage(1)
        var page = f_page(test)
        mouseClick(findChild(page, "switch0"))   // HDMI1 out of the programme mix
        mouseClick(findChild(page, "switch10"))  // OUTPUT on
        page.f_press(7, true)
        page.f_release()
        compare(window.valuesCheck1[0], false)
        compare(window.valuesCheck0[10], true)
        window.gFanIndex = 0
        window.kvuiproc.uiprocDealKeyBoard.testButtonOnOff()
        f_clearCalls()
        mouseClick(findChild(page, "testBackButton"))
        compare(f_page(test).objectName, "TestForm_Key")
        mouseClick(findChild(f_page(test), "testBackButton"))
        verify(!test.visible)
        verify(!window.gIsFactoryTest)
        compare(window.gFanIndex, 2)
        compare(window.volumeNumArr, [10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20])
        compare(window.valuesCheck1, [true, false, true, false, false, false, false, false, true, false, false])
        compare(window.valuesCheck0, [false, false, false, false, false, false, false, false, false, true, false])
        var calls = f_calls()
        compare(calls.filter(function (c) { return c.indexOf("uiprocAudio.setAudioVolumn(") === 0 }),
                [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10].map(function (c) {
                    return "uiprocAudio.setAudioVolumn(" + c + ", " + (10 + c) + ")" }))
        compare(f_callsOf("uiprocAudio.setAudioMixChannel"),
                ["uiprocAudio.setAudioMixChannel(1, 5, 1)", "uiprocAudio.setAudioMixChannel(0, 0, 0)"])
        compare(f_callsOf("uiprocAudio.setAudioOnOff"),
                ["uiprocAudio.setAudioOnOff(9, 1)", "uiprocAudio.setAudioOnOff(10, 0)"])
        compare(f_callsOf("uiprocSys.setFan"), ["uiprocSys.setFan(2)"])
        compare(f_callsOf("uiprocDealKeyBoard.stopTestButtonOnOff").length, 1)
        compare(window.kvuiproc.uiprocDealKeyBoard.getButtonColorByStringList(), colours, "the colours as before the test")
    }

    function test_pages_in_order_and_the_touch_targets() {
        var test = f_openTest()
        test.f_showPage(2)
        var page = f_page(test)
        compare(page.objectName, "TestForm_Interface")
        compare(findChild(page, "deviceInfo").text, window.serialNumber + " / " + window.devMac + " / " + window.veskVersion)
        mouseClick(findChild(page, "usbTestButton"))
        mouseClick(findChild(page, "netTestButton"))
        verify(page.complete)
        mouseClick(findChild(page, "testNextButton"))
        page = f_page(test)
        compare(page.objectName, "TestForm_TouchTest")
        var target = findChild(page, "touchTarget")
        var centres = [[0, 0], [1920, 0], [0, 1080], [1920, 1080], [960, 540]]
        for (var i = 0; i < 5; ++i) {
            var c = target.mapToItem(window.contentItem, target.width / 2, target.height / 2)
            compare([Math.round(c.x), Math.round(c.y)], centres[i], "target " + (i + 1))
            compare(target.width, i < 4 ? 460 : 300)
            // The corners of the square around the circle are not the target.
            var r = target.width / 2
            var corner = r - r / Math.SQRT2 - 8
            for (var k = 0; k < 4; ++k)
                mouseClick(target, k % 2 === 0 ? corner : 2 * r - corner, k < 2 ? corner : 2 * r - corner)
            compare(page.step, i, "a touch outside circle " + (i + 1) + " does not count")
            // Just inside its edge does.
            mouseClick(target, r + r * 0.7, r + r * 0.7)
            compare(page.step, i + 1)
        }
        compare(findChild(page, "touchStep").text, "Success")
        mouseClick(findChild(page, "testNextButton"))
        verify(!test.visible)
    }
    readonly property var colourBlocks: ["uiprocDealKeyBoard.setButtonColorByList(1, 20, true)",
                                         "uiprocDealKeyBoard.setButtonColorByList(21, 36, true)"]

    // The colour test's end gives the panel the saved colours back 1800 ms
    // later; the Tisk panel takes the table again in blocks of 20 keys.
    // The end awaited is the test's own, after its last colour: one told
    // early would race that colour's step against the restore.
    SignalSpy {
        id: colourTestEnd
        signalName: "updateTestButtonFinish"
    }
    function test_colour_test_end_restores_the_colours_data() {
        return [{"tag": "Tisk", "tisk": true, "blocks": colourBlocks}, {"tag": "other", "tisk": false, "blocks": []}]
    }

    function test_colour_test_end_restores_the_colours(data) {
        f_window()
        colourTestEnd.clear()
        colourTestEnd.target = window.kvuiproc.uiprocDealKeyBoard
        window.gIsTisk = data.tisk
        var test = f_item("testForm")
        test.visible = true
        var page = f_page(test)
        var saved = test.savedColours
        verify(saved.length > 5)
        if (data.tisk) {
            page.tiskFocus = 2
            f_key(UiprocEnum.E_KEY_ENTER_TISK, 2)
        } else {
            mouseClick(findChild(page, "colourTestButton"))
        }
        compare(f_callsOf("uiprocDealKeyBoard.testButtonOnOff"), ["uiprocDealKeyBoard.testButtonOnOff()"])
        verify(page.colourTesting)
        f_clearCalls()
        colourTestEnd.wait(10000)  // four colours 600 ms apart, on a busy machine later
        compare(colourTestEnd.count, 1)
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorByStringList"), [], "not before 1800 ms")
        tryVerify(function () { return !page.colourTesting }, 10000)  // 1800 ms, on a busy machine later
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorByStringList").length, 1)
        verify(f_callsOf("uiprocDealKeyBoard.setButtonColorByStringList")[0].indexOf(", true)") > 0)
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorByList"), data.blocks)
        compare(window.kvuiproc.uiprocDealKeyBoard.getButtonColorByStringList(), saved)
        verify(test.visible, "the window stays open")
    }

    // The Tisk panel: keys start lit and their own events put them out; the
    // knob walks "-", "+", "Test", "Next" and Enter presses; the page is
    // complete at once and its "Complete" closes the window, which sends
    // the restored colours again in blocks of 20 keys.
    function test_tisk_keypad() {
        f_window()
        window.gIsTisk = true
        window.gFanIndex = 1
        var test = f_item("testForm")
        test.visible = true
        var page = f_page(test)
        compare(f_callsOf("uiprocDealKeyBoard.testKeyBoardForTisk"), ["uiprocDealKeyBoard.testKeyBoardForTisk(true)"])
        compare(findChild(page, "testNextButton").butText, "Complete")
        verify(page.complete)
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_PGM_2, 1)
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndexForTest"),
                ["uiprocDealKeyBoard.setButtonColorAndTypeByIndexForTest(" + UiprocEnum.E_KEY_PGM_2 + ", \"#FFFFFF\", 0, false)"])
        f_clearCalls()
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonBar", [UiprocEnum.E_KEY_AUDIOBAR_1, 0]))
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonBar", [UiprocEnum.E_KEY_AUDIOBAR_1, 300]))
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndexForTest"),
                ["uiprocDealKeyBoard.setButtonColorAndTypeByIndexForTest(" + UiprocEnum.E_KEY_AUDIOBAR_1 + ", \"#FFFFFF\", 0, true)",
                 "uiprocDealKeyBoard.setButtonColorAndTypeByIndexForTest(" + UiprocEnum.E_KEY_AUDIOBAR_1 + ", \"#FFFFFF\", 1, true)"])
        // Right once: "+"; Enter raises the fan one step and sends it.
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonKnobMenu", [0, 1]))
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 2)
        compare(window.gFanIndex, 2)
        compare(f_callsOf("uiprocSys.setFan"), ["uiprocSys.setFan(2)"])
        // Right twice more: "Next", which closes the window.
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonKnobMenu", [0, 1]))
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonKnobMenu", [0, 1]))
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonKnobMenu", [0, 1]))
        compare(page.tiskFocus, 3, "the knob stops at the last button")
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 2)
        verify(!test.visible)
        // The saved list: five leading texts, then keys 1 to 36 (key 0 has no LED).
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorByList"), colourBlocks)
        compare(window.gFanIndex, 1)
        tryVerify(function () { return f_callsOf("uiprocDealKeyBoard.testKeyBoardForTisk").length > 0 }, 1000)
        compare(f_callsOf("uiprocDealKeyBoard.testKeyBoardForTisk"), ["uiprocDealKeyBoard.testKeyBoardForTisk(false)"])
    }

    // The Tisk panel's colours as the library saves them go on past the
    // table to CUSTOM 10 (key 56; view 3 stored, green): the keypad lights
    // every key white, a scene key's event puts its lamp out on the panel,
    // and closing the window sends keys 1-56 back in blocks of 20, the
    // stored scene's key green again.
    function test_tisk_keypad_reaches_the_keys_past_the_table() {
        f_window()
        window.gIsTisk = true
        var saved = window.kvuiproc.uiprocDealKeyBoard.getButtonColorByStringList()
        compare(saved.length, 5 + 4 * 36)
        var lampsBack = []
        for (var key = UiprocEnum.E_KEY_VIEW_1; key <= UiprocEnum.E_KEY_CUSTOM_10; ++key) {
            var lamp = key === UiprocEnum.E_KEY_VIEW_3 ? [1, 0, 255, 0] : [0, 0, 0, 0]
            saved = saved.concat(lamp.map(function (v) { return v.toString(16) }))
            lampsBack.push([key].concat(lamp))
        }
        panelcoreProbe.setReturn("UiprocDealKeyBoard.getButtonColorByStringList", saved)
        f_clearCalls()
        var test = f_item("testForm")
        test.visible = true
        var white = lampsBack.map(function (l) { return [l[0], 1, 255, 255, 255] })
        compare(f_keyLamps(), white, "every scene and CUSTOM key lit white")
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_VIEW_3, 1)
        compare(f_keyLamps(), [[UiprocEnum.E_KEY_VIEW_3, 0, 255, 255, 255]], "its lamp out")
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_FACTORY_TEST, 4)  // held: closes the window
        verify(!test.visible)
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorByList"),
                ["uiprocDealKeyBoard.setButtonColorByList(1, 20, true)",
                 "uiprocDealKeyBoard.setButtonColorByList(21, 40, true)",
                 "uiprocDealKeyBoard.setButtonColorByList(41, 56, true)"])
        compare(f_keyLamps(), lampsBack)
    }
}
