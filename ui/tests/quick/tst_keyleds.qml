import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// F-key LEDs and the cameras' tally from the layers' sources.
WindowTestCase {
    name: "KeyLeds"

    function f_leds(state) {
        f_window()
        window.workTime = 3
        window.isShowAllPreview = false
        window.ptzIpList = ["10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"]
        for (var k in state)
            window[k] = state[k]
        f_clearCalls()
        window.gKeyBoardFunc.f_Key_F_ColorSet()
        tryVerify(function () { return f_callsOf("uiprocDealKeyBoard.setButtonColor").length > 0 }, 2000)
    }

    function f_fkey(n, rgb) {
        return "uiprocDealKeyBoard.setButtonColor(" + (UiprocEnum.E_KEY_F1 + n) + ", " + rgb + ", false)"
    }

    function test_tally_data() {
        return [
            {"tag": "A preset 2, programme 0, B off", "state": {"layerList": [0, 0, 0, 0, 2, 0], "layerPstA": 2, "layerPgmA": 0,
                                                              "isLayerPgmAOpen": true},
             "tally": [1, 0, 3, 0], "green": 2, "red": [0]},
            {"tag": "A and B on programme", "state": {"layerList": [0, 0, 0, 2, 1, 0], "layerPstA": 1, "layerPstB": 3,
                                                     "layerPgmA": 0, "layerPgmB": 2, "isLayerPgmAOpen": true, "isLayerPgmBOpen": true},
             "tally": [1, 3, 1, 3], "green": 3, "red": [0, 2]},
            {"tag": "nothing on", "state": {"layerList": [0, 0, 0, 0, 0, 0]}, "tally": [0, 0, 0, 0], "green": -1, "red": []}
        ]
    }

    function test_tally(d) {
        f_leds(d.state)
        var tally = f_callsOf("uiprocCommu.setCameraColor")
        compare(tally.length, 4)
        for (var i = 0; i < 4; ++i)
            compare(tally[i], "uiprocCommu.setCameraColor(" + i + ", " + d.tally[i] + ", \"10.0.0." + (i + 1) + "\")")
        compare(window.ptzTallyList, d.tally)
        var leds = f_callsOf("uiprocDealKeyBoard.setButtonColor")
        compare(leds.slice(0, 8), [0, 1, 2, 3, 4, 5, 6, 7].map(function (n) { return f_fkey(n, "255, 255, 255") }))
        if (d.green >= 0)
            verify(leds.indexOf(f_fkey(d.green, "0, 255, 0")) > 7, "green F" + (d.green + 1))
        for (var r = 0; r < d.red.length; ++r)
            verify(leds.indexOf(f_fkey(d.red[r], "255, 0, 0")) > 7, "red F" + (d.red[r] + 1))
        compare(leds[leds.length - 1], "uiprocDealKeyBoard.setButtonColor(255, 255, 255, 255, true)")
    }

    // A picture layer selected: each F key shows whether its slot holds a
    // picture, the key of the picture shown is red, no tally goes out.
    function test_picture_layer_selected_shows_its_slots_data() {
        var K = UiprocEnum
        return [
            {"tag": "background, picture 5", "layers": [0, 0, 0, 1, 1, 2], "store": "setSignalBackground",
             "filled": [2, 5], "index": {"backgroundIndex": 4}},
            {"tag": "logo, picture 1", "layers": [0, 0, 2, 1, 1, 0], "store": "setSignalLOGO", "filled": [1],
             "index": {"logoIndex": 0}},
            {"tag": "overlay, picture 3", "layers": [0, 2, 0, 1, 1, 0], "store": "setSignalStill", "filled": [3, 8],
             "index": {"captionIndex": 2}}
        ]
    }

    function test_picture_layer_selected_shows_its_slots(d) {
        var K = UiprocEnum
        f_window()
        window.workTime = 3
        for (var i = 0; i < d.filled.length; ++i)
            window.kvuiproc.uiprocInput[d.store](d.filled[i], "/pictures/p" + d.filled[i] + ".png")
        window.layerList = d.layers
        for (var k in d.index)
            window[k] = d.index[k]
        f_clearCalls()
        window.gKeyBoardFunc.f_Key_F_ColorSet()
        tryVerify(function () { return f_callsOf("uiprocDealKeyBoard.setButtonColor").length > 0 }, 2000)
        var want = []
        for (var slot = 1; slot <= 8; ++slot)
            want.push("uiprocDealKeyBoard.setButtonColorByState(" + (K.E_KEY_F1 + slot - 1) + ", "
                      + (d.filled.indexOf(slot) >= 0 ? K.E_LED_LIGHT_ON : K.E_LED_LIGHT_OFF) + ")")
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorByState"), want)
        var shown = d.index[Object.keys(d.index)[0]]
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndex"),
                ["uiprocDealKeyBoard.setButtonColorAndTypeByIndex(" + (K.E_KEY_F1 + shown) + ", \"#FF0000\", "
                 + K.E_LED_LIGHT_RED + ", false)"])
        compare(f_callsOf("uiprocCommu.setCameraColor"), [])
    }

    // From the switcher's record to the lit key, through the stand-in's
    // reading of it: background slot n on air lights F(n), F(n) sends
    // nothing, F(n + 1) applies slot n + 1. The switcher's index 0 is none
    // of the user's slots: no F key lights and F1 applies slot 1.
    function test_device_slot_lights_its_f_key_data() {
        return [{"tag": "slot 2", "slot": 2}, {"tag": "slot 1", "slot": 1}, {"tag": "slot 7", "slot": 7},
                {"tag": "index 0", "slot": 0}]
    }

    function test_device_slot_lights_its_f_key(d) {
        var K = UiprocEnum
        f_window()
        window.workTime = 3
        for (var slot = 1; slot <= 8; ++slot)
            window.kvuiproc.uiprocInput.setSignalBackground(slot, "/pictures/p" + slot + ".png")
        window.windowNav.f_sourceClicked()
        window.layerList = [0, 0, 0, 1, 1, 2]
        f_devicePictureRecord(12, d.slot, 1)
        compare(window.backgroundIndex, d.slot - 1)
        f_clearCalls()
        window.gKeyBoardFunc.f_Key_F_ColorSet()
        tryVerify(function () { return f_callsOf("uiprocDealKeyBoard.setButtonColor").length > 0 }, 2000)
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndex"), d.slot === 0 ? [] :
                ["uiprocDealKeyBoard.setButtonColorAndTypeByIndex(" + (K.E_KEY_F1 + d.slot - 1) + ", \"#FF0000\", "
                 + K.E_LED_LIGHT_RED + ", false)"])
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorByState").length, 8, "the slots' states")
        f_clearCalls()
        if (d.slot > 0) {
            f_press(K.E_KEY_F1 + d.slot - 1)
            compare(f_callsOf("uiprocLogo.setBackGroundStyle"), [], "the slot shown is not sent again")
        }
        f_press(K.E_KEY_F1 + d.slot)
        compare(f_callsOf("uiprocLogo.setBackGroundStyle"),
                ["uiprocLogo.setBackGroundStyle(0, " + (d.slot + 1) + ", true)"])
    }

    function test_nothing_before_start_up_tick_2() {
        f_window()
        window.workTime = 1
        f_clearCalls()
        window.gKeyBoardFunc.f_Key_F_ColorSet()
        wait(400)
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColor"), [])
    }

    // The device's layer report came before start-up tick 2 (a busy
    // machine): its F-key refresh waits, and tick 2 runs it, so the preset's
    // F key lights green and the programme's red without the operator acting.
    function test_a_refresh_asked_before_tick_2_runs_at_tick_2() {
        f_window()
        window.windowStart.f_startupTick()
        compare(window.workTime, 1)
        window.layerList = [0, 0, 0, 0, 2, 0]
        window.layerPstA = 1
        window.layerPgmA = 0
        window.isLayerPgmAOpen = true
        f_clearCalls()
        window.gKeyBoardFunc.f_Key_F_ColorSet()
        wait(400)
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColor").filter(function (c) {
            return c.indexOf("(255,") < 0 }), [], "nothing before tick 2")
        window.windowStart.f_startupTick()
        compare(window.workTime, 2)
        tryVerify(function () { return f_callsOf("uiprocDealKeyBoard.setButtonColor").indexOf(f_fkey(1, "0, 255, 0")) >= 0 },
                  2000, "F2 green")
        var leds = f_callsOf("uiprocDealKeyBoard.setButtonColor")
        verify(leds.indexOf(f_fkey(0, "255, 0, 0")) > leds.indexOf(f_fkey(1, "0, 255, 0")), "F1 red")
        compare(leds[leds.length - 1], "uiprocDealKeyBoard.setButtonColor(255, 255, 255, 255, true)")
    }

    // A source chosen on the home page moves the camera and the tally.
    function test_new_preset_source_on_the_home_page() {
        f_leds({"layerList": [0, 0, 0, 0, 2, 0], "layerPstA": 0})
        window.windowNav.f_sourceClicked()
        verify(window.publicForm.isMainForm)
        f_clearCalls()
        window.mainformLayerBar.f_changeLayerSource(2)
        verify(f_callsOf("uiprocSys.setPTZConfig")[0].indexOf("uiprocSys.setPTZConfig(3") === 0)
        tryVerify(function () { return f_callsOf("uiprocCommu.setCameraColor").length === 4 }, 2000)
        compare(f_callsOf("uiprocCommu.setCameraColor")[2], "uiprocCommu.setCameraColor(2, 3, \"10.0.0.3\")")
    }

    // Another client sets a layer's source (controld sends this program a
    // copy of its answer, 0x75 sub 2): the window reads the layers' sources
    // again and the F keys follow at once, as they do a take.
    function test_source_set_by_another_client_moves_the_f_keys_data() {
        var K = UiprocEnum
        return [
            {"tag": "A's preset", "layers": [0, 0, 0, 0, 2, 0], "copy": [0, 2, 0], "sources": [2, 0, 0, 1],
             "lit": {"F3": "00ff00"}},
            {"tag": "B's preset", "layers": [0, 0, 0, 2, 1, 0], "copy": [1, 3, 0], "sources": [0, 3, 0, 1],
             "lit": {"F4": "00ff00"}},
            {"tag": "A's programme", "layers": [0, 0, 0, 0, 2, 0], "copy": [0, 0, 1], "sources": [0, 0, 4, 1],
             "pgmAOn": true, "lit": {"F1": "00ff00", "F5": "ff0000"}}
        ]
    }

    function test_source_set_by_another_client_moves_the_f_keys(d) {
        f_window()
        f_reportLampTable()
        window.workTime = 3
        window.windowNav.f_showHomeWithMultiview()
        verify(window.publicForm.isMainForm)
        window.layerList = d.layers
        window.currentLayerIndex = d.layers.indexOf(2)
        window.layerPstA = 0
        window.layerPstB = 0
        window.layerPgmA = 0
        window.layerPgmB = 1
        f_clearCalls()
        panelcoreProbe.deliverNotification(0x75, 0x02, d.copy[0], d.copy[1], d.copy[2])
        verify(f_records().some(function (r) { return r.join() === [0xF1, 0x40, 1, 0, 0].join() }),
               "the sources are asked: " + JSON.stringify(f_records()))

        // The answer: the four sources, each layer's on-states, the PIP model and layer.
        var block = [d.sources[0], d.sources[1], d.sources[2], d.sources[3], 1, 1, d.pgmAOn ? 1 : 0, 0, 0, 0, 1, 0, 0,
                     0, 0, 0, 0, 0, 0, 18, d.copy[0]]
        var hex = block.map(function (v) { return ("0" + v.toString(16)).slice(-2) }).join("")
        panelcoreProbe.clearCalls()
        panelcoreProbe.deliverReply(0xF1, 0x40, 1, block.length, 0, hex)
        tryVerify(function () { return f_lampTable() !== null }, 2000, "the F keys are sent")
        var lamps = f_lampTable()
        for (var n = 0; n < 8; ++n) {
            var name = "F" + (n + 1)
            compare(lamps[UiprocEnum.E_KEY_F1 + n].substr(2), d.lit[name] || "ffffff", name)
        }
    }
}
