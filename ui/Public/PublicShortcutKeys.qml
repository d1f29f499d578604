import QtQuick 2.15
import vesk_desktop 1.0

// The CUSTOM keys' shortcut functions, and standby.
Item {
    id: shortcuts

    // CUSTOM key of the last shortcut run, -1 none.
    property int lastSelItemIndex: -1
    // CUSTOM key whose backup signal is active, -1 none.
    property int bsLastSelIndex: -1
    readonly property int flashMs: 5000
    // How long the standby cover turns its spinner before it stays black
    // (entering) or goes (leaving).
    property int standbyCoverMs: 5000
    readonly property string waitDialog: "qrc:/CONTROLS/Controls/FlatWaitDialog.qml"

    function f_inRange(f, first, last) {
        return f >= first && f <= last
    }

    function f_led(key, colour, type) {
        kvuiproc.uiprocDealKeyBoard.setButtonColorAndTypeByIndex(key, colour, type, true)
    }

    function f_openPage(url, shown) {
        if (shown)
            return
        isShowAllPreview = false
        windowNav.f_closeDialogs()
        windowNav.f_loadMenu(url)
    }

    // The PTZ build's AI switches of cameras 1 and 2, as the cameras last had them.
    property bool isPTZ1Track: false
    property bool isPTZ1HumanoidFrame: false
    property bool isPTZ2Track: false
    property bool isPTZ2HumanoidFrame: false

    function f_readPTZAI() {
        if (gVersionType !== UiprocEnum.E_VT_CUSTOM_PTZ)
            return
        var commu = kvuiproc.uiprocCommu
        isPTZ1Track = commu.getPTZTrack(0)
        isPTZ1HumanoidFrame = commu.getPTZHumanoidFrame(0)
        isPTZ2Track = commu.getPTZTrack(1)
        isPTZ2HumanoidFrame = commu.getPTZHumanoidFrame(1)
    }

    Component.onCompleted: f_readPTZAI()

    // The build is reported after the window is made.
    Connections {
        target: mainWindow
        function onGVersionTypeChanged() { shortcuts.f_readPTZAI() }
    }

    // PTZ build: CUSTOM 1-4 switch tracking and the person frame of cameras
    // 1 and 2, their LEDs lit while on; CUSTOM 5-8 recall a camera preset.
    function f_dealPTZKey(key) {
        var K = UiprocEnum
        var n = key - K.E_KEY_CUSTOM_1
        if (n >= 4 && n <= 7) {
            kvuiproc.uiprocCommu.dealPTZScene(2, n - 4)
            return
        }
        if (n < 0 || n > 3)
            return
        var names = ["isPTZ1Track", "isPTZ1HumanoidFrame", "isPTZ2Track", "isPTZ2HumanoidFrame"]
        var on = !shortcuts[names[n]]
        shortcuts[names[n]] = on
        kvuiproc.uiprocCommu.dealPTZAI(n >> 1, n & 1, on)
        f_led(key, "#FF0000", on ? K.E_LED_LIGHT_ON : K.E_LED_LIGHT_OFF)
    }

    // A released CUSTOM key: its function is looked up and run.
    function f_dealShortcutKey(key) {
        var K = UiprocEnum
        var kb = kvuiproc.uiprocDealKeyBoard
        if (gVersionType === K.E_VT_CUSTOM_PTZ) {
            f_dealPTZKey(key)
            return
        }
        if (lastSelItemIndex >= 0 && lastSelItemIndex !== bsLastSelIndex)
            f_led(lastSelItemIndex, "#000000", K.E_LED_LIGHT_OFF)
        lastSelItemIndex = key
        var f = kb.getShortCutKeyFunction(key - K.E_KEY_CUSTOM_1)
        if (f_inRange(f, K.E_KEY_FUNC_BS_BG, K.E_KEY_FUNC_BS_CLOSE)) {
            f_backupSignal(key, f)
            return
        }
        if (f_inRange(f, K.E_KEY_FUNC_DEV_STANDBY, K.E_KEY_FUNC_DEV_STANDBY)) {
            if (gIsStandBy)
                f_dealStandbyFunc()
            else
                messageBox.f_messageText(messageBox.no_dev_state_standby, qsTr("Tips"),
                                         qsTr("Whether to enter standby mode") + "?")
            return
        }
        if (f_inRange(f, K.E_KEY_FUNC_DSK_BG, K.E_KEY_FUNC_DSK_HDMI)) {
            var scene = kvuiproc.uiprocScene
            if (scene.getDskParamFromModel().onOff === 0)
                scene.setDSKOnOff(true)
            if (f === K.E_KEY_FUNC_DSK_HDMI)
                f_dskHdmi()
            else
                f_dskBackground()
        } else if (f_inRange(f, K.E_KEY_FUNC_IN1_BRIGHT_UP, K.E_KEY_FUNC_IN4_CONTRAST_DOWN)) {
            kvuiproc.uiprocInput.setInPropetyInfoByKey(f)
        } else if (f_inRange(f, K.E_KEY_FUNC_FAN_UP, K.E_KEY_FUNC_FAN_DOWN)) {
            if (f === K.E_KEY_FUNC_FAN_UP)
                gFanIndex = (gFanIndex + 1) % 5
            else if (f === K.E_KEY_FUNC_FAN_DOWN)
                gFanIndex = (gFanIndex + 4) % 5
            if (f !== K.E_KEY_FUNC_FAN)
                kvuiproc.uiprocSys.setFan(gFanIndex)
            f_openPage("qrc:/MenuForm_Setting_Fan.qml", publicForm.isFanForm)
        } else if (f_inRange(f, K.E_KEY_FUNC_PTZ_HDMI1, K.E_KEY_FUNC_PTZ_UVC)) {
            f_openPage("qrc:/MenuForm_PTZ.qml", publicForm.isPTZForm)
            // The PTZ page is full screen: it sits in the background loader.
            var ptz = loaderBackground.item
            if (ptz && ptz.objectName === "MenuForm_PTZ")
                ptz.f_btnHDMIClicked(f - K.E_KEY_FUNC_PTZ_HDMI1)
        } else if (f_inRange(f, K.E_KEY_FUNC_LED, K.E_KEY_FUNC_LED_PARAM)) {
            f_openPage("qrc:/MenuForm_Setting_LED.qml", publicForm.isLEDForm)
        } else if (f_inRange(f, K.E_KEY_FUNC_DEV, K.E_KEY_FUNC_DEV_C4_S16)) {
            kvuiproc.uiprocDealDevContol.changeScene(f)
        } else {
            return
        }
        f_led(key, "#FF0000", K.E_LED_LIGHT_FLASH2)
        timerFlashEnd.restart()
    }

    // Backup signal: its key pressed again ends it; another key starts its
    // own, flashing while it lasts.
    function f_backupSignal(key, f) {
        var K = UiprocEnum
        var input = kvuiproc.uiprocInput
        if (key === bsLastSelIndex) {
            if (f === K.E_KEY_FUNC_BS_COLORBAR)
                kvuiproc.uiprocOutput.setOutputLayer(0, 1)
            f_led(key, "#000000", K.E_LED_LIGHT_OFF)
            input.setBackupSignal(K.E_KEY_FUNC_BS_CLOSE)
            bsLastSelIndex = -1
            return
        }
        if (f === K.E_KEY_FUNC_BS_BG && input.getSafeSigleBgIndex() === -1) {
            messageBox.f_messageAutoCancelText(qsTr("Tips"), qsTr("Backup background is empty"))
            return
        }
        f_led(key, "#FF0000", K.E_LED_LIGHT_FLASH2)
        if (bsLastSelIndex >= 0)
            f_led(bsLastSelIndex, "#000000", K.E_LED_LIGHT_OFF)
        input.setBackupSignal(f, bsLastSelIndex === -1)
        bsLastSelIndex = key
    }

    // A take or cut ends the backup signal on the switcher: only its LED is left to end.
    function f_closeBackupSignalLed() {
        if (bsLastSelIndex < 0)
            return
        f_led(bsLastSelIndex, "#000000", UiprocEnum.E_LED_LIGHT_OFF)
        bsLastSelIndex = -1
    }

    // Chroma key over a background: the background layer on, the key model,
    // and the next stored background picture.
    function f_dskBackground() {
        var K = UiprocEnum
        if (layerList[K.E_LAYER_BG] === 0) {
            kvuiproc.uiprocLogo.setBackGroundOnoff(0, true)
            isBackgroundOpen = true
            var list = layerList.slice()
            list[K.E_LAYER_BG] = 1
            layerList = list
        }
        kvuiproc.uiprocSwitch.setPIPmodel(17)
        backgroundIndex = kvuiproc.uiprocLogo.setNextBackGround(backgroundIndex)
    }

    // Chroma key over input: layer A, switched on, fills the whole output
    // (0, 0, W, H in output pixels) and takes the next input, 4 wrapping to 0.
    function f_dskHdmi() {
        var K = UiprocEnum
        var sw = kvuiproc.uiprocSwitch
        if (layerList[K.E_LAYER_LAYERA] === 0) {
            sw.setPIPmodel(18)
            var record = mainformLayerBar.f_record(K.E_LAYER_LAYERA)
            var full = layerMap.f_fullOutputRecord(layerMap.f_windowArea(mainWindow))
            for (var f in full)
                record[f] = full[f]
            var info = mLayerInfo
            info.layerPstArr[0] = record
            mLayerInfo = info
            kvuiproc.uiprocScene.setLayerParam(K.E_LAYER_LAYERA, record)
        }
        var input = (layerPstA + 1) % 5
        layerPstA = input
        sw.setPstInputInfo(0, input)
    }

    PublicLayerMap {
        id: layerMap
    }

    Connections {
        target: messageBox
        function onMessageYes(id) {
            if (id === messageBox.no_dev_state_standby)
                shortcuts.f_dealStandbyFunc()
        }
    }

    // Leaving standby the cover hides itself: the hint loader is emptied with
    // it, or the window's touch blocker over a loaded hint keeps every touch out.
    Connections {
        target: String(loaderMaskHint.source) === shortcuts.waitDialog ? loaderMaskHint.item : null
        function onVisibleChanged() {
            if (!loaderMaskHint.item.visible)
                loaderMaskHint.source = ""
        }
    }

    Timer {
        id: timerFlashEnd
        interval: shortcuts.flashMs
        onTriggered: {
            var K = UiprocEnum
            if (shortcuts.lastSelItemIndex >= 0 && shortcuts.lastSelItemIndex !== shortcuts.bsLastSelIndex)
                shortcuts.f_led(shortcuts.lastSelItemIndex, "#000000", K.E_LED_LIGHT_OFF)
            if (publicForm.isFanForm)
                windowNav.f_loadMenu(windowNav.homeUrl)
        }
    }

    // Standby on or off: black outputs and a held cover while it lasts; a
    // recording or stream running on entry starts again on leaving.
    function f_dealStandbyFunc() {
        var sys = kvuiproc.uiprocSys
        var info = sys.getStandByParam()
        gIsStandBy = !gIsStandBy
        sys.setStandBy(gIsStandBy)
        loaderMaskHint.source = waitDialog
        if (loaderMaskHint.item)
            loaderMaskHint.item.f_showDialog(standbyCoverMs, "#000000", qsTr("Please waiting ..."), gIsStandBy)
        kvuiproc.uiprocDealKeyBoard.setKeyBoardStanby(gIsStandBy)
        if (gIsStandBy) {
            info.recordSwitch = false
            info.streamSwitch = false
            if (recordCheck) {
                windowKeys.f_RecordBtnClick(false)
                info.recordSwitch = true
            }
            if (streamCheck) {
                windowKeys.f_StremBtnClick(false)
                info.streamSwitch = true
            }
        } else {
            if (info.recordSwitch && !recordCheck)
                windowKeys.f_RecordBtnClick(true)
            if (info.streamSwitch && !streamCheck)
                windowKeys.f_StremBtnClick(true)
            info.recordSwitch = false
            info.streamSwitch = false
        }
        sys.setStandByParam(info)
        var out = kvuiproc.uiprocOutput
        out.setOuptTPMode(0, gIsStandBy ? 2 : 0)
        out.setOuptTPMode(1, gIsStandBy ? 2 : 0)
        if (gIsStandBy)
            out.setOuptTPColor(0, 0, 0)
    }
}
