import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// Remote control from the web page and the cloud, applied as the operator's
// own actions, with the records from outside checked first; scene loads.
WindowTestCase {
    name: "Remote"

    function f_started(returns) {
        f_window(returns)
        wait(0)
        f_clearCalls()
    }

    function test_f3_with_layer_b_selected_sets_its_preset_source() {
        f_started()
        window.layerList = [0, 0, 0, 2, 1, 0]
        window.currentLayerIndex = UiprocEnum.E_LAYER_LAYERB
        f_remote("sigYarroBtnClick", [UiprocEnum.E_KEY_F3, 1])
        compare(f_callsOf("uiprocSwitch.setPstInputInfo"), ["uiprocSwitch.setPstInputInfo(1, 2)"])
        compare(f_callsOf("uiprocScene.getLayerParam"), ["uiprocScene.getLayerParam(" + UiprocEnum.E_LAYER_LAYERB + ")"])
        var leds = f_callsOf("uiprocDealKeyBoard.setButtonColor")
        compare(leds.length, 10)
        compare(leds[8], "uiprocDealKeyBoard.setButtonColor(" + UiprocEnum.E_KEY_F3 + ", 0, 255, 0, false)")
        compare(leds[9], "uiprocDealKeyBoard.setButtonColor(255, 255, 255, 255, true)")
    }

    function test_remote_source_keys_data() {
        var K = UiprocEnum
        return [
            {"tag": "F1 layer A", "key": K.E_KEY_F1, "layer": K.E_LAYER_LAYERA, "calls": ["uiprocSwitch.setPstInputInfo(0, 0)"]},
            {"tag": "F5", "key": K.E_KEY_F5, "layer": K.E_LAYER_LAYERA, "calls": ["uiprocSwitch.setPstInputInfo(0, 4)"]},
            {"tag": "F6 switches nothing", "key": K.E_KEY_F6, "layer": K.E_LAYER_LAYERA, "calls": []},
            {"tag": "PGM key, other variant", "key": K.E_KEY_PGM_2, "layer": K.E_LAYER_LAYERA, "calls": []},
            {"tag": "Tisk PGM 2 layer B", "key": K.E_KEY_PGM_2, "layer": K.E_LAYER_LAYERB, "tisk": true,
             "calls": ["uiprocSwitch.setPgmInputInfo(1, 1)"]},
            {"tag": "Tisk PST 5", "key": K.E_KEY_PST_5, "layer": K.E_LAYER_LAYERA, "tisk": true,
             "calls": ["uiprocSwitch.setPstInputInfo(0, 4)"]},
            {"tag": "Tisk F1 switches nothing", "key": K.E_KEY_F1, "layer": K.E_LAYER_LAYERA, "tisk": true, "calls": []}
        ]
    }

    function test_remote_source_keys(data) {
        f_started(data.tisk ? {"CUiSystemSet_VESK_Desktop.getDevVersion": 1} : {})
        window.currentLayerIndex = data.layer
        f_remote("sigYarroBtnClick", [data.key, 1])
        compare(f_calls().filter(function (c) { return /^uiprocSwitch\.set(Pst|Pgm)InputInfo/.test(c) }), data.calls)
        if (data.tisk && data.calls.length > 0)
            compare(f_calls().slice(-3), ["uiprocSwitch.getPIPmodel()", "uiprocScene.getAllPstLayerParam()",
                                          "uiprocSwitch.getLayerABInputInfo()"])
    }

    function test_remote_record_without_a_disk_starts_nothing() {
        f_started()
        f_remote("sigSetStreamAndRecord", [1, 0])
        verify(window.messageBox.visible)
        compare(window.messageBox.text, "UDisk can't find or no enough!")
        compare(f_callsOf("uiprocDealSdk.setRecordEnable"), [])
        compare(f_callsOf("uiprocSys.setSyetemMJson"), [])
        verify(!window.recordCheck)
    }

    function test_remote_record_and_stream() {
        f_started({"UiprocDealSdk.td_getUdiskExist": true, "UiprocDealSdk.getUdiskEnough": true,
                   "CUiSystemSet_VESK_Desktop.getUseStreamConfig": ["rtmp://a/live/1"]})
        f_remote("sigSetStreamAndRecord", [1, 0])
        compare(f_callsOf("uiprocSys.setSyetemMJson"), ["uiprocSys.setSyetemMJson(0, \"\", -1, true)"])
        compare(f_callsOf("uiprocDealSdk.setRecordEnable"), ["uiprocDealSdk.setRecordEnable(true, 1920, 1080)"])
        f_remote("sigSetStreamAndRecord", [1, 1])
        verify(window.streamCheck)
        compare(f_callsOf("uiprocDealStream.setStreamUrlList"), ["uiprocDealStream.setStreamUrlList([\"rtmp://a/live/1\"])"])
        f_remote("sigSetStreamAndRecord", [0, 1])
        verify(!window.streamCheck)
        compare(f_callsOf("uiprocDealSdk.setStreamEnable"), ["uiprocDealSdk.setStreamEnable(true)",
                                                              "uiprocDealSdk.setStreamEnable(false)"])
    }

    function test_remote_chroma_key_data() {
        return [
            {"tag": "on", "info": {"onOff": true, "mode": 2, "hmax": 1984, "hmin": 1600, "adjust": 200},
             "text": "1-2-0-0-1984-0-1600-0-200-0"},
            {"tag": "off as text numbers", "info": {"onOff": false, "mode": "3", "hmax": "1232", "hmin": "560", "adjust": "0"},
             "text": "0-3-0-0-1232-0-560-0-0-0"},
            {"tag": "not a number", "info": {"onOff": true, "mode": "abc", "hmax": 1, "hmin": 1, "adjust": 1}, "text": ""},
            {"tag": "missing field", "info": {"onOff": true, "mode": 1, "hmax": 1, "adjust": 1}, "text": ""},
            {"tag": "fraction", "info": {"onOff": true, "mode": 1, "hmax": 1.5, "hmin": 1, "adjust": 1}, "text": ""}
        ]
    }

    function test_remote_chroma_key(data) {
        f_started()
        var before = window.currentLayerIndex
        f_remote("sigChangDskInfo", [data.info])
        compare(f_callsOf("uiprocScene.setDskPara"), data.text ? ["uiprocScene.setDskPara(\"" + data.text + "\")"] : [])
        compare(window.currentLayerIndex, data.text ? UiprocEnum.E_LAYER_LAYERB : before,
                "layer B is selected on the layer bar")
        compare(f_callsOf("uiprocSwitch.setPIPLayer"), data.text ? ["uiprocSwitch.setPIPLayer(1, true)"] : [])
    }

    function test_remote_output_format_data() {
        return [
            {"tag": "portrait", "format": "1080x1920@60", "set": true, "size": [1080, 1920], "area": [656, 0, 608, 1080]},
            {"tag": "1280x720", "format": "1280x720@50", "set": true, "size": [1280, 720], "area": [0, 0, 1920, 1080]},
            {"tag": "text", "format": "abc", "set": false},
            {"tag": "zero width", "format": "0x1080@60", "set": false},
            {"tag": "no rate", "format": "1920x1080", "set": false},
            {"tag": "no such format", "format": "1921x1080@60", "set": false}
        ]
    }

    function test_remote_output_format(data) {
        f_started()
        f_remote("sigChangOutputParams", [{"pgmMode": 1, "pvwMode": "2", "outputFormat": data.format}])
        compare(f_callsOf("uiprocOutput.setOutputLayer"), ["uiprocOutput.setOutputLayer(0, 1)",
                                                           "uiprocOutput.setOutputLayer(1, 2)"])
        var set = f_callsOf("uiprocOutput.setOutputFormat")
        compare(set.length > 0 && window.isOutputSetting, data.set)
        if (data.set) {
            compare([window.resolution_W, window.resolution_H], data.size)
            compare([window.resolution_MinX, window.resolution_MinY, window.resolution_MaxW, window.resolution_MaxH], data.area)
        } else {
            compare([window.resolution_W, window.resolution_H], [1920, 1080])
        }
    }

    function test_remote_output_change_waits_for_the_running_one() {
        f_started()
        window.isOutputSetting = true
        f_remote("sigChangOutputParams", [{"pgmMode": 0, "pvwMode": 0, "outputFormat": "1280x720@60"}])
        compare(f_callsOf("uiprocOutput.setOutputFormat"), [])
        compare(f_callsOf("uiprocOutput.setOutputLayer").length, 2)
    }

    function test_remote_layer_record_data() {
        var a = {"index": 0, "scaleX": 960, "scaleY": 540, "scaleW": 960, "scaleH": 540,
                 "cropX": 0, "cropY": 0, "cropW": 1920, "cropH": 1080}
        function withField(name, value) {
            var r = {}
            for (var k in a) r[k] = a[k]
            r[name] = value
            return r
        }
        return [
            {"tag": "layer A", "info": a, "sent": true, "rect": [960, 540, 960, 540]},
            {"tag": "layer B", "info": withField("index", 1), "sent": true, "rect": [960, 540, 960, 540], "b": true},
            {"tag": "text", "info": withField("scaleX", "abc"), "sent": false},
            {"tag": "NaN", "info": withField("scaleW", NaN), "sent": false},
            {"tag": "negative", "info": withField("scaleY", -10), "sent": false},
            {"tag": "past the right edge", "info": withField("scaleW", 1000), "sent": false},
            {"tag": "crop past the bottom", "info": withField("cropH", 1200), "sent": false},
            {"tag": "missing field", "info": withField("cropW", undefined), "sent": false},
            {"tag": "unknown index", "info": withField("index", 7), "sent": false},
            {"tag": "background accepted, nothing sent", "info": withField("index", 12), "sent": false}
        ]
    }

    function test_remote_layer_record(data) {
        f_started()
        f_remote("sigChangeLayerInfo", [data.info])
        compare(f_callsOf("uiprocScene.setLayerParam").length, data.sent ? 1 : 0)
        if (!data.sent)
            return
        var rect = data.b ? [window.layerBX, window.layerBY, window.layerBW, window.layerBH]
                          : [window.layerAX, window.layerAY, window.layerAW, window.layerAH]
        compare(rect, data.rect)
        compare(window.tlayerAW, window.layerAW)
        compare(window.tlayerBW, window.layerBW)
        compare(window.mLayerInfo.layerPstArr[data.b ? 1 : 0].scaleX, 960)
        compare(f_records().filter(function (r) { return r[0] === 0xF0 && r[1] === 0x01 }),
                [[0xF0, 0x01, data.b ? 1 : 0, 20, 0]], "the layer block goes to the device")
    }

    function test_remote_layer_record_on_a_portrait_output() {
        f_started()
        window.resolution_W = 1080
        window.resolution_H = 1920
        window.publicFunc.f_updateUIResolution()
        f_remote("sigChangeLayerInfo", [{"index": 0, "scaleX": 540, "scaleY": 960, "scaleW": 540, "scaleH": 960,
                                         "cropX": 0, "cropY": 0, "cropW": 1080, "cropH": 1920}])
        // x = scaleX * MaxW / W + MinX, y = scaleY * MaxH / H + MinY, and the sizes alike.
        compare([window.layerAX, window.layerAY, window.layerAW, window.layerAH], [960, 540, 304, 540])
    }

    function test_remote_logo_position() {
        f_started()
        f_remote("sigChangeLayerInfo", [{"index": 10, "scaleX": 100, "scaleY": 50}])
        compare(f_calls(), ["uiprocLogo.setMaterialPosX(" + UiprocEnum.E_LAYER_LOGO + ", 100)",
                            "uiprocLogo.setMaterialPosY(" + UiprocEnum.E_LAYER_LOGO + ", 50)"])
        compare(window.mLayerInfo.layerLogo.scaleX, 100)
    }

    function test_remote_audio_values_data() {
        function values(v) {
            return {"audiInfoIn": [{"voiceValue": v}, {"voiceValue": "20"}, {"voiceValue": "30"}, {"voiceValue": "40"},
                                   {"voiceValue": "50"}],
                    "audioInfoMic": {"audioMic": [{"voiceValue": "60"}]}, "audioInfoOut": [{"voiceValue": "90"}]}
        }
        return [
            {"tag": "integers", "info": values("10"), "volumes": [10, 20, 30, 40, 50, 0, 60, 0, 0, 90, 90]},
            {"tag": "100", "info": values("100"), "volumes": [100, 20, 30, 40, 50, 0, 60, 0, 0, 90, 90]},
            {"tag": "101", "info": values("101"), "volumes": null},
            {"tag": "negative", "info": values("-1"), "volumes": null},
            {"tag": "text", "info": values("abc"), "volumes": null},
            {"tag": "fraction", "info": values("1.5"), "volumes": null}
        ]
    }

    SignalSpy {
        id: fromWeb
        signalName: "setAudioVolumnFromWeb"
    }

    function test_remote_audio_values(data) {
        f_started()
        fromWeb.target = window
        fromWeb.clear()
        f_remote("sigSetAudioValues", [data.info])
        compare(window.volumeNumArr, data.volumes || [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0])
        compare(fromWeb.count, data.volumes ? 1 : 0)
    }

    // A burst of T-bar positions: one send, the delay after the last, with the last position.
    // (The delay is the screens' 300 ms; the test stretches it so that a loaded
    // machine cannot split the burst.)
    function test_remote_tbar_burst() {
        f_started()
        compare(window.windowRemote.tbarDelayMs, 300)
        window.windowRemote.tbarDelayMs = 1000
        var values = [100, 300, 500, 700, 900]
        for (var i = 0; i < values.length; ++i) {
            f_remote("sigSetTBarValueDelay", [values[i]])
            wait(100)
        }
        var last = Date.now()
        compare(f_callsOf("uiprocSwitch.updateTBarValueFromYarro"), [])
        tryVerify(function () { return f_callsOf("uiprocSwitch.updateTBarValueFromYarro").length > 0 }, 5000)
        verify(Date.now() - last >= 850, "not before the burst settled")
        wait(300)
        compare(f_callsOf("uiprocSwitch.updateTBarValueFromYarro"), ["uiprocSwitch.updateTBarValueFromYarro(900, true)"])
        compare(f_records().filter(function (r) { return r[0] === 0x78 }), [[0x78, 0x08, 900 & 0xFF, 900 >> 8, 0]])
    }

    function test_scene_load_data() {
        // The scene keys follow the load: every scene reads as stored here, scene 3 is on preset.
        var sceneKeys = []
        for (var i = 0; i < 10; ++i)
            sceneKeys.push("uiprocSys.getSceneImage(" + i + ")")
        sceneKeys.push("uiprocDealKeyBoard.setPresetColorTiskByList([\"#00FF00\", \"#00FF00\", \"#00FF00\", "
                       + "\"#FF0000\", \"#00FF00\", \"#00FF00\", \"#00FF00\", \"#00FF00\", \"#00FF00\", \"#00FF00\"], "
                       + "[\"1\", \"1\", \"1\", \"1\", \"1\", \"1\", \"1\", \"1\", \"1\", \"1\"])")
        return [
            {"tag": "stored", "image": "file:///scene3.png", "calls": [
                "uiprocSys.getSceneImage(3)", "uiprocScene.setCurrSceneIndex(3)"].concat(sceneKeys).concat([
                "uiprocSwitch.getPIPmodel()", "uiprocScene.getAllPstLayerParam()",
                "uiprocScene.getAllMediaLayerParam()", "uiprocScene.getDskPara()"])},
            {"tag": "empty", "image": "", "calls": ["uiprocSys.getSceneImage(3)"]}
        ]
    }

    function test_scene_load(data) {
        f_started({"CUiSystemSet_VESK_Desktop.getSceneImage": data.image})
        window.isEdited = true
        f_remote("sigLoadScene", [3])
        compare(f_calls(), data.calls)
        compare(window.loadViewIndex, data.image ? 3 : 0)
        compare(window.isLoadSceneing, data.image !== "")
        compare(window.isEdited, data.image === "")
    }

    function test_operation_mode_and_layer_selection() {
        f_started()
        f_remote("sigChangeOperationMode", [1])
        compare(f_calls(), ["uiprocTrans.setWorkModel(1)", "uiprocTrans.setEffectModeConfig(1)"])
        compare([window.effectMode, window.realEffectMode], [1, 1])
        window.layerList = [0, 0, 0, 1, 2, 0]
        f_clearCalls()
        f_remote("sigChangeSelLayer", [UiprocEnum.E_LAYER_LAYERA])
        compare(f_callsOf("uiprocSwitch.setPIPLayer"), [], "already selected")
        f_remote("sigChangeSelLayer", [UiprocEnum.E_LAYER_LAYERB])
        compare(window.layerList, [0, 0, 0, 2, 1, 0])
        compare(f_callsOf("uiprocSwitch.setPIPLayer"), ["uiprocSwitch.setPIPLayer(1, true)"])
    }

    function test_stream_lists_and_binding() {
        f_started()
        f_remote("sigUpdateStreamList", [["rtmp://a/1", "rtmp://b/2"]])
        compare(window.streamList, ["rtmp://a/1", "rtmp://b/2"])
        compare(f_calls(), ["uiprocDealStream.setStreamUrlList([\"rtmp://a/1\", \"rtmp://b/2\"])"])
        f_clearCalls()
        f_remote("sigShowBindStreamUrl", [{"rtmp": "rtmp://c/3"}])
        compare(f_calls(), ["uiprocOutput.setStreamBindInfo({rtmp: \"rtmp://c/3\"})"])
    }

    function test_bound_stream_url_in_the_vqx_build() {
        f_started({"CUiSystemSet_VESK_Desktop.getVersionType": UiprocEnum.E_VT_CUSTOM_VQX})
        f_remote("sigShowBindStreamUrl", [{"rtmp": "rtmp://c/3"}])
        compare(f_calls(), ["uiprocOutput.setStreamBindUrl({rtmp: \"rtmp://c/3\"})",
                            "uiprocSys.setStreamUseConfig([\"rtmp://c/3\"])",
                            "uiprocDealStream.setStreamUrlList([\"rtmp://c/3\"])"])
    }

    function test_update_only_with_its_package() {
        f_started()
        f_remote("sigUpdateSysVersion", ["V24.2.0"])
        verify(!window.isUpgrading)
        f_started({"UiprocPublic.isUpdateFileExits": true})
        window.streamCheck = true
        f_remote("sigUpdateSysVersion", ["V24.2.0"])
        verify(window.isUpgrading)
        verify(!window.streamCheck)
        compare(f_calls().slice(-3), ["uiprocGetImageShareData.stopShareImageData()",
                                      "uiprocDealKeyBoard.setButtonColorByIndex(" + UiprocEnum.E_KEY_ONAIR + ", \"#FFFFFF\")",
                                      "uiprocSys.start_upgrade_software(\"V24.2.0\")"])
    }

    // The VQX replay bank: only MENU reaches the key handler until MENU is released.
    function test_replay_bank() {
        f_started({"CUiSystemSet_VESK_Desktop.getVersionType": UiprocEnum.E_VT_CUSTOM_VQX,
                   "CUiSystemSet_VESK_Desktop.getSceneImage": "file:///scene10.png",
                   "UiprocLogoSet_VESK_Desktop.getImageWH": {"width": 400, "height": 400}})
        f_remote("sigShowStreamRecordUrl", [{"url": "http://x/replay"}])
        verify(window.gIsShowReplayBank)
        compare(window.loadViewIndex, 9)
        verify(f_calls().indexOf("uiprocLogo.setStillPosX(0, 760)") >= 0, f_calls().join("\n"))
        compare(f_callsOf("uiprocDealKeyBoard.setKeyBoardLock"), ["uiprocDealKeyBoard.setKeyBoardLock(true)"])
        f_clearCalls()
        f_press(UiprocEnum.E_KEY_VIEW_1)
        compare(f_calls(), [], "other keys do nothing")
        compare(String(window.loaderMaskHint.source), "", "the QR-code dialog closed at once")
        // MENU waits until the closed dialog's form change is over.
        tryVerify(function () { return !window.gIsFormChanging }, 2000)
        f_press(UiprocEnum.E_KEY_MENU)
        verify(!window.gIsShowReplayBank)
        compare(f_calls(), ["uiprocSwitch.setSwitchMode(0, 1)",
                            "uiprocDealKeyBoard.setButtonColorAndTypeByIndex(" + UiprocEnum.E_KEY_MENU + ", \"#FFFFFF\", 0, true)",
                            "uiprocDealKeyBoard.setKeyBoardLock(false)"])
    }
}
