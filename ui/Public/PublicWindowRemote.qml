import QtQuick 2.15
import vesk_desktop 1.0

// Remote control from the device's web page and the cloud (signals of
// uiprocAnswerWeb), applied as if the operator had acted; scene loads; and
// the window's handlers of output-format changes and the library's notices.
// Records that come from outside are checked before anything is sent.
Item {
    id: remote

    property int tbarDelayMs: 300
    readonly property string replayQrCode: "/usr/bin/config/replay_qrcode.png"
    readonly property int replayScene: 9
    readonly property int replayStillSlot: 8

    // A whole number within [low, high], or null.
    function f_integer(value, low, high) {
        var text = String(value).trim()
        if (!/^-?[0-9]+$/.test(text))
            return null
        var n = parseInt(text, 10)
        return n >= low && n <= high ? n : null
    }

    // A finite number, or null.
    function f_number(value) {
        if (value === null || value === undefined || value === "" || typeof value === "boolean")
            return null
        var n = Number(value)
        return isFinite(n) ? n : null
    }

    Connections {
        target: kvuiproc.uiprocAnswerWeb
        function onSigSetStreamAndRecord(onoff, type) { remote.f_setStreamAndRecord(onoff, type) }
        function onSigUpdateSysVersion(version) { remote.f_updateSysVersion(version) }
        function onSigYarroKovaRecord() {}
        function onSigUpdateStreamList(list) { remote.f_updateStreamList(list) }
        function onSigShowStreamRecordUrl(info) { remote.f_showStreamRecordUrl(info) }
        function onSigShowBindStreamUrl(info) { remote.f_showBindStreamUrl(info) }
        function onSigSetDevStandby(isStandby) { keyBoardFunc.f_dealStandbyFunc() }
        function onSigLoadScene(index) { remote.f_dealLoadScene(index) }
        function onSigChangeLayerInfo(info) { remote.f_dealChangeLayerInfo(info) }
        function onSigChangeOperationMode(mode) { remote.f_changeOperationMode(mode) }
        function onSigChangeSelLayer(index) { remote.f_changeSelLayer(index) }
        function onSigChangDskInfo(info) { remote.f_changeDskInfo(info) }
        function onSigChangOutputParams(info) { remote.f_changeOutputParams(info) }
        function onSigGetAudioValues() { kvuiproc.uiprocSys.getAudioValueFromQml(volumeNumArr) }
        function onSigSetAudioValues(info) { remote.f_setAudioValues(info) }
        function onSigSetTBarValueDelay(value) { remote.f_setTBarValueDelay(value) }
        function onSigYarroBtnClick(key, status) { remote.f_yarroBtnClick(key, status) }
    }

    Connections {
        target: kvuiproc.uiprocOutput
        function onUpdateOutFormat(format, fromDevice) { remote.f_updateOutFormat(format) }
        function onUpdateOutputFormatFinish() {
            isOutputSetting = false
            kvuiproc.uiprocScene.getAllPstLayerParam()
        }
    }

    // A device that never confirms a new output format must not hold the panel.
    property int outputSettingTimeoutMs: 15000
    Timer {
        interval: remote.outputSettingTimeoutMs
        running: isOutputSetting
        onTriggered: isOutputSetting = false
    }

    Connections {
        target: kvuiproc.uiprocInput
        function onSigMsgBgUrlEmpty() { messageBox.f_messageAutoCancelText(strTips, strBackupBgEmpty) }
    }

    Connections {
        target: kvuiproc.uiprocLogo
        function onSigMsgBgUrlEmpty() { messageBox.f_messageAutoCancelText(strTips, strBgUrlEmpty) }
    }

    Connections {
        target: kvuiproc.uiprocDealSdk
        function onSigGetUdiskExist(exists) { gUdiskExit = exists }
    }

    function f_setStreamAndRecord(onoff, type) {
        if (type === 0) {
            var sdk = kvuiproc.uiprocDealSdk
            if (!sdk.td_getUdiskExist() || !sdk.getUdiskEnough()) {
                messageBox.f_messageAutoCancelText(strTips, strUdiskMissing)
                if (recordCheck)
                    windowKeys.f_RecordBtnClick(false)
                return
            }
            kvuiproc.uiprocSys.setSyetemMJson(0, "", -1, onoff === 1)
            windowKeys.f_RecordBtnClick(onoff === 1)
        } else if (type === 1) {
            windowKeys.f_StremBtnClick(onoff === 1)
        }
    }

    function f_updateSysVersion(version) {
        if (!kvuiproc.uiprocPublic.isUpdateFileExits(version))
            return
        isUpgrading = true
        mainWindow.hintRequested("update", [version])
        kvuiproc.uiprocGetImageShareData.stopShareImageData()
        streamCheck = false
        recordCheck = false
        kvuiproc.uiprocSys.start_upgrade_software(version)
    }

    function f_updateStreamList(list) {
        streamList = list
        kvuiproc.uiprocDealStream.setStreamUrlList(list)
    }

    // The replay bank of the VQX build: scene 10 with the replay QR code on the overlay.
    function f_showStreamRecordUrl(info) {
        if (gVersionType !== UiprocEnum.E_VT_CUSTOM_VQX)
            return
        mainWindow.f_showQRCodeDialog([info ? info.url : "", "hide"])
        if (kvuiproc.uiprocSys.getSceneImage(replayScene) === "")
            return
        kvuiproc.uiprocScene.setCurrSceneIndex(replayScene)
        isEdited = false
        loadViewIndex = replayScene
        keyBoardFunc.f_setBrelPresetColor()
        var logo = kvuiproc.uiprocLogo
        kvuiproc.uiprocInput.setSignalStill(replayStillSlot, replayQrCode)
        logo.logoPngToBin(UiprocEnum.E_METERIAL_STILL, replayStillSlot, replayQrCode)
        var size = logo.getImageWH(replayQrCode)
        logo.setStillPosX(0, Math.floor((resolution_W - size.width) / 2))
        logo.setStillPosY(1, 300)
        logo.setStillStyle(0, replayStillSlot, false)
        isCaptionOpen = true
        logo.setStillOnoff(0, true)
        kvuiproc.uiprocSwitch.setSwitchMode(0, 1)
        gIsShowReplayBank = true
        kvuiproc.uiprocDealKeyBoard.setButtonColorAndTypeByIndex(UiprocEnum.E_KEY_MENU, "#FF0000",
                                                                 UiprocEnum.E_LED_LIGHT_FLASH1, true)
        kvuiproc.uiprocDealKeyBoard.setKeyBoardLock(true)
    }

    function f_showBindStreamUrl(info) {
        if (gVersionType === UiprocEnum.E_VT_CUSTOM_VQX) {
            kvuiproc.uiprocOutput.setStreamBindUrl(info)
            streamList = [info.rtmp]
            kvuiproc.uiprocSys.setStreamUseConfig(streamList)
            kvuiproc.uiprocDealStream.setStreamUrlList(streamList)
        } else {
            kvuiproc.uiprocOutput.setStreamBindInfo(info)
        }
    }

    // Scene load, from remote control and the VIEW keys.
    function f_dealLoadScene(index) {
        if (kvuiproc.uiprocSys.getSceneImage(index) === "")
            return
        kvuiproc.uiprocScene.setCurrSceneIndex(index)
        isEdited = false
        loadViewIndex = index
        if (sceneLoopFlag)
            sceneLoopTimer.restart()
        keyBoardFunc.f_setBrelPresetColor()
        isLoadSceneing = true
        isFirstReadLayer = true
        kvuiproc.uiprocSwitch.getPIPmodel()
        kvuiproc.uiprocScene.getAllPstLayerParam()
        if (!publicForm.isBgMaterialForm)
            kvuiproc.uiprocScene.getAllMediaLayerParam()
        kvuiproc.uiprocScene.getDskPara()
    }

    // The scene loop's steps (PublicScenes); its time starts again on a load.
    Timer {
        id: sceneLoopTimer
        objectName: "sceneLoopTimer"
        interval: sceneLoopTime * 1000
        repeat: true
        running: sceneLoopFlag
        onTriggered: windowScenes.f_step()
    }

    function f_restartSceneLoop() { sceneLoopTimer.restart() }

    // A remote layer record: layer A or B sets its window, the logo and the
    // overlay their position; values must be finite and within the output.
    function f_dealChangeLayerInfo(info) {
        if (!info)
            return
        var index = f_number(info.index)
        var layer = {0: UiprocEnum.E_LAYER_LAYERA, 1: UiprocEnum.E_LAYER_LAYERB, 10: UiprocEnum.E_LAYER_LOGO,
                     11: UiprocEnum.E_LAYER_STILL, 12: UiprocEnum.E_LAYER_BG}[index]
        if (layer === undefined || layer === UiprocEnum.E_LAYER_BG)
            return
        var fields = layer === UiprocEnum.E_LAYER_LAYERA || layer === UiprocEnum.E_LAYER_LAYERB
                     ? ["scaleX", "scaleY", "scaleW", "scaleH", "cropX", "cropY", "cropW", "cropH"]
                     : ["scaleX", "scaleY"]
        var r = {}
        for (var i = 0; i < fields.length; ++i) {
            var v = f_number(info[fields[i]])
            if (v === null || v < 0) {
                console.warn("remote layer record refused:", fields[i], info[fields[i]])
                return
            }
            r[fields[i]] = v
        }
        if (r.scaleX > resolution_W || r.scaleY > resolution_H
                || (fields.length > 2 && (r.scaleX + r.scaleW > resolution_W || r.scaleY + r.scaleH > resolution_H
                                          || r.cropX + r.cropW > resolution_W || r.cropY + r.cropH > resolution_H))) {
            console.warn("remote layer record refused: outside the output")
            return
        }
        var info2 = mLayerInfo
        if (fields.length === 2) {
            var record = layer === UiprocEnum.E_LAYER_LOGO ? info2.layerLogo : info2.layerStill
            kvuiproc.uiprocLogo.setMaterialPosX(layer, r.scaleX)
            kvuiproc.uiprocLogo.setMaterialPosY(layer, r.scaleY)
            record.scaleX = r.scaleX
            record.scaleY = r.scaleY
            mLayerInfo = info2
            recPreview.f_updateLayer(record, true)
            return
        }
        var a = layer === UiprocEnum.E_LAYER_LAYERA
        var device = info2.layerPstArr[a ? 0 : 1]
        for (var f in r)
            device[f] = r[f]
        mLayerInfo = info2
        kvuiproc.uiprocScene.setLayerParam(layer, device)
        recPreview.f_updateLayer(device, true)
        var x = r.scaleX * resolution_MaxW / resolution_W + resolution_MinX
        var y = r.scaleY * resolution_MaxH / resolution_H + resolution_MinY
        var w = r.scaleW * resolution_MaxW / resolution_W
        var h = r.scaleH * resolution_MaxH / resolution_H
        if (a) {
            layerAX = x; layerAY = y; layerAW = w; layerAH = h
        } else {
            layerBX = x; layerBY = y; layerBW = w; layerBH = h
        }
        tlayerAX = layerAX; tlayerAY = layerAY; tlayerAW = layerAW; tlayerAH = layerAH
        tlayerBX = layerBX; tlayerBY = layerBY; tlayerBW = layerBW; tlayerBH = layerBH
    }

    function f_changeOperationMode(mode) {
        effectMode = mode
        kvuiproc.uiprocTrans.setWorkModel(mode)
        kvuiproc.uiprocTrans.setEffectModeConfig(mode)
        realEffectMode = mode
    }

    function f_changeSelLayer(index) {
        if (gIsTisk) {
            kvuiproc.uiprocSwitch.setPIPLayer(index, true)
            return
        }
        if (layerList[index] === 2)
            return
        mainformLayerBar.f_layerClick(index, false, true)
    }

    // The chroma key from remote control: ten numbers joined by "-".
    function f_changeDskInfo(info) {
        if (!info)
            return
        var mode = f_integer(info.mode, 0, 255), hmax = f_integer(info.hmax, 0, 65535)
        var hmin = f_integer(info.hmin, 0, 65535), adjust = f_integer(info.adjust, 0, 65535)
        if (mode === null || hmax === null || hmin === null || adjust === null) {
            console.warn("remote chroma key refused")
            return
        }
        var on = info.onOff === true || info.onOff === 1 || info.onOff === "1" || info.onOff === "true"
        kvuiproc.uiprocScene.setDskPara([on ? 1 : 0, mode, 0, 0, hmax, 0, hmin, 0, adjust, 0].join("-"))
        if (currentLayerIndex !== UiprocEnum.E_LAYER_LAYERB)
            mainformLayerBar.f_layerClick(UiprocEnum.E_LAYER_LAYERB, true, true)
    }

    function f_changeOutputParams(info) {
        if (!info)
            return
        var pgm = f_integer(info.pgmMode, 0, 255), pvw = f_integer(info.pvwMode, 0, 255)
        if (pgm !== null)
            kvuiproc.uiprocOutput.setOutputLayer(0, pgm)
        if (pvw !== null)
            kvuiproc.uiprocOutput.setOutputLayer(1, pvw)
        if (isOutputSetting)
            return
        var size = publicFunc.f_parseOutputFormat(info.outputFormat)
        if (size === null) {
            console.warn("remote output format refused:", info.outputFormat)
            return
        }
        if (!kvuiproc.uiprocOutput.isOutputFormatChange(info.outputFormat))
            return
        if (!kvuiproc.uiprocOutput.setOutputFormat(info.outputFormat))
            return
        resolution_W = size.width
        resolution_H = size.height
        publicFunc.f_updateUIResolution()
        isOutputSetting = true
        mainWindow.hintRequested("output", [])
    }

    // Volumes from the web page: inputs 1-5, the microphone and the outputs, integers 0-100.
    function f_setAudioValues(info) {
        if (!info || !info.audiInfoIn || !info.audioInfoOut)
            return
        var volumes = volumeNumArr.slice()
        var set = function (entry, item) {
            var v = item ? f_integer(item.voiceValue, 0, 100) : null
            if (v === null)
                return false
            volumes[entry] = v
            return true
        }
        var ok = true
        for (var i = 0; i < 5; ++i)
            ok = set(i, info.audiInfoIn[i]) && ok
        if (info.audioInfoMic && info.audioInfoMic.audioMic)
            ok = set(6, info.audioInfoMic.audioMic[0]) && ok
        ok = set(9, info.audioInfoOut[0]) && ok
        ok = set(10, info.audioInfoOut[0]) && ok
        if (!ok) {
            console.warn("remote audio values refused")
            return
        }
        volumeNumArr = volumes
        mainWindow.setAudioVolumnFromWeb()
    }

    function f_setTBarValueDelay(value) {
        toSetTBarValue = value
        tbarDelayTimer.restart()
    }

    Timer {
        id: tbarDelayTimer
        interval: remote.tbarDelayMs
        onTriggered: kvuiproc.uiprocSwitch.updateTBarValueFromYarro(toSetTBarValue, true)
    }

    // A key pressed on the web page: the key's own action, then a source of the selected layer.
    function f_yarroBtnClick(key, status) {
        windowKeys.f_dealBtnClick(key, status)
        var channel = currentLayerIndex === UiprocEnum.E_LAYER_LAYERB ? 1 : 0
        var sw = kvuiproc.uiprocSwitch
        if (gIsTisk) {
            var changed = true
            if (key >= UiprocEnum.E_KEY_PGM_1 && key <= UiprocEnum.E_KEY_PGM_5)
                sw.setPgmInputInfo(channel, key - UiprocEnum.E_KEY_PGM_1)
            else if (key >= UiprocEnum.E_KEY_PST_1 && key <= UiprocEnum.E_KEY_PST_5)
                sw.setPstInputInfo(channel, key - UiprocEnum.E_KEY_PST_1)
            else
                changed = false
            if (changed) {
                isFirstReadLayer = true
                sw.getPIPmodel()
                kvuiproc.uiprocScene.getAllPstLayerParam()
                sw.getLayerABInputInfo()
            }
        } else if (key >= UiprocEnum.E_KEY_F1 && key <= UiprocEnum.E_KEY_F5) {
            sw.setPstInputInfo(channel, key - UiprocEnum.E_KEY_F1)
            kvuiproc.uiprocScene.getLayerParam(channel === 1 ? UiprocEnum.E_LAYER_LAYERB : UiprocEnum.E_LAYER_LAYERA)
            var keys = kvuiproc.uiprocDealKeyBoard
            for (var k = UiprocEnum.E_KEY_F1; k <= UiprocEnum.E_KEY_F8; ++k)
                keys.setButtonColor(k, 255, 255, 255)
            keys.setButtonColor(key, 0, 255, 0)
            keys.setButtonColor(255, 255, 255, 255, true)
        }
    }

    function f_updateOutFormat(format) {
        if (publicForm.isResolutionForm)
            return
        var size = publicFunc.f_parseOutputFormat(format)
        if (size === null)
            return
        resolution_W = size.width
        resolution_H = size.height
        publicFunc.f_updateUIResolution()
    }
}
