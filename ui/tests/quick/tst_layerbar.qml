import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The layer bar: layer clicks by state, the selected layer's source, the
// joystick on a layer and on a camera, and layer reports drawn where they
// are sent back from.
WindowTestCase {
    name: "LayerBar"

    property var bar: null

    function f_bar(returns, layers) {
        f_window(returns)
        window.layerList = layers
        window.currentLayerIndex = layers.indexOf(2)
        window.workTime = 3
        bar = window.mainformLayerBar
        f_clearCalls()
        return bar
    }

    function f_switchCalls() {
        return f_calls().filter(function (c) {
            return c.indexOf("uiprocSwitch.setPIP") === 0 || c.indexOf("uiprocLogo.set") === 0
        })
    }

    function test_click_data() {
        var K = UiprocEnum
        var logoSet = {"scaleX": 0, "scaleY": 0, "scaleW": 200, "scaleH": 100, "onOff": 0, "selIndex": 2}
        return [
            {"tag": "A selected, B on: closing A selects B", "layers": [0, 0, 0, 1, 2, 0], "click": K.E_LAYER_LAYERA,
             "after": [0, 0, 0, 2, 0, 0], "calls": ["uiprocSwitch.setPIPLayer(1, true)", "uiprocSwitch.setPIPmodel(17, true)"]},
            {"tag": "both off: B alone", "layers": [0, 0, 0, 0, 0, 0], "click": K.E_LAYER_LAYERB,
             "after": [0, 0, 0, 2, 0, 0], "calls": ["uiprocSwitch.setPIPmodel(17, true)", "uiprocSwitch.setPIPLayer(1, true)"]},
            {"tag": "A on: B joins", "layers": [0, 0, 0, 0, 1, 0], "click": K.E_LAYER_LAYERB,
             "after": [0, 0, 0, 2, 1, 0], "calls": ["uiprocSwitch.setPIPmodel(18, true)", "uiprocSwitch.setPIPLayer(1, true)"]},
            {"tag": "B on: A selected", "layers": [0, 0, 0, 2, 1, 0], "click": K.E_LAYER_LAYERA,
             "after": [0, 0, 0, 1, 2, 0], "calls": ["uiprocSwitch.setPIPLayer(0, true)"]},
            {"tag": "B selected alone closes", "layers": [0, 0, 0, 2, 0, 0], "click": K.E_LAYER_LAYERB,
             "after": [0, 0, 0, 0, 0, 0], "calls": ["uiprocSwitch.setPIPmodel(19, true)"]},
            {"tag": "B selected with A on", "layers": [0, 0, 0, 2, 1, 0], "click": K.E_LAYER_LAYERB,
             "after": [0, 0, 0, 0, 2, 0], "calls": ["uiprocSwitch.setPIPLayer(0, true)", "uiprocSwitch.setPIPmodel(16, true)"]},
            {"tag": "logo never set up asks", "layers": [0, 0, 0, 1, 2, 0], "click": K.E_LAYER_LOGO,
             "after": [0, 0, 2, 1, 1, 0], "calls": [], "message": 1001},
            {"tag": "logo on none of the slots, no window, asks", "layers": [0, 0, 0, 1, 2, 0], "click": K.E_LAYER_LOGO,
             "logo": {"scaleX": 0, "scaleY": 0, "scaleW": 0, "scaleH": 0, "onOff": 0, "selIndex": -1},
             "after": [0, 0, 2, 1, 1, 0], "calls": [], "message": 1001},
            {"tag": "logo with a picture goes on", "layers": [0, 0, 0, 1, 2, 0], "click": K.E_LAYER_LOGO, "logo": logoSet,
             "after": [0, 0, 2, 1, 1, 0], "calls": ["uiprocLogo.setLogoOnoff(0, true)"], "logoOpen": true},
            {"tag": "selected logo goes off", "layers": [0, 0, 2, 1, 1, 0], "click": K.E_LAYER_LOGO,
             "after": [0, 0, 0, 1, 1, 0], "calls": ["uiprocLogo.setLogoOnoff(0, false)"], "logoOpen": false},
            {"tag": "selected background goes off", "layers": [0, 0, 0, 1, 1, 2], "click": K.E_LAYER_BG,
             "after": [0, 0, 0, 1, 1, 0], "calls": ["uiprocLogo.setBackGroundOnoff(0, false)"]}
        ]
    }

    function test_click(d) {
        f_bar(null, d.layers)
        // The library's record of the logo: set up with a picture, or never.
        if (d.logo)
            window.kvuiproc.uiprocScene.setLayerParam(UiprocEnum.E_LAYER_LOGO, d.logo)
        f_clearCalls()
        bar.f_layerClick(d.click, true)
        compare(window.layerList, d.after)
        compare(window.currentLayerIndex, d.after.indexOf(2))
        compare(f_switchCalls(), d.calls)
        if (d.message !== undefined) {
            compare(window.messageBox.messageId, d.message)
            compare(window.messageBox.text, "Goto MediaForm?")
        }
        if (d.logoOpen !== undefined)
            compare(window.isLogoOpen, d.logoOpen)
        verify(window.isLayerClick && !window.isLayerPTZControl)
        compare(f_callsOf("uiprocSwitch.setLayerConfig").length, 1, "the list is stored")
    }

    function test_remote_selection_of_the_selected_layer_changes_nothing() {
        f_bar(null, [0, 0, 0, 1, 2, 0])
        bar.f_layerClick(UiprocEnum.E_LAYER_LAYERA, true, true)
        compare(window.layerList, [0, 0, 0, 1, 2, 0])
        compare(f_switchCalls(), [])
    }

    // Whatever is clicked, at most one layer stays selected.
    function test_random_clicks_keep_one_selection() {
        f_bar(null, [0, 0, 0, 1, 2, 0])
        var seed = 7
        for (var i = 0; i < 200; ++i) {
            seed = (seed * 1103515245 + 12345) % 2147483648
            var layer = 1 + seed % 5
            bar.f_layerClick(layer, seed % 3 !== 0)
            var selected = window.layerList.filter(function (s) { return s === 2 }).length
            verify(selected <= 1, "click " + i + ": " + window.layerList)
            compare(window.currentLayerIndex, window.layerList.indexOf(2))
        }
    }

    // Layer key LEDs: off white, on green, selected blue flashing.
    function test_layer_key_leds() {
        f_bar(null, [0, 0, 0, 1, 2, 0])
        window.layerList = [0, 1, 0, 2, 1, 0]
        var K = UiprocEnum
        var leds = f_callsOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndex")
        verify(leds.indexOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndex(" + K.E_KEY_LAYER_3 + ", \"#0000FF\", "
                            + K.E_LED_LIGHT_FLASH2 + ", false)") >= 0, leds.join("; "))
        verify(leds.indexOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndex(" + K.E_KEY_LAYER_5 + ", \"#00FF00\", "
                            + K.E_LED_LIGHT_ON + ", false)") >= 0, leds.join("; "))
        verify(f_callsOf("uiprocDealKeyBoard.setButtonColor").indexOf(
                   "uiprocDealKeyBoard.setButtonColor(" + K.E_KEY_LAYER_1 + ", 255, 255, 255, false)") >= 0)
    }

    function test_source_of_the_selected_layer_data() {
        var K = UiprocEnum
        return [
            {"tag": "A takes 2", "layers": [0, 0, 0, 1, 2, 0], "source": 2, "calls": ["uiprocSwitch.setPstInputInfo(0, 2)"], "pstA": 2},
            {"tag": "A refuses 5", "layers": [0, 0, 0, 1, 2, 0], "source": 5, "calls": [], "pstA": 0},
            {"tag": "B takes 3", "layers": [0, 0, 0, 2, 1, 0], "source": 3, "calls": ["uiprocSwitch.setPstInputInfo(0, 3)"], "pstB": 3}
        ]
    }

    function test_source_of_the_selected_layer(d) {
        f_bar(null, d.layers)
        bar.f_changeLayerSource(d.source)
        compare(f_callsOf("uiprocSwitch.setPstInputInfo"), d.calls)
        if (d.pstA !== undefined)
            compare(window.layerPstA, d.pstA)
        if (d.pstB !== undefined)
            compare(window.layerPstB, d.pstB)
    }

    // A report at 1280x720 is drawn at 960 and sent back at 640: before,
    // the layer drifted to 426 on the next send.
    function test_report_round_trip_data() {
        return [
            {"tag": "1920x1080", "w": 1920, "h": 1080, "area": [0, 0, 1920, 1080]},
            {"tag": "1280x720", "w": 1280, "h": 720, "area": [0, 0, 1920, 1080]},
            {"tag": "1080x1920", "w": 1080, "h": 1920, "area": [656, 0, 608, 1080]},
            {"tag": "3840x1080", "w": 3840, "h": 1080, "area": [0, 270, 1920, 540]},
            {"tag": "2560x1440", "w": 2560, "h": 1440, "area": [0, 0, 2560, 1440]}
        ]
    }

    function test_report_round_trip(d) {
        f_bar(null, [0, 0, 0, 1, 2, 0])
        window.resolution_W = d.w
        window.resolution_H = d.h
        window.publicFunc.f_updateUIResolution()
        compare([window.resolution_MinX, window.resolution_MinY, window.resolution_MaxW, window.resolution_MaxH], d.area)
        var rec = {"scaleX": Math.round(d.w / 2), "scaleY": Math.round(d.h / 3), "scaleW": Math.round(d.w / 4),
                   "scaleH": Math.round(d.h / 4), "cropX": 0, "cropY": 0, "cropW": 0, "cropH": 0, "onOff": 1, "selIndex": 0}
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateLayerInfo", [rec, 0]))
        f_clearCalls()
        bar.f_sendPstLayerToDevice()
        compare(f_callsOf("uiprocScene.setLayerParam").length, 1)
        var sent = window.mLayerInfo.layerPstArr[0]
        for (var f of ["scaleX", "scaleY", "scaleW", "scaleH"])
            verify(Math.abs(sent[f] - rec[f]) <= 1, f + " " + sent[f] + " against " + rec[f])
    }

    // The joystick moves the working copy at once; the step timer makes it
    // the rectangle and sends it, and the end time sends the last.
    function test_joystick_moves_layer_a_to_the_right_border() {
        f_bar(null, [0, 0, 0, 1, 2, 0])
        f_layerA(1915, 500, 400, 225)
        bar.f_dealBarXY(0x01, 5, 0)
        compare(window.tlayerAX, 1920)
        compare(window.tlayerAY, 500)
        tryCompare(window, "layerAX", 1920, 5000)
        tryCompare(window.mLayerInfo.layerPstArr[0], "scaleX", 1920, 5000)
    }

    // Held, the joystick's reports keep coming: the layer goes out while it
    // is held, each time it has moved, and once more when the reports end.
    function test_held_joystick_sends_while_held() {
        f_bar(null, [0, 0, 0, 1, 2, 0])
        f_layerA(0, 500, 400, 225)
        var sentX = function () {
            return f_callsOf("uiprocScene.setLayerParam").map(function (c) { return Number(/scaleX: ([0-9.]+)/.exec(c)[1]) })
        }
        var reports = 0
        var start = Date.now()
        while (sentX().length < 3) {
            bar.f_dealBarXY(0x01, 5, 0)
            reports += 1
            verify(Date.now() - start < 20000, "three sends while held")
            wait(50)
        }
        var held = sentX()
        for (var i = 1; i < held.length; ++i)
            verify(held[i] > held[i - 1], "each send a new place: " + held)
        verify(held[held.length - 1] <= window.tlayerAX)
        tryCompare(bar, "pressZoomTimes", 0, 5000, "the steps end with the reports")
        compare(sentX().slice(-1)[0], reports * 10, "the last place goes out")
        var count = sentX().length
        wait(500)
        compare(sentX().length, count, "nothing more once the reports end")
    }

    // PTZ: one site per direction while it repeats, then the stop twice.
    function test_joystick_drives_the_camera() {
        f_bar(null, [0, 0, 0, 1, 2, 0])
        window.workTime = 1  // no LED refresh, whose tally also addresses cameras
        window.ptzIpList = ["192.168.1.50", "192.168.1.51"]
        window.isLayerClick = false
        window.isLayerPTZControl = true
        window.currentSource = 1
        bar.f_dealBarXY(0x01, 5, 0)
        bar.f_dealBarXY(0x01, 6, 0)
        bar.f_dealBarXY(0x10, 0, 4)
        tryVerify(function () { return f_callsOf("uiprocCommu.setCameraSite").length === 4 }, 2000)
        wait(300)
        compare(f_callsOf("uiprocCommu.setCameraSite"), [
            "uiprocCommu.setCameraSite(0, 5, 17, \"192.168.1.51\")", "uiprocCommu.setCameraSite(0, 1, 17, \"192.168.1.51\")",
            "uiprocCommu.setCameraSite(0, 10, 17, \"192.168.1.51\")", "uiprocCommu.setCameraSite(0, 10, 17, \"192.168.1.51\")"])
        compare(f_callsOf("uiprocCommu.setCameraIndex").length, 4)
    }

    function f_layerA(x, y, w, h) {
        window.isLayerClick = true
        bar.f_setRect(true, {"x": x, "y": y, "w": w, "h": h})
    }

    // The ZOOM step for the 200 ms steps counted while held.
    function f_zoomStep(count) {
        return count <= 3 ? 1 : count <= 10 ? 10 : count <= 18 ? 50 : 100
    }

    // ZOOM_OUT held: the panel reports it pressed, then held at 0.5 s, 1.5 s
    // and 3 s. Each report grows layer A by the step of the time held (lines,
    // the width by 16:9); the step timer sends each new size while the key is
    // held, the release sends the last and ends the steps.
    function test_zoom_out_held_grows_by_its_stages() {
        f_bar(null, [0, 0, 0, 1, 2, 0])
        f_layerA(0, 0, 960, 540)
        var sentH = function () {
            return f_callsOf("uiprocScene.setLayerParam").map(function (c) { return Number(/scaleH: ([0-9.]+)/.exec(c)[1]) })
        }
        var stages = [{"type": 1, "count": 0}, {"type": 4, "count": 2}, {"type": 8, "count": 7}, {"type": 16, "count": 15}]
        var h = 540
        for (var i = 0; i < stages.length; ++i) {
            var stage = stages[i]
            tryVerify(function () { return bar.pressZoomTimes >= stage.count }, 10000, "steps counted: " + stage.count)
            var step = f_zoomStep(bar.pressZoomTimes)
            f_key(UiprocEnum.E_KEY_ZOOM_OUT, stage.type)
            h += step
            fuzzyCompare(window.tlayerAH, h, 0.01)
            fuzzyCompare(window.tlayerAW, 960 + (h - 540) * 1920 / 1080, 0.01)
            compare(sentH().length, i, "sent by the step timer, not at once")
            tryVerify(function () { return sentH().length === i + 1 }, 5000, "stage " + stage.type + " sent while held")
            compare(sentH()[i], h)
            compare(window.layerAH, h)
        }
        verify(h - 540 >= 1 + 1 + 10 + 50, "the later stages grow by 10 and 50 lines: " + (h - 540))
        wait(500)
        compare(sentH().length, stages.length, "an unchanged layer is not sent again")
        f_key(UiprocEnum.E_KEY_ZOOM_OUT, 2)
        compare(bar.pressZoomTimes, 0)
        compare(sentH().length, stages.length + 1)
        compare(window.mLayerInfo.layerPstArr[0].scaleH, h)
        wait(500)
        compare(sentH().length, stages.length + 1, "the steps end with the release")
    }

    // ZOOM_OUT held on the panel for 12 s, from the press the library gets:
    // it reports the key again and again while it stays down (type 4 under
    // 3 s, 8 from 3 s, 16 from 10 s), and layer A grows with the reports
    // after the long press too, by the steps of the time held, until it
    // fills the layer area.
    function test_zoom_out_held_on_the_panel_keeps_growing() {
        f_bar(null, [0, 0, 0, 1, 2, 0])
        f_layerA(0, 0, 192, 108)
        var kb = window.kvuiproc.uiprocDealKeyBoard
        var reports = []
        var start = Date.now()
        var note = function (key, type) {
            if (key === UiprocEnum.E_KEY_ZOOM_OUT)
                reports.push({"at": Date.now() - start, "type": type, "h": window.tlayerAH})
        }
        kb.updateButtonClick.connect(note)
        kb.testKeyBoard(UiprocEnum.E_KEY_ZOOM_OUT, 1)
        wait(12000)
        kb.testKeyBoard(UiprocEnum.E_KEY_ZOOM_OUT, 2)
        kb.updateButtonClick.disconnect(note)
        compare(reports[0].type, 1)
        compare(reports[reports.length - 1].type, 2)
        var held = reports.slice(1, reports.length - 1)
        var counts = {4: 0, 8: 0, 16: 0}
        var firstLong = null
        for (var i = 0; i < held.length; ++i) {
            var r = held[i]
            counts[r.type] += 1
            // Never of a stage not reached yet (a timer may fire a little early).
            verify(r.at >= (r.type === 4 ? 500 : r.type === 8 ? 3000 : 10000) - 5, JSON.stringify(r))
            if (i > 0) {
                verify(r.type >= held[i - 1].type, "the stages in order: " + JSON.stringify(held.slice(i - 1, i + 1)))
                verify(r.h >= held[i - 1].h, "it never shrinks")
            }
            if (r.type === 8 && firstLong === null)
                firstLong = r
        }
        verify(counts[4] >= 8 && counts[8] >= 25 && counts[16] >= 5, "reports by type: " + JSON.stringify(counts))
        verify(firstLong.h < 1080, "still growing at the long press: " + firstLong.h)
        verify(held.some(function (r, j) { return r.type === 8 && j > 0 && r.h - held[j - 1].h >= 50 }),
               "the later steps grow by 50 lines or more")
        fuzzyCompare(window.layerAH, 1080, 0.01)
        fuzzyCompare(window.layerAW, 1920, 0.01)
    }

    // Whatever the steps, the size never passes the layer area.
    function test_zoom_out_stops_at_the_layer_area() {
        f_bar(null, [0, 0, 0, 1, 2, 0])
        f_layerA(0, 0, 1600, 900)
        for (var i = 0; i < 200; ++i)
            f_key(UiprocEnum.E_KEY_ZOOM_OUT, 1)
        fuzzyCompare(window.tlayerAW, 1920, 0.01)
        fuzzyCompare(window.tlayerAH, 1080, 0.01)
        f_key(UiprocEnum.E_KEY_ZOOM_OUT, 2)
        var sent = window.mLayerInfo.layerPstArr[0]
        compare([sent.scaleW, sent.scaleH], [1920, 1080])
    }

    function test_zoom_in_stops_at_the_minimum() {
        f_bar(null, [0, 0, 0, 1, 2, 0])
        f_layerA(100, 100, 240, 135)
        for (var i = 0; i < 40; ++i)
            f_key(UiprocEnum.E_KEY_ZOOM_IN, 1)
        verify(window.tlayerAH < 135, "it shrank")
        verify(window.tlayerAH >= 100, "height " + window.tlayerAH)
        verify(window.tlayerAW >= 192, "width " + window.tlayerAW)
        compare([window.tlayerAX, window.tlayerAY], [100, 100])
    }

    // ENTER released makes layer B fill the layer area and sends it.
    function test_enter_fills_the_layer_area() {
        f_bar(null, [0, 0, 0, 2, 1, 0])
        window.isLayerClick = true
        window.layerBX = 300
        window.layerBW = 200
        f_key(UiprocEnum.E_KEY_ENTER, 1)
        compare(window.layerBX, 300, "a press does nothing")
        f_key(UiprocEnum.E_KEY_ENTER, 2)
        compare([window.layerBX, window.layerBY, window.layerBW, window.layerBH], [0, 0, 1920, 1080])
        var sent = window.mLayerInfo.layerPstArr[1]
        compare([sent.scaleX, sent.scaleY, sent.scaleW, sent.scaleH], [0, 0, 1920, 1080])
    }

    // With a camera chosen the ZOOM keys zoom it while held; ENTER opens the PTZ page.
    function test_zoom_and_enter_on_a_camera() {
        f_bar(null, [0, 0, 0, 1, 2, 0])
        window.ptzIpList = ["192.168.1.50", "192.168.1.51"]
        window.isLayerClick = false
        window.isLayerPTZControl = true
        window.currentSource = 1
        f_key(UiprocEnum.E_KEY_ZOOM_OUT, 1)
        f_key(UiprocEnum.E_KEY_ZOOM_OUT, 2)
        f_key(UiprocEnum.E_KEY_ZOOM_IN, 1)
        compare(f_callsOf("uiprocCommu.setCameraZoom"), [
            "uiprocCommu.setCameraZoom(0, 2, 7, \"192.168.1.51\")", "uiprocCommu.setCameraZoom(0, 0, 7, \"192.168.1.51\")",
            "uiprocCommu.setCameraZoom(0, 3, 7, \"192.168.1.51\")"])
        f_key(UiprocEnum.E_KEY_ENTER, 1)
        compare(window.windowNav.menuSource, "qrc:/MenuForm_PTZ.qml")
    }

    // Held panel: the ZOOM keys change nothing.
    function test_zoom_refused_while_the_tbar_holds() {
        f_bar(null, [0, 0, 0, 1, 2, 0])
        f_layerA(0, 0, 960, 540)
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateTBarValue", [512]))
        f_key(UiprocEnum.E_KEY_ZOOM_OUT, 1)
        compare([window.layerAW, window.layerAH], [960, 540])
    }

    // Moving or resizing a layer marks the view taken last as edited, unless
    // it is a view load that changes it.
    function test_moving_or_resizing_marks_the_view_edited_data() {
        return [
            {"tag": "joystick on layer A", "layers": [0, 0, 0, 1, 2, 0], "key": -1, "loading": false, "edited": true},
            {"tag": "ZOOM OUT on layer A", "layers": [0, 0, 0, 1, 2, 0], "key": UiprocEnum.E_KEY_ZOOM_OUT,
             "loading": false, "edited": true},
            {"tag": "ENTER fills layer B", "layers": [0, 0, 0, 2, 1, 0], "key": UiprocEnum.E_KEY_ENTER,
             "loading": false, "edited": true},
            {"tag": "joystick on the logo", "layers": [0, 0, 2, 1, 1, 0], "key": -1, "loading": false, "edited": true},
            {"tag": "joystick on layer A while a view loads", "layers": [0, 0, 0, 1, 2, 0], "key": -1, "loading": true,
             "edited": false}
        ]
    }

    function test_moving_or_resizing_marks_the_view_edited(d) {
        f_bar(null, d.layers)
        f_layerA(200, 200, 960, 540)
        window.layerBX = 300
        window.layerBW = 200
        var rec = {"scaleX": 100, "scaleY": 100, "scaleW": 400, "scaleH": 200, "cropX": 0, "cropY": 0, "cropW": 0,
                   "cropH": 0, "onOff": 1, "selIndex": 1}
        if (d.layers[UiprocEnum.E_LAYER_LOGO] === 2) {
            var info = window.mLayerInfo
            info.layerLogo = rec
            window.mLayerInfo = info
            window.kvuiproc.uiprocScene.setLayerParam(UiprocEnum.E_LAYER_LOGO, rec)
            window.recPreview.f_updateLayer(rec, true)
        }
        window.isLoadSceneing = d.loading
        window.isEdited = false
        f_clearCalls()
        if (d.key < 0) {
            bar.f_dealBarXY(0x01, 5, 0)
        } else {
            f_key(d.key, 1)
            f_key(d.key, 2)
        }
        // The layer goes out once its new place is set.
        tryVerify(function () { return f_callsOf("uiprocScene.setLayerParam").length >= 1 }, 5000, "the layer goes out")
        compare(window.isEdited, d.edited)
    }

    // The joystick on the logo moves the preset view's frame; the logo's
    // position goes out for the coordinate that changed.
    function test_joystick_moves_the_logo() {
        f_bar(null, [0, 0, 2, 1, 1, 0])
        var rec = {"scaleX": 100, "scaleY": 100, "scaleW": 400, "scaleH": 200, "cropX": 0, "cropY": 0, "cropW": 0,
                   "cropH": 0, "onOff": 1, "selIndex": 1}
        var info = window.mLayerInfo
        info.layerLogo = rec
        window.mLayerInfo = info
        window.kvuiproc.uiprocScene.setLayerParam(UiprocEnum.E_LAYER_LOGO, rec)
        f_clearCalls()
        window.recPreview.f_updateLayer(rec, true)
        window.isLayerClick = true
        var frame = findChild(window.recPreview, "pstLayerFrame")
        var x0 = frame.x
        bar.f_dealBarXY(0x01, 5, 0)
        compare(frame.x, x0 + 10, "right: 10 pixels of the preset view")
        tryVerify(function () { return f_callsOf("uiprocLogo.setLogoPosX").length === 1 }, 5000)
        var x = Math.round((x0 + 10) * 1920 / 744)
        compare(f_callsOf("uiprocLogo.setLogoPosX"), ["uiprocLogo.setLogoPosX(0, " + x + ")"])
        compare(f_callsOf("uiprocLogo.setLogoPosY"), [], "y did not change")
        verify(f_callsOf("uiprocScene.setLayerParam").length >= 1)
        tryCompare(window.mLayerInfo.layerLogo, "scaleX", x, 5000)
        tryCompare(bar, "pressZoomTimes", 0, 5000)
        f_clearCalls()
        bar.f_dealBarXY(0x10, 0, 5)
        tryVerify(function () { return f_callsOf("uiprocLogo.setLogoPosY").length === 1 }, 5000)
        compare(f_callsOf("uiprocLogo.setLogoPosY"), ["uiprocLogo.setLogoPosY(1, " + Math.round((frame.y) * 1080 / 420) + ")"])
        compare(f_callsOf("uiprocLogo.setLogoPosX"), [])
    }

    // The overlay goes out as a still picture's position.
    function test_joystick_moves_the_overlay() {
        f_bar(null, [0, 2, 0, 1, 1, 0])
        var rec = {"scaleX": 600, "scaleY": 300, "scaleW": 400, "scaleH": 200, "cropX": 0, "cropY": 0, "cropW": 0,
                   "cropH": 0, "onOff": 1, "selIndex": 1}
        var info = window.mLayerInfo
        info.layerStill = rec
        window.mLayerInfo = info
        window.kvuiproc.uiprocScene.setLayerParam(UiprocEnum.E_LAYER_STILL, rec)
        f_clearCalls()
        window.recPreview.f_updateLayer(rec, true)
        window.isLayerClick = true
        bar.f_dealBarXY(0x00, 5, 0)
        tryVerify(function () { return f_callsOf("uiprocLogo.setStillPosX").length === 1 }, 5000)
        verify(Number(/, ([0-9]+)\)/.exec(f_callsOf("uiprocLogo.setStillPosX")[0])[1]) < 600, "left")
        compare(f_callsOf("uiprocLogo.setLogoPosX"), [])
    }

    // YES to "Goto MediaForm?" opens the media library of that layer's pictures.
    function test_goto_media_form_data() {
        var K = UiprocEnum
        return [{"tag": "logo, YES", "layer": K.E_LAYER_LOGO, "yes": true, "kind": K.E_METERIAL_LOGO},
                {"tag": "background, YES", "layer": K.E_LAYER_BG, "yes": true, "kind": K.E_METERIAL_BG},
                {"tag": "overlay, NO", "layer": K.E_LAYER_STILL, "yes": false}]
    }

    function test_goto_media_form(d) {
        f_bar(null, [0, 0, 0, 1, 2, 0])
        bar.f_layerClick(d.layer, true)
        compare(window.messageBox.messageId, 1001)
        if (d.yes)
            window.messageBox.f_answerRight()
        else
            window.messageBox.f_answerLeft()
        compare(window.publicForm.isBgMaterialForm, d.yes)
        compare(window.gIsFirstShowMaterial, d.yes)
        compare(window.layerList[d.layer], 2)
        if (d.yes)
            compare(window.loaderBackground.item.materialKind, d.kind)
    }

    // Tisk: ENTER released opens the PTZ page instead of filling the layer area.
    function test_tisk_enter_opens_the_ptz_page() {
        f_bar({"CUiSystemSet_VESK_Desktop.getDevVersion": 1}, [0, 0, 0, 1, 2, 0])
        verify(window.gIsTisk)
        f_layerA(100, 100, 400, 225)
        f_key(UiprocEnum.E_KEY_ENTER, 1)
        f_key(UiprocEnum.E_KEY_ENTER, 2)
        compare(window.windowNav.menuSource, "qrc:/MenuForm_PTZ.qml")
        compare(window.layerAW, 400, "the layer keeps its size")
    }
}
