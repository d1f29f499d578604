import QtQuick 2.15
import vesk_desktop 1.0

// Start-up of the window: attach the library objects, read the configuration,
// show the multiview, then a one-second timer whose ticks ask the device for
// its state in a fixed order.
Item {
    id: start

    property int tickMs: 1000
    property alias tickTimer: startupTimer
    readonly property int lastTick: 30
    // The software version the web page shows.
    readonly property string softwareVersion: "24.1.0"
    // When the window was completed (milliseconds since the epoch).
    property double startedMs: 0
    // Only the answer to the start-up's own network question starts the cloud binding.
    property int bindWindowSeconds: 40
    property bool netAsked: false

    function f_windowCompleted() {
        startedMs = Date.now()
        var sys = kvuiproc.uiprocSys
        gIsVersionDelta = sys.isDeviceForNDI()
        sys.getVersionType()
        var info = mLayerInfo
        info.layerPstArr = [mainWindow.f_newLayerRecord(), mainWindow.f_newLayerRecord()]
        mLayerInfo = info
        kvuiproc.uiprocGetImageShareData.getShareImageAllData()
        kvuiproc.f_connectBIZ()
        gFanIndex = sys.getFan()
        screenBright = sys.getDisplayBrightness()
        keyBright = sys.getKeyBrightness()
        tbarTop = sys.getTbarTop()
        tbarBottom = sys.getTbarBottom()
        devVersion = sys.getDevVersion()
        waitTime = sys.getWaitTime()
        gIsTisk = devVersion === 1 || mainWindow.isWindows
        lastPIPMode = kvuiproc.uiprocSwitch.getPIPmodelConfig()
        ptzIpList = sys.getPTZConfig().slice(1)
        sys.cleanUpdatePath()
        kvuiproc.uiprocDealSdk.getSDKVersion()
        gIsStandBy = sys.getStandBy()
        isShowAllPreview = true
        startupTimer.start()
        uiProc.initLedConnect(gVersionType)
    }

    Timer {
        id: startupTimer
        interval: start.tickMs
        repeat: true
        onTriggered: start.f_startupTick()
    }

    Connections {
        target: kvuiproc.uiprocSys
        function onSigVersionType(type) { gVersionType = type }
        function onSigNetStatus(up) { start.f_netStatus(up) }
    }

    // A stored layer list is six integers 0-2 with at most one 2; anything
    // else reads as the default list.
    function f_parseLayerList(texts) {
        var fallback = [0, 0, 0, 1, 2, 0]
        if (!texts || texts.length !== 6)
            return fallback
        var list = []
        var selected = 0
        for (var i = 0; i < 6; ++i) {
            var text = String(texts[i]).trim()
            if (!/^[0-2]$/.test(text))
                return fallback
            var value = parseInt(text, 10)
            if (value === 2)
                ++selected
            list.push(value)
        }
        return selected > 1 ? fallback : list
    }

    function f_startupTick() {
        workTime += 1
        switch (workTime) {
        case 1: f_tick1(); break
        case 2: f_tick2(); break
        case 3: f_tick3(); break
        case 4: kvuiproc.uiprocScene.getAllMediaLayerParam(); break
        case 5: f_tick5(); break
        case 6: f_tick6(); break
        case 14: f_tick14(); break
        case 15: f_tick15(); break
        case 16: f_tick16(); break
        default:
            if (workTime > lastTick) {
                startupTimer.stop()
                netAsked = true
                kvuiproc.uiprocSys.getNetStatus()
            }
        }
    }

    function f_tick1() {
        var sys = kvuiproc.uiprocSys
        if (sys.getDisplayBrightness() === -1) {
            // First start after an update: tick 3 sends this value on.
            sys.setDisplayBrightness(80)
            screenBright = 80
        }
        var share = kvuiproc.uiprocGetImageShareData
        share.getShareImageData()
        share.getShareImageDataSub()
        share.getShareImageDataSub1()
        share.getShareImageDataSub2()
        share.getShareImageDataSub3()
        share.getShareImageDataSub4()
        share.getShareImageDataSub5()
        var sw = kvuiproc.uiprocSwitch
        layerList = f_parseLayerList(sw.getLayerConfig())
        currentLayerIndex = layerList.indexOf(2)
        sw.setPIPLayer(currentLayerIndex === UiprocEnum.E_LAYER_LAYERB ? 1 : 0)
        sw.getPIPmodel()
        kvuiproc.uiprocOutput.getOutputFormat()
        kvuiproc.uiprocOutput.getOutputLayer()
        kvuiproc.uiprocTrans.getWorkModel()
        sw.getTBarValue()
        kvuiproc.uiprocScene.getAllPstLayerParam()
        kvuiproc.uiprocMcu.f_getSNToolVerSion()
        kvuiproc.uiprocMcu.getKovaSn()
        kvuiproc.uiprocScene.getSceneControlTime()
        kvuiproc.uiprocScene.getSceneControlOnOff()
        kvuiproc.uiprocScene.getCurrSceneIndexFromDev()
        kvuiproc.uiprocDealKeyBoard.getButtonColor(255)
        kvuiproc.uiprocDealSdk.setRecordEnable(recordCheck, resolution_W, resolution_H)
        kvuiproc.uiprocScene.getDskPara()
        kvuiproc.uiprocTrans.getEffectMode()
    }

    function f_tick2() {
        delayEnable = true
        // The lamps held back until now: the layer keys, and the F keys (the
        // device's layer report may have come first and refreshed nothing).
        mainformLayerBar.f_showLayerLamps(keyBoardFunc.fKeysAsked)
        var params = kvuiproc.uiprocOutput.getSteamParam()
        var sdk = kvuiproc.uiprocDealSdk
        sdk.setRtmpParams(0, 0, params.birate, 1920, 1080, 60, 30, params.rotation, 0)
        streamCheck = sdk.getStreamEnable()
        windowKeys.f_showStreamLamp()  // also when the state at start is the window's own
        // The stream's own state: ONAIR pressed while the program started
        // already runs the clock, which a stop here would halt for good.
        kvuiproc.uiprocSwitch.setRecordTimeStart(streamCheck ? UiprocEnum.E_PVW_SWITCH_STREAM : UiprocEnum.E_PVW_SWITCH_STOP,
                                                 UiprocEnum.E_PVW_SWITCH_STREAM)
        gUdiskExit = sdk.td_getUdiskExist()
        kvuiproc.uiprocPublic.initPath(gUdiskExit)
    }

    function f_tick3() {
        kvuiproc.uiprocSys.initNtpdService()
        kvuiproc.uiprocSys.setDisplayBrightness(screenBright)
        isLayerClick = true
    }

    function f_tick5() {
        var audio = kvuiproc.uiprocAudio
        audio.getAudioBarType()
        for (var i = 0; i <= 10; ++i) {
            if (i < 4)
                audio.getAFVOnoff(i)
            audio.getAudioVolumn(i)
        }
        audio.getAudioMixChannel(0)
        audio.getAudioMixChannel(1)
        var channels = gIsTisk ? [6, 4, 8, 5, 8, 9, 10] : [8, 9, 10]
        for (var c = 0; c < channels.length; ++c)
            audio.getAudioOnOff(channels[c])
        audio.getHDMIOnoff(0)
        audio.getHDMIOnoff(1)
        audio.getAudioDelay(5)
        audio.getAudioDelay(0)
        var sys = kvuiproc.uiprocSys
        sys.getDevTemp()
        sys.setSDKInitTime(8)
        var usb2 = sys.getUsb2Mode()
        if (usb2 !== 0)
            sys.setUsb2Mode(usb2)
    }

    function f_tick6() {
        var sys = kvuiproc.uiprocSys
        sys.setDeviceBaseInfoByKey("VER", veskVersion)
        sys.setDeviceBaseInfoByKey("currentSoftwareVersion", softwareVersion)
        sys.startSystemWorkTime()
        if (gVersionType === UiprocEnum.E_VT_CUSTOM_SDI && sys.getSystemUpdate())
            messageBox.f_messageOkTextWithID(strTips, strFactoryResetAsk, messageBox.no_update_sdi)
    }

    // The answer to the factory-reset question after an update.
    function f_factoryResetAfterUpdate() {
        isFactoring = true
        kvuiproc.uiprocSys.setSystemUpdate(false)
        kvuiproc.uiprocGetImageShareData.stopShareImageData()
        kvuiproc.uiprocSys.setFactoryUpdate()
    }

    function f_tick14() {
        var commu = kvuiproc.uiprocCommu
        for (var i = 0; i < ptzIpList.length; ++i) {
            commu.setCameraIndex(i)
            commu.initCameraTimes(ptzIpList[i], i + 1)
        }
        var types = [], focus = []
        for (var c = 0; c < ptzIpList.length; ++c) {
            types.push(kvuiproc.uiprocSys.getPTZTypeByIndex(c))
            focus.push(kvuiproc.uiprocSys.getPTZFocusByIndex(c))
        }
        ptzTypeList = types
        ptzFocusList = focus
        kvuiproc.uiprocSys.getAudioValueFromQml(volumeNumArr)
    }

    function f_tick15() {
        var sw = kvuiproc.uiprocSwitch
        if (kvuiproc.uiprocSys.checkFactoryReset()) {
            sw.setPIPmodel(19, true)
            sw.setSwitchMode(0, 1)
            sw.setPIPmodel(19, true)
            isBackgroundOpen = true
            kvuiproc.uiprocLogo.initDefultBG()
        }
        // The NDI sender is off after every start.
        var ndi = kvuiproc.uiprocOutput.getNDIPushStreamParams()
        if (ndi.state) {
            ndi.state = false
            kvuiproc.uiprocOutput.setNDIPushStreamParams(ndi)
        }
    }

    function f_tick16() {
        if (gIsTisk && gVersionType === UiprocEnum.E_VT_CUSTOM_NO_SDI) {
            kvuiproc.uiprocInput.saveInput5Source(1)
            kvuiproc.uiprocDealSdk.changeInput5Source(1)
        } else if (gVersionType === UiprocEnum.E_VT_CUSTOM_SDI) {
            var source = kvuiproc.uiprocInput.getInput5Source()
            if (source === 1 || source === 3)
                kvuiproc.uiprocDealSdk.changeInput5Source(source)
        }
    }

    // The network state asked at the end of the start-up: the cloud binding.
    function f_netStatus(up) {
        if (!netAsked)
            return  // another page's question (the output menu's cloud card)
        netAsked = false
        if (!up || (Date.now() - startedMs) / 1000 >= bindWindowSeconds)
            return
        kvuiproc.uiprocAnswerWeb.getBindVerifyCode()
        if (kvuiproc.uiprocOutput.getStreamBindUrl() === "")
            kvuiproc.uiprocAnswerWeb.getBindStreamUrl()
    }
}
