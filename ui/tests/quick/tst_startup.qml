import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// Start-up of the window: what it asks the library when it is completed and
// on each start-up tick, per build variant; the factory-reset and NDI rows;
// the stored layer list and the brightness after an update.
WindowTestCase {
    name: "StartUp"

    readonly property string volumes: "[0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]"

    // Variants by what the library answers at start.
    readonly property var common: ({})
    readonly property var tisk: ({"CUiSystemSet_VESK_Desktop.getDevVersion": 1})
    readonly property var sdi: ({"CUiSystemSet_VESK_Desktop.getVersionType": UiprocEnum.E_VT_CUSTOM_SDI})
    readonly property var vqx: ({"CUiSystemSet_VESK_Desktop.getVersionType": UiprocEnum.E_VT_CUSTOM_VQX})
    readonly property var tiskNoSdi: ({"CUiSystemSet_VESK_Desktop.getDevVersion": 1,
                                       "CUiSystemSet_VESK_Desktop.getVersionType": UiprocEnum.E_VT_CUSTOM_NO_SDI})

    function f_started(returns) {
        var w = f_window(returns)
        wait(0)  // the version type is answered by signal
        f_clearCalls()
        return w
    }

    // The calls of tick n.
    function f_tick(n) {
        window.workTime = n - 1
        f_clearCalls()
        window.f_startupTick()
        return f_calls()
    }

    readonly property var tick1: [
        "uiprocSys.getDisplayBrightness()",
        "uiprocGetImageShareData.getShareImageData()",
        "uiprocGetImageShareData.getShareImageDataSub()",
        "uiprocGetImageShareData.getShareImageDataSub1()",
        "uiprocGetImageShareData.getShareImageDataSub2()",
        "uiprocGetImageShareData.getShareImageDataSub3()",
        "uiprocGetImageShareData.getShareImageDataSub4()",
        "uiprocGetImageShareData.getShareImageDataSub5()",
        "uiprocSwitch.getLayerConfig()",
        "uiprocSwitch.setPIPLayer(0, true)",
        "uiprocSwitch.getPIPmodel()",
        "uiprocOutput.getOutputFormat()",
        "uiprocOutput.getOutputLayer()",
        "uiprocTrans.getWorkModel()",
        "uiprocSwitch.getTBarValue()",
        "uiprocScene.getAllPstLayerParam()",
        "uiprocMcu.f_getSNToolVerSion()",
        "uiprocMcu.getKovaSn()",
        "uiprocScene.getSceneControlTime()",
        "uiprocScene.getSceneControlOnOff()",
        "uiprocScene.getCurrSceneIndexFromDev()",
        "uiprocDealKeyBoard.getButtonColor(255)",
        "uiprocDealSdk.setRecordEnable(false, 1920, 1080)",
        "uiprocScene.getDskPara()",
        "uiprocTrans.getEffectMode()"]
    // Tick 2 shows the layer keys by the stored list as tick 1 read it (the
    // default: layer A selected, layer B on), keys 6 to 1 for entries 0 to 5.
    readonly property var tick2: [
        "uiprocDealKeyBoard.setButtonColor(6, 255, 255, 255, false)",
        "uiprocDealKeyBoard.setButtonColor(5, 255, 255, 255, false)",
        "uiprocDealKeyBoard.setButtonColor(4, 255, 255, 255, false)",
        "uiprocDealKeyBoard.setButtonColor(3, 0, 255, 0, false)",
        "uiprocDealKeyBoard.setButtonColorAndTypeByIndex(3, \"#00FF00\", " + UiprocEnum.E_LED_LIGHT_ON + ", false)",
        "uiprocDealKeyBoard.setButtonColor(2, 0, 0, 255, false)",
        "uiprocDealKeyBoard.setButtonColorAndTypeByIndex(2, \"#0000FF\", " + UiprocEnum.E_LED_LIGHT_FLASH2 + ", false)",
        "uiprocDealKeyBoard.setButtonColor(1, 255, 255, 255, false)",
        "uiprocOutput.getSteamParam()",
        "uiprocDealSdk.setRtmpParams(0, 0, 2048, 1920, 1080, 60, 30, 90, 0)",
        "uiprocDealSdk.getStreamEnable()",
        "uiprocDealKeyBoard.setButtonColorByIndex(" + UiprocEnum.E_KEY_ONAIR + ", \"#FFFFFF\")",
        "uiprocSwitch.setRecordTimeStart(" + UiprocEnum.E_PVW_SWITCH_STOP + ", " + UiprocEnum.E_PVW_SWITCH_STREAM + ")",
        "uiprocDealSdk.td_getUdiskExist()",
        "uiprocPublic.initPath(false)"]
    readonly property var tick3: ["uiprocSys.initNtpdService()", "uiprocSys.setDisplayBrightness(80)"]
    readonly property var tick4: ["uiprocScene.getAllMediaLayerParam()"]

    function f_tick5(onOffChannels) {
        var calls = ["uiprocAudio.getAudioBarType()"]
        for (var i = 0; i <= 10; ++i) {
            if (i < 4)
                calls.push("uiprocAudio.getAFVOnoff(" + i + ")")
            calls.push("uiprocAudio.getAudioVolumn(" + i + ")")
        }
        calls.push("uiprocAudio.getAudioMixChannel(0)", "uiprocAudio.getAudioMixChannel(1)")
        onOffChannels.forEach(function (c) { calls.push("uiprocAudio.getAudioOnOff(" + c + ")") })
        return calls.concat(["uiprocAudio.getHDMIOnoff(0)", "uiprocAudio.getHDMIOnoff(1)", "uiprocAudio.getAudioDelay(5)",
                             "uiprocAudio.getAudioDelay(0)", "uiprocSys.getDevTemp()", "uiprocSys.setSDKInitTime(8)",
                             "uiprocSys.getUsb2Mode()"])
    }

    function f_tick6(version, asksUpdate) {
        var calls = ["uiprocSys.setDeviceBaseInfoByKey(\"VER\", \"" + version + "\")",
                     "uiprocSys.setDeviceBaseInfoByKey(\"currentSoftwareVersion\", \"24.1.0\")",
                     "uiprocSys.startSystemWorkTime()"]
        return asksUpdate ? calls.concat(["uiprocSys.getSystemUpdate()"]) : calls
    }

    readonly property var tick14: ["uiprocSys.getAudioValueFromQml(" + volumes + ")"]
    readonly property var tick15: ["uiprocSys.checkFactoryReset()", "uiprocOutput.getNDIPushStreamParams()"]

    function test_ticks_data() {
        var steam = {"CUiOutputSet_VESK_Desktop.getSteamParam": {"birate": 2048, "rotation": 90}}
        function variant(base) {
            var r = {}
            for (var k in base) r[k] = base[k]
            for (var s in steam) r[s] = steam[s]
            return r
        }
        var commonTicks = {1: tick1, 2: tick2, 3: tick3, 4: tick4, 5: f_tick5([8, 9, 10]), 6: f_tick6("3.1.0", false),
                           7: [], 13: [], 14: tick14, 15: tick15, 16: [], 30: [], 31: ["uiprocSys.getNetStatus()"]}
        function changed(changes) {
            var t = {}
            for (var k in commonTicks) t[k] = commonTicks[k]
            for (var c in changes) t[c] = changes[c]
            return t
        }
        return [
            {"tag": "common", "returns": variant(common), "ticks": commonTicks},
            {"tag": "tisk", "returns": variant(tisk), "ticks": changed({5: f_tick5([6, 4, 8, 5, 8, 9, 10]),
                                                                        6: f_tick6("2.4.0", false)})},
            {"tag": "sdi", "returns": variant(sdi), "ticks": changed({6: f_tick6("1.3.0", true),
                                                                      16: ["uiprocInput.getInput5Source()"]})},
            {"tag": "vqx", "returns": variant(vqx), "ticks": commonTicks},
            {"tag": "tisk-no-sdi", "returns": variant(tiskNoSdi),
             "ticks": changed({5: f_tick5([6, 4, 8, 5, 8, 9, 10]), 6: f_tick6("1.2.0", false),
                            16: ["uiprocInput.saveInput5Source(1)", "uiprocDealSdk.changeInput5Source(1)"]})}
        ]
    }

    function test_ticks(data) {
        f_started(data.returns)
        for (var n in data.ticks)
            compare(f_tick(parseInt(n, 10)), data.ticks[n], "tick " + n)
    }

    // ONAIR pressed before tick 2 (the program still starting): the engine
    // streams, and what tick 2 sends for the stream's clock (0x68 sub 150,
    // clock 1; state 0 stops it) leaves it running on the switcher. Nothing
    // pressed: it is stopped there.
    function test_tick_two_sends_the_streams_own_state_data() {
        return [{"tag": "ONAIR pressed while starting", "onAir": true, "state": 1},
                {"tag": "nothing pressed", "onAir": false, "state": 0}]
    }

    function test_tick_two_sends_the_streams_own_state(data) {
        f_started(common)
        f_tick(1)
        if (data.onAir)
            f_press(UiprocEnum.E_KEY_ONAIR)
        f_tick(2)
        var clock = f_records().filter(function (r) { return r[0] === 0x68 && r[1] === 150 && r[3] === 1 })
        var streaming = window.streamCheck
        window.f_StremBtnClick(false)  // the engine's switch outlives the window
        compare(streaming, data.onAir)
        compare(clock, [[0x68, 150, data.state, 1, 0]])
    }

    function test_the_timer_stops_after_the_first_tick_past_thirty() {
        f_started(common)
        window.windowStart.tickMs = 1
        window.workTime = 29
        window.windowStart.tickTimer.start()
        tryCompare(window.windowStart.tickTimer, "running", false, 2000)
        compare(window.workTime, 31)
        compare(f_callsOf("uiprocSys.getNetStatus"), ["uiprocSys.getNetStatus()"])
    }

    function test_window_completed_asks_in_order() {
        panelcoreProbe.clear()
        panelcoreProbe.resetStore()
        var component = Qt.createComponent("qrc:/main.qml")
        window = component.createObject(null)
        window.windowStart.tickTimer.stop()
        var biz = ["uiprocMcu.connectBIZ()"].concat(["uiprocSys", "uiprocSwitch", "uiprocAudio", "uiprocTrans",
            "uiprocInput", "uiprocOutput", "uiprocCommu", "uiprocLogo", "uiprocScene", "uiprocAnswerWeb",
            "uiprocDealKeyBoard", "uiprocLedSet", "uiprocDealDevContol"].map(function (o) { return o + ".bizConnect()" }))
        compare(f_calls(), ["uiProc.getLanguageType()", "uiprocSys.isDeviceForNDI()", "uiprocSys.getVersionType()",
                            "uiprocGetImageShareData.getShareImageAllData()"].concat(biz).concat([
                            "uiprocSys.getFan()", "uiprocSys.getDisplayBrightness()", "uiprocSys.getKeyBrightness()",
                            "uiprocSys.getTbarTop()", "uiprocSys.getTbarBottom()", "uiprocSys.getDevVersion()",
                            "uiprocSys.getWaitTime()", "uiprocSwitch.getPIPmodelConfig()", "uiprocSys.getPTZConfig()",
                            "uiprocSys.cleanUpdatePath()", "uiprocDealSdk.getSDKVersion()", "uiprocSys.getStandBy()",
                            // the multiview on the home page
                            "uiprocGetImageShareData.setSpeed(200000)",
                            "uiprocGetImageShareData.setZarkenoPopMode(2)",
                            // the home page reads its picture tiles
                            "uiprocInput.getSignalSource(4)",
                            "uiProc.initLedConnect(0)",
                            // the status bar, with no address known
                            "uiprocSys.getDeviceIp()"]))
        verify(window.isShowAllPreview)
        verify(window.publicForm.isMainForm)
        verify(window.publicForm.isBgShowAllPreviewForm)
        compare(window.mLayerInfo.layerPstArr.length, 2)
        compare(window.mLayerInfo.layerPstArr[1].scaleW, 0)
        verify(!window.delayEnable)
        window.destroy()
        wait(0)
        compare(f_calls().slice(-14), ["uiprocMcu.disconnectBIZ()"].concat(biz.slice(1).map(function (c) {
            return c.replace("bizConnect", "bizDisconnect") })))
        window = null
    }

    function test_configuration_is_read_into_the_window() {
        f_started({"CUiSystemSet_VESK_Desktop.getTbarTop": 1000, "CUiSystemSet_VESK_Desktop.getTbarBottom": 20,
                   "CUiSystemSet_VESK_Desktop.getPTZConfig": ["2", "10.0.0.5", "10.0.0.6"],
                   "CUiSystemSet_VESK_Desktop.getWaitTime": 30, "CUiSwitchSet_VESK_Desktop.getPIPmodelConfig": 5})
        compare(window.tbarTop, 1000)
        compare(window.tbarBottom, 20)
        compare(window.ptzIpList, ["10.0.0.5", "10.0.0.6"])
        compare(window.waitTime, 30)
        compare(window.lastPIPMode, 5)
        verify(!window.gIsTisk)
        compare(f_tick(14), ["uiprocCommu.setCameraIndex(0)", "uiprocCommu.initCameraTimes(\"10.0.0.5\", 1)",
                             "uiprocCommu.setCameraIndex(1)", "uiprocCommu.initCameraTimes(\"10.0.0.6\", 2)",
                             "uiprocSys.getPTZTypeByIndex(0)", "uiprocSys.getPTZFocusByIndex(0)",
                             "uiprocSys.getPTZTypeByIndex(1)", "uiprocSys.getPTZFocusByIndex(1)",
                             "uiprocSys.getAudioValueFromQml(" + volumes + ")"])
    }

    // After an update the library reports brightness -1: tick 1 sets 80 and tick 3 sends 80, not -1.
    function test_brightness_after_an_update() {
        f_started({"CUiSystemSet_VESK_Desktop.getDisplayBrightness": -1})
        compare(window.screenBright, -1)
        var calls = f_tick(1)
        compare(calls.slice(0, 2), ["uiprocSys.getDisplayBrightness()", "uiprocSys.setDisplayBrightness(80)"])
        compare(f_tick(3), ["uiprocSys.initNtpdService()", "uiprocSys.setDisplayBrightness(80)"])
    }

    function test_stored_layer_list_data() {
        return [
            {"tag": "valid, layer B selected", "stored": ["0", "1", "0", "2", "1", "0"], "list": [0, 1, 0, 2, 1, 0],
             "pipLayer": 1},
            {"tag": "nothing selected", "stored": ["1", "0", "0", "1", "1", "0"], "list": [1, 0, 0, 1, 1, 0],
             "pipLayer": 0},
            {"tag": "five entries", "stored": ["0", "0", "0", "1", "2"], "list": [0, 0, 0, 1, 2, 0], "pipLayer": 0},
            {"tag": "two selected", "stored": ["2", "0", "0", "1", "2", "0"], "list": [0, 0, 0, 1, 2, 0], "pipLayer": 0},
            {"tag": "three", "stored": ["0", "0", "3", "1", "2", "0"], "list": [0, 0, 0, 1, 2, 0], "pipLayer": 0},
            {"tag": "negative", "stored": ["0", "-1", "0", "1", "2", "0"], "list": [0, 0, 0, 1, 2, 0], "pipLayer": 0},
            {"tag": "text", "stored": ["0", "abc", "0", "1", "2", "0"], "list": [0, 0, 0, 1, 2, 0], "pipLayer": 0},
            {"tag": "fraction", "stored": ["0", "1.5", "0", "1", "2", "0"], "list": [0, 0, 0, 1, 2, 0], "pipLayer": 0},
            {"tag": "empty", "stored": [], "list": [0, 0, 0, 1, 2, 0], "pipLayer": 0}
        ]
    }

    function test_stored_layer_list(data) {
        f_started({"CUiSwitchSet_VESK_Desktop.getLayerConfig": data.stored})
        var calls = f_tick(1)
        compare(window.layerList, data.list)
        compare(window.currentLayerIndex, data.list.indexOf(2))
        verify(calls.indexOf("uiprocSwitch.setPIPLayer(" + data.pipLayer + ", true)") >= 0, calls.join("\n"))
    }

    function test_factory_reset_on_the_first_start() {
        f_started({"CUiSystemSet_VESK_Desktop.checkFactoryReset": true})
        compare(f_tick(15), ["uiprocSys.checkFactoryReset()", "uiprocSwitch.setPIPmodel(19, true)",
                             "uiprocSwitch.setSwitchMode(0, 1)", "uiprocSwitch.setPIPmodel(19, true)",
                             "uiprocLogo.initDefultBG()", "uiprocOutput.getNDIPushStreamParams()"])
        verify(window.isBackgroundOpen)
        tryVerify(function () { return window.layerList[UiprocEnum.E_LAYER_BG] === 1 }, 1000,
                  "the background layer is on in the list")
    }

    function test_ndi_sender_is_off_after_start_data() {
        return [
            {"tag": "on at power-off", "params": {"state": true, "gop": 60, "bps": 8000, "isH265": true},
             "written": ["uiprocOutput.setNDIPushStreamParams({bps: 8000, gop: 60, isH265: true, state: false})"]},
            {"tag": "off", "params": {"state": false, "gop": 60, "bps": 8000, "isH265": true}, "written": []}
        ]
    }

    function test_ndi_sender_is_off_after_start(data) {
        f_started({"CUiOutputSet_VESK_Desktop.getNDIPushStreamParams": data.params})
        f_tick(15)
        compare(f_callsOf("uiprocOutput.setNDIPushStreamParams"), data.written)
    }

    function test_sdi_update_asks_for_a_factory_reset_once_answered() {
        f_started({"CUiSystemSet_VESK_Desktop.getVersionType": UiprocEnum.E_VT_CUSTOM_SDI,
                   "CUiSystemSet_VESK_Desktop.getSystemUpdate": true})
        f_tick(6)
        var box = window.messageBox
        verify(box.visible)
        compare(box.messageId, 131)
        compare(box.text, "Please manually perform a factory reset!")
        mouseClick(f_item("messageRightButton"))
        verify(window.isFactoring)
        compare(f_calls().slice(-3), ["uiprocSys.setSystemUpdate(false)",
                                      "uiprocGetImageShareData.stopShareImageData()", "uiprocSys.setFactoryUpdate()"])
    }

    SignalSpy {
        id: netSpy
        signalName: "sigNetStatus"
    }

    function test_network_up_at_start_asks_for_the_cloud_binding_data() {
        return [
            {"tag": "no bound URL", "up": true, "url": "", "calls": ["uiprocAnswerWeb.getBindVerifyCode()",
                                                                     "uiprocOutput.getStreamBindUrl()",
                                                                     "uiprocAnswerWeb.getBindStreamUrl()"]},
            {"tag": "bound URL", "up": true, "url": "rtmp://x/y",
             "calls": ["uiprocAnswerWeb.getBindVerifyCode()", "uiprocOutput.getStreamBindUrl()"]},
            {"tag": "down", "up": false, "url": "", "calls": []}
        ]
    }

    function test_network_up_at_start_asks_for_the_cloud_binding(data) {
        f_started({"CUiOutputSet_VESK_Desktop.getStreamBindUrl": data.url,
                   "CUiSystemSet_VESK_Desktop.getNetStatus": data.up})
        verify(panelcoreProbe.emitSignal("CUiSystemSet_VESK_Desktop", "sigNetStatus", [true]))
        compare(f_calls(), [], "an answer to another page's question")
        compare(f_tick(window.windowStart.lastTick + 2), ["uiprocSys.getNetStatus()"])
        f_clearCalls()
        wait(0)  // the answer
        compare(f_calls(), data.calls)
        window.windowStart.bindWindowSeconds = 0
        f_tick(window.windowStart.lastTick + 2)
        f_clearCalls()
        wait(0)
        compare(f_calls(), [], "only within the start-up's window")
    }
}
