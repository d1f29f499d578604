import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The device's reports on the layers: PIP model and layer sources, the
// picture layers' records, finished sets and takes, a view loaded elsewhere;
// the joystick, ZOOM and ENTER on the pages that edit layers.
WindowTestCase {
    name: "LayerReports"

    readonly property int layerA: UiprocEnum.E_LAYER_LAYERA
    readonly property int layerB: UiprocEnum.E_LAYER_LAYERB

    function f_list(a, b) {
        var list = [0, 0, 0, 0, 0, 0]
        list[layerA] = a
        list[layerB] = b
        return list
    }

    function test_pip_model_data() {
        return [
            {"tag": "16: A only", "model": 16, "before": [0, 0], "after": [1, 0], "last": 0, "stored": true},
            {"tag": "17: B only", "model": 17, "before": [1, 0], "after": [0, 1], "last": 0, "stored": true},
            {"tag": "18: both", "model": 18, "before": [0, 0], "after": [1, 1], "last": 0, "stored": true},
            {"tag": "19: none", "model": 19, "before": [1, 1], "after": [0, 0], "last": 0, "stored": true},
            {"tag": "0: none, nothing stored", "model": 0, "before": [1, 1], "after": [0, 0], "last": 0, "stored": false},
            {"tag": "3: both, kept as the last PIP mode", "model": 3, "before": [0, 0], "after": [1, 1], "last": 3,
             "stored": true},
            {"tag": "selected A stays selected", "model": 17, "before": [2, 0], "after": [2, 1], "last": 0,
             "stored": true},
            // After a take the preset holds what the programme had: the model read then is the whole truth.
            {"tag": "layers read again: selected B goes off with it", "model": 16, "before": [1, 2], "after": [1, 0],
             "last": 0, "stored": true, "reread": true},
            {"tag": "layers read again: selected A stays selected", "model": 18, "before": [2, 0], "after": [2, 1],
             "last": 0, "stored": true, "reread": true}
        ]
    }

    function test_pip_model(d) {
        f_window()
        window.lastPIPMode = 0
        window.isFirstReadLayer = d.reread === true
        window.layerList = f_list(d.before[0], d.before[1])
        window.currentLayerIndex = window.layerList.indexOf(2)
        f_clearCalls()
        window.kvuiproc.uiprocSwitch.updatePIPModel(d.model)
        compare(window.layerList, f_list(d.after[0], d.after[1]))
        compare(window.currentLayerIndex, window.layerList.indexOf(2), "the selected layer follows the list")
        compare(window.layerPIPCheck, d.model !== 0)
        compare(window.lastPIPMode, d.last)
        compare(f_callsOf("uiprocSwitch.setPIPmodelConfig"),
                d.stored ? ["uiprocSwitch.setPIPmodelConfig(" + d.model + ")"] : [])
        compare(f_callsOf("uiprocSwitch.getLayerABInputInfo"), ["uiprocSwitch.getLayerABInputInfo()"])
    }

    function f_report(pstA, pstB, pgmA, pgmB, current, aOnPgm, bOnPgm) {
        window.kvuiproc.uiprocSwitch.updatePstOrPgmPort(pstA, pstB, pgmA, pgmB, current, current, aOnPgm, bOnPgm,
                                                        true, aOnPgm && bOnPgm)
    }

    function test_sources_data() {
        return [
            {"tag": "re-read, A named and on", "first": true, "before": [1, 2], "current": 0, "after": [2, 1],
             "selected": UiprocEnum.E_LAYER_LAYERA},
            {"tag": "re-read, B named and on", "first": true, "before": [2, 1], "current": 1, "after": [1, 2],
             "selected": UiprocEnum.E_LAYER_LAYERB},
            {"tag": "re-read, B named but off", "first": true, "before": [2, 0], "current": 1, "after": [1, 0],
             "selected": -1},
            {"tag": "not re-reading keeps the selection", "first": false, "before": [2, 1], "current": 1,
             "after": [2, 1], "selected": UiprocEnum.E_LAYER_LAYERA}
        ]
    }

    function test_sources(d) {
        f_window()
        window.layerList = f_list(d.before[0], d.before[1])
        window.currentLayerIndex = window.layerList.indexOf(2)
        window.isFirstReadLayer = d.first
        f_report(3, 1, 2, 0, d.current, true, false)
        compare([window.layerPstA, window.layerPstB, window.layerPgmA, window.layerPgmB], [3, 1, 2, 0])
        compare([window.isLayerPgmAOpen, window.isLayerPgmBOpen], [true, false])
        compare(window.layerCurrentPst, d.current)
        compare(window.layerList, f_list(d.after[0], d.after[1]))
        compare(window.currentLayerIndex, d.selected)
        verify(!window.isFirstReadLayer)
    }

    // A T-bar take holds the tally back until the device reports the layers.
    function test_report_ends_the_take_and_the_tally_goes_out() {
        f_window()
        window.workTime = 3
        window.ptzIpList = ["10.0.0.1", "10.0.0.2", "10.0.0.3"]
        window.windowNav.f_sourceClicked()
        verify(window.publicForm.isMainForm)
        window.layerList = f_list(2, 0)
        window.isTbarTake = true
        window.isTbarTakeFin = false
        f_clearCalls()
        window.gKeyBoardFunc.f_Key_F_ColorSet()
        wait(400)
        compare(f_callsOf("uiprocCommu.setCameraColor"), [])

        f_clearCalls()
        f_report(2, 0, 0, 0, 0, true, false)
        verify(!window.isTbarTake)
        verify(!window.isTbarTakeFin)
        tryVerify(function () { return f_callsOf("uiprocCommu.setCameraColor").length === 3 }, 2000)
        compare(f_callsOf("uiprocCommu.setCameraColor"),
                ["uiprocCommu.setCameraColor(0, " + window.ptz_TALLY_LED_RED_ON + ", \"10.0.0.1\")",
                 "uiprocCommu.setCameraColor(1, " + window.ptz_TALLY_LED_OFF + ", \"10.0.0.2\")",
                 "uiprocCommu.setCameraColor(2, " + window.ptz_TALLY_LED_GREEN_ON + ", \"10.0.0.3\")"])
    }

    // Reports that a setting took: what the window asks for next.
    function test_setting_reports_data() {
        return [
            {"tag": "layer switched on or off", "object": "CUiSwitchSet_VESK_Desktop", "signal": "updatePIPOnOff",
             "args": [1, 1], "asks": ["uiprocSwitch.getLayerABInputInfo()"]},
            {"tag": "PIP model set", "object": "CUiSwitchSet_VESK_Desktop", "signal": "updateSetPIPModelFinish",
             "args": [18], "asks": ["uiprocScene.getAllPstLayerParam()"]},
            {"tag": "PIP model set on the PIP settings page (it asks for its own layer)",
             "object": "CUiSwitchSet_VESK_Desktop", "signal": "updateSetPIPModelFinish", "args": [18],
             "page": "qrc:/MenuForm_PIP_Setting.qml", "only": "uiprocScene.getAllPstLayerParam", "asks": []},
            {"tag": "preset source set, A selected", "object": "CUiSwitchSet_VESK_Desktop",
             "signal": "updateSetPstInputInfoFinish", "args": [0, 2],
             "asks": ["uiprocSwitch.getLayerABInputInfo()", "uiprocScene.getLayerParam(4)"]},
            {"tag": "preset source set, B selected", "object": "CUiSwitchSet_VESK_Desktop", "layers": [1, 2],
             "signal": "updateSetPstInputInfoFinish", "args": [1, 2],
             "asks": ["uiprocSwitch.getLayerABInputInfo()", "uiprocScene.getLayerParam(3)"]},
            {"tag": "preset source set, logo selected", "object": "CUiSwitchSet_VESK_Desktop", "layers": [1, 1],
             "logo": true, "signal": "updateSetPstInputInfoFinish", "args": [0, 2],
             "asks": ["uiprocSwitch.getLayerABInputInfo()"]},
            {"tag": "new format on A's preset source", "object": "CUiInputSet_VESK_Desktop",
             "signal": "updateInputFormat", "args": ["1280x720@60", 2], "asks": ["uiprocScene.getLayerParam(4)"]},
            {"tag": "new format on another input", "object": "CUiInputSet_VESK_Desktop",
             "signal": "updateInputFormat", "args": ["1280x720@60", 1], "asks": []}
        ]
    }

    function test_setting_reports(d) {
        f_window()
        if (d.page)
            window.windowNav.f_loadMenu(d.page)
        var list = f_list((d.layers || [2, 1])[0], (d.layers || [2, 1])[1])
        if (d.logo)
            list[UiprocEnum.E_LAYER_LOGO] = 2
        window.layerList = list
        window.currentLayerIndex = list.indexOf(2)
        window.layerPstA = 2
        window.layerPstB = 0
        f_clearCalls()
        verify(panelcoreProbe.emitSignal(d.object, d.signal, d.args))
        var asked = d.only ? f_callsOf(d.only)
                           : f_calls().filter(function (c) { return /^uiproc(Switch|Scene)\.get/.test(c) })
        compare(asked, d.asks)
    }

    // A picture layer's record: its picture index, on flag, list entry and
    // layer key LED follow the device.
    function test_picture_layer_records_data() {
        var K = UiprocEnum
        return [
            {"tag": "background on", "layer": K.E_LAYER_BG, "onOff": 1, "before": 0, "after": 1,
             "flag": "isBackgroundOpen", "index": "backgroundIndex", "key": K.E_KEY_LAYER_1, "colour": "#00FF00",
             "source": K.E_SIGNAL_BACKGROUND},
            {"tag": "logo off", "layer": K.E_LAYER_LOGO, "onOff": 0, "before": 1, "after": 0, "flag": "isLogoOpen",
             "index": "logoIndex", "key": K.E_KEY_LAYER_4, "colour": "#FFFFFF", "source": K.E_SIGNAL_LOGO},
            {"tag": "selected overlay stays selected", "layer": K.E_LAYER_STILL, "onOff": 1, "before": 2, "after": 2,
             "flag": "isCaptionOpen", "index": "captionIndex", "key": K.E_KEY_LAYER_5, "colour": "#00FF00",
             "source": K.E_SIGNAL_STILL}
        ]
    }

    function test_picture_layer_records(d) {
        f_window()
        var list = [0, 0, 0, 1, 0, 0]
        list[d.layer] = d.before
        window.layerList = list
        window[d.flag] = d.before > 0
        wait(0)
        f_clearCalls()
        var record = {"cropX": 0, "cropY": 0, "cropW": 100, "cropH": 50, "scaleX": 10, "scaleY": 20, "scaleW": 100,
                      "scaleH": 50, "selIndex": 3, "onOff": d.onOff}
        verify(panelcoreProbe.emitSignal("UiprocScene", "sigLayerInfo", [d.layer, record]))
        compare(window[d.index], 3)
        compare(window[d.flag], d.onOff === 1)
        tryVerify(function () { return window.layerList[d.layer] === d.after }, 1000, "the list entry")
        verify(f_callsOf("uiprocDealKeyBoard.setButtonColorByIndex").indexOf(
                   "uiprocDealKeyBoard.setButtonColorByIndex(" + d.key + ", \"" + d.colour + "\")") >= 0)
        compare(f_callsOf("uiprocInput.setSignalSource"), ["uiprocInput.setSignalSource(" + d.source + ", 4)"])
    }

    // While its picture is being changed, the report changes the picture only.
    function test_picture_change_keeps_the_on_flag() {
        f_window()
        window.isLogoOpen = true
        window.isLogoIndexChanging = true
        verify(panelcoreProbe.emitSignal("UiprocScene", "sigLayerInfo", [UiprocEnum.E_LAYER_LOGO,
                   {"scaleX": 0, "scaleY": 0, "scaleW": 10, "scaleH": 10, "selIndex": 5, "onOff": 0}]))
        compare(window.logoIndex, 5)
        verify(window.isLogoOpen)
        verify(!window.isLogoIndexChanging)
    }

    // A layer another client changed on the device, from the copy of its
    // answer that controld sends. Tisk: a preset picture layer set or
    // switched becomes the selected layer and is read; layer B as the PIP
    // layer has the layers read again. Outside the Tisk variant the picture
    // layer is read (its on flag, picture and key follow) and stays
    // unselected; layer B as the PIP layer, or the key switched (the
    // switcher makes B the PIP layer for it), has the layers read again.
    function test_selection_made_elsewhere_data() {
        var K = UiprocEnum
        var reread = ["uiprocSwitch.getPIPmodel()", "uiprocScene.getAllPstLayerParam()"]
        return [
            {"tag": "background picture set", "tisk": true, "frame": [0x92, 0x50, 0, 3, 0], "selected": K.E_LAYER_BG,
             "calls": ["uiprocScene.getLayerParam(5)"]},
            {"tag": "logo switched", "tisk": true, "frame": [0x92, 0x32, 0, 1, 0], "selected": K.E_LAYER_LOGO,
             "calls": ["uiprocScene.getLayerParam(2)"]},
            {"tag": "PIP layer B", "tisk": true, "frame": [0x75, 0x1A, 0, 1, 0], "selected": K.E_LAYER_LAYERA,
             "calls": reread},
            {"tag": "not Tisk: background picture set", "tisk": false, "frame": [0x92, 0x50, 0, 3, 0],
             "selected": K.E_LAYER_LAYERA, "calls": ["uiprocScene.getLayerParam(5)"]},
            {"tag": "not Tisk: logo switched", "tisk": false, "frame": [0x92, 0x32, 0, 0, 0],
             "selected": K.E_LAYER_LAYERA, "calls": ["uiprocScene.getLayerParam(2)"]},
            {"tag": "not Tisk: PIP layer B", "tisk": false, "frame": [0x75, 0x1A, 0, 1, 0],
             "selected": K.E_LAYER_LAYERA, "calls": reread},
            {"tag": "not Tisk: downstream key set", "tisk": false, "frame": [0xF0, 0x16, 0, 12, 0],
             "selected": K.E_LAYER_LAYERA, "calls": reread},
            {"tag": "not Tisk: picture read elsewhere", "tisk": false, "frame": [0x92, 0x51, 0, 3, 0],
             "selected": K.E_LAYER_LAYERA, "calls": []}
        ]
    }

    function test_selection_made_elsewhere(d) {
        f_window()
        window.gIsTisk = d.tisk
        window.layerList = [0, 0, 0, 1, 2, 0]
        window.currentLayerIndex = UiprocEnum.E_LAYER_LAYERA
        f_clearCalls()
        panelcoreProbe.deliverNotification(d.frame[0], d.frame[1], d.frame[2], d.frame[3], d.frame[4])
        compare(window.currentLayerIndex, d.selected)
        compare(f_calls().filter(function (c) {
            return /^uiprocScene\.get(LayerParam|AllPstLayerParam)\(|^uiprocSwitch\.getPIPmodel\(/.test(c)
        }), d.calls)
    }

    // Layer A or B switched on or off by another client (0x75 sub 28 as
    // controld copies its answer): the layer bar's entry and the layer key's
    // LED follow at once; a selected layer switched off is no longer
    // selected and its frame leaves the preset view.
    function test_layer_switched_elsewhere_data() {
        return [
            {"tag": "B on beside selected A", "before": [2, 0], "frame": [1, 1], "after": [2, 1],
             "key": 3, "led": "0, 255, 0"},
            {"tag": "B off beside selected A", "before": [2, 1], "frame": [1, 0], "after": [2, 0],
             "key": 3, "led": "255, 255, 255"},
            {"tag": "selected B off", "before": [1, 2], "frame": [1, 0], "after": [1, 0], "key": 3,
             "led": "255, 255, 255", "frameGone": true},
            {"tag": "A on", "before": [0, 2], "frame": [0, 1], "after": [1, 2], "key": 2, "led": "0, 255, 0"},
            {"tag": "selected B on stays selected", "before": [1, 2], "frame": [1, 1], "after": [1, 2]},
            {"tag": "a layer past B is not reported", "before": [2, 1], "frame": [2, 0], "after": [2, 1]}
        ]
    }

    function test_layer_switched_elsewhere(d) {
        f_window()
        window.workTime = 3
        window.isShowAllPreview = false
        window.layerList = f_list(d.before[0], d.before[1])
        window.currentLayerIndex = window.layerList.indexOf(2)
        window.recPreview.f_setLayerVisible(true)
        f_clearCalls()
        panelcoreProbe.deliverNotification(0x75, 0x1C, d.frame[0], d.frame[1], 0)
        compare(window.layerList, f_list(d.after[0], d.after[1]))
        compare(window.currentLayerIndex, window.layerList.indexOf(2))
        var lamp = "uiprocDealKeyBoard.setButtonColor(" + d.key + ", " + d.led + ","
        if (d.key !== undefined)
            verify(f_callsOf("uiprocDealKeyBoard.setButtonColor").some(function (c) { return c.indexOf(lamp) === 0 }),
                   f_callsOf("uiprocDealKeyBoard.setButtonColor").join("\n"))
        else
            compare(f_callsOf("uiprocSwitch.setLayerConfig"), [], "the list did not change")
        compare(findChild(window.recPreview, "pstLayerFrame").visible, !d.frameGone, "the preset view's frame")
        compare(f_callsOf("uiprocSwitch.getLayerABInputInfo"), d.frame[0] <= 1 ? ["uiprocSwitch.getLayerABInputInfo()"] : [])
    }

    // A view another client loaded: the window reads the layers as after its
    // own load; its own load's answer asks nothing more.
    function test_view_loaded_elsewhere_is_followed() {
        f_window()
        window.loadViewIndex = 2
        window.isLoadSceneing = false
        f_clearCalls()
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateLoadSenceFinish", [5]))
        compare(window.loadViewIndex, 5)
        verify(window.isLoadSceneing && window.isFirstReadLayer)
        for (var call of ["uiprocSwitch.getPIPmodel()", "uiprocScene.getAllPstLayerParam()",
                          "uiprocScene.getAllMediaLayerParam()", "uiprocScene.getDskPara()"])
            verify(f_calls().indexOf(call) >= 0, call)
        f_clearCalls()
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateLoadSenceFinish", [5]))
        compare(f_callsOf("uiprocSwitch.getPIPmodel"), [])
    }

    // Finished sets and takes ask for the state they changed.
    function test_finished_sets_read_again() {
        f_window()
        window.layerList = f_list(0, 2)
        window.currentLayerIndex = layerB
        f_clearCalls()
        verify(panelcoreProbe.emitSignal("CUiSwitchSet_VESK_Desktop", "updateSetPstInputInfoFinish", [0, 3]))
        compare(f_callsOf("uiprocScene.getLayerParam"), ["uiprocScene.getLayerParam(" + layerB + ")"])
        f_clearCalls()
        verify(panelcoreProbe.emitSignal("CUiSwitchSet_VESK_Desktop", "updatePIPOnOff", [1, 1]))
        compare(f_callsOf("uiprocSwitch.getLayerABInputInfo"), ["uiprocSwitch.getLayerABInputInfo()"])
        verify(panelcoreProbe.emitSignal("CUiSwitchSet_VESK_Desktop", "updateCurrentLayerFull", [true, false]))
        verify(window.layerAFull && !window.layerBFull)
        f_clearCalls()
        verify(panelcoreProbe.emitSignal("CUiSwitchSet_VESK_Desktop", "updateSwitchMode", []))
        tryVerify(function () { return f_callsOf("uiprocSwitch.getPIPmodel").length === 1 }, 2000, "read after a take")
        verify(window.isFirstReadLayer)
    }

    // The joystick moves the selected layer on the PIP page too (the layer
    // bar takes it on every page that edits layers).
    function test_joystick_on_the_pip_page() {
        f_window()
        window.isShowAllPreview = false
        window.windowNav.f_loadMenu("qrc:/MenuForm_PIP.qml")
        tryVerify(function () { return window.publicForm.isPipForm && window.currentMenuForm !== null }, 3000)
        window.layerList = f_list(2, 0)
        window.currentLayerIndex = layerA
        window.isLayerClick = true
        window.mainformLayerBar.f_setRect(true, {"x": 500, "y": 300, "w": 640, "h": 360})
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonBarXY", [0x01, 5, 0]))
        compare(window.tlayerAX, 510)
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonBarXY", [0x10, 0, 5]))
        compare(window.tlayerAY, 290)
        tryCompare(window, "layerAX", 510, 5000)
        tryCompare(window, "layerAY", 290, 5000)
    }
}
