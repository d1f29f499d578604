import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// CUSTOM keys' shortcut functions and standby.
WindowTestCase {
    name: "Shortcuts"

    readonly property int custom3: UiprocEnum.E_KEY_CUSTOM_1 + 2

    function f_press(func) {
        panelcoreProbe.setReturn("UiprocDealKeyBoard.getShortCutKeyFunction", func)
        f_clearCalls()
        window.gKeyBoardFunc.f_dealShortcutKey(custom3)
    }

    function test_fan_data() {
        var K = UiprocEnum
        return [
            {"tag": "up at 4 wraps to 0", "func": K.E_KEY_FUNC_FAN_UP, "from": 4, "to": 0, "sent": true},
            {"tag": "up at 1", "func": K.E_KEY_FUNC_FAN_UP, "from": 1, "to": 2, "sent": true},
            {"tag": "down at 0 wraps to 4", "func": K.E_KEY_FUNC_FAN_DOWN, "from": 0, "to": 4, "sent": true},
            {"tag": "fan only opens the page", "func": K.E_KEY_FUNC_FAN, "from": 3, "to": 3, "sent": false}
        ]
    }

    function test_fan(d) {
        f_window()
        window.gFanIndex = d.from
        f_press(d.func)
        compare(window.gFanIndex, d.to)
        compare(f_callsOf("uiprocSys.setFan"), d.sent ? ["uiprocSys.setFan(" + d.to + ")"] : [])
        tryVerify(function () { return window.publicForm.isFanForm }, 2000)
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndex"),
                ["uiprocDealKeyBoard.setButtonColorAndTypeByIndex(" + custom3 + ", \"#FF0000\", "
                 + UiprocEnum.E_LED_LIGHT_FLASH2 + ", true)"])
    }

    function test_ptz_key_opens_the_page_on_its_camera_data() {
        var K = UiprocEnum
        return [{"tag": "HDMI3 from home", "func": K.E_KEY_FUNC_PTZ_HDMI1 + 2, "camera": 3, "shown": false},
                {"tag": "HDMI2 on the open page", "func": K.E_KEY_FUNC_PTZ_HDMI1 + 1, "camera": 2, "shown": true}]
    }

    // The page opens (or stays) and drives the camera of the key's input.
    function test_ptz_key_opens_the_page_on_its_camera(d) {
        f_window({"CUiSystemSet_VESK_Desktop.getPTZConfig": ["1", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"]})
        if (d.shown) {
            window.f_loadMenu("qrc:/MenuForm_PTZ.qml")
            compare(window.loaderBackground.item.objectName, "MenuForm_PTZ")
        }
        f_press(d.func)
        var page = window.loaderBackground.item
        verify(page && page.objectName === "MenuForm_PTZ", "the PTZ page is shown")
        compare(page.curCamera, d.camera)
        verify(f_calls().indexOf("uiprocCommu.setCameraIndex(" + (d.camera - 1) + ")") >= 0, f_calls())
    }

    // The flashing key goes dark 5 s after the last flash, and the fan page closes.
    function test_flash_ends_after_5_s() {
        f_window()
        f_press(UiprocEnum.E_KEY_FUNC_FAN)
        tryVerify(function () { return window.publicForm.isFanForm }, 2000)
        f_clearCalls()
        wait(4000)
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndex"), [])
        tryVerify(function () { return f_callsOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndex").length === 1 }, 3000)
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndex")[0],
                "uiprocDealKeyBoard.setButtonColorAndTypeByIndex(" + custom3 + ", \"#000000\", "
                + UiprocEnum.E_LED_LIGHT_OFF + ", true)")
        tryVerify(function () { return !window.publicForm.isFanForm }, 2000)
    }

    // Layer A off: it is switched on over the whole output, whatever the format.
    function test_chroma_key_over_input_data() {
        return [
            {"tag": "1920x1080", "w": 1920, "h": 1080, "maxW": 1920, "maxH": 1080, "aState": 0, "pst": 1, "next": 2},
            {"tag": "1080x1920 portrait", "w": 1080, "h": 1920, "maxW": 608, "maxH": 1080, "aState": 0, "pst": 4,
             "next": 0},
            {"tag": "3840x1080 wide", "w": 3840, "h": 1080, "minY": 270, "maxW": 1920, "maxH": 540, "aState": 0,
             "pst": 0, "next": 1},
            {"tag": "layer A already on: input only", "w": 1920, "h": 1080, "maxW": 1920, "maxH": 1080, "aState": 1,
             "pst": 3, "next": 4}
        ]
    }

    function test_chroma_key_over_input(d) {
        f_window()
        window.resolution_W = d.w
        window.resolution_H = d.h
        window.resolution_MaxW = d.maxW
        window.resolution_MaxH = d.maxH
        window.resolution_MinY = d.minY || 0
        var list = window.layerList.slice()
        list[UiprocEnum.E_LAYER_LAYERA] = d.aState
        window.layerList = list
        window.layerPstA = d.pst
        f_press(UiprocEnum.E_KEY_FUNC_DSK_HDMI)
        compare(f_callsOf("uiprocSwitch.setPstInputInfo"), ["uiprocSwitch.setPstInputInfo(0, " + d.next + ")"])
        if (d.aState !== 0) {
            compare(f_callsOf("uiprocScene.setLayerParam"), [])
            compare(f_callsOf("uiprocSwitch.setPIPmodel"), [])
            return
        }
        compare(f_callsOf("uiprocSwitch.setPIPmodel").length, 1)
        verify(f_callsOf("uiprocSwitch.setPIPmodel")[0].indexOf("uiprocSwitch.setPIPmodel(18") === 0)
        compare(f_callsOf("uiprocScene.setLayerParam").length, 1)
        var rec = window.mLayerInfo.layerPstArr[0]
        compare([rec.scaleX, rec.scaleY, rec.scaleW, rec.scaleH], [0, 0, d.w, d.h])
        var sent = f_callsOf("uiprocScene.setLayerParam")[0]
        verify(sent.indexOf("scaleW: " + d.w) > 0 && sent.indexOf("scaleH: " + d.h) > 0, sent)
    }

    function f_tp(calls) {
        return f_callsOf("uiprocOutput.setOuptTPMode").concat(f_callsOf("uiprocOutput.setOuptTPColor"))
    }

    // Into standby while recording and streaming, then out: both start again,
    // and no saving hint covers the standby picture.
    function test_standby_in_and_out() {
        f_window({"UiprocDealSdk.getRecordEnable": true})
        window.recordCheck = true
        window.streamCheck = true
        verify(!window.gIsStandBy)
        f_press(UiprocEnum.E_KEY_FUNC_DEV_STANDBY)
        compare(window.messageBox.messageId, 140)
        compare(f_callsOf("uiprocSys.setStandBy"), [])
        window.messageBox.messageYes(140)

        verify(window.gIsStandBy)
        compare(f_callsOf("uiprocSys.setStandBy"), ["uiprocSys.setStandBy(true)"])
        compare(f_callsOf("uiprocDealKeyBoard.setKeyBoardStanby"), ["uiprocDealKeyBoard.setKeyBoardStanby(true)"])
        verify(!window.recordCheck)
        verify(!window.streamCheck)
        var param = window.kvuiproc.uiprocSys.getStandByParam()
        compare([param.recordSwitch, param.streamSwitch], [true, true])
        compare(f_tp(), ["uiprocOutput.setOuptTPMode(0, 2)", "uiprocOutput.setOuptTPMode(1, 2)",
                         "uiprocOutput.setOuptTPColor(0, 0, 0)"])
        var loader = findChild(window, "loaderMaskHint")
        verify(String(loader.source).indexOf("FlatWaitDialog.qml") >= 0, String(loader.source))
        wait(600)
        verify(String(loader.source).indexOf("FlatWaitDialog.qml") >= 0, "no saving hint: " + loader.source)

        // A CUSTOM standby key in standby leaves it without asking.
        f_press(UiprocEnum.E_KEY_FUNC_DEV_STANDBY)
        verify(!window.gIsStandBy)
        compare(f_callsOf("uiprocSys.setStandBy"), ["uiprocSys.setStandBy(false)"])
        verify(window.recordCheck)
        verify(window.streamCheck)
        param = window.kvuiproc.uiprocSys.getStandByParam()
        compare([param.recordSwitch, param.streamSwitch], [false, false])
        compare(f_tp(), ["uiprocOutput.setOuptTPMode(0, 0)", "uiprocOutput.setOuptTPMode(1, 0)"])
    }

    // Nothing was running: leaving standby starts nothing.
    function test_standby_idle_starts_nothing() {
        f_window()
        window.gKeyBoardFunc.f_dealStandbyFunc()
        verify(window.gIsStandBy)
        f_clearCalls()
        window.gKeyBoardFunc.f_dealStandbyFunc()
        verify(!window.gIsStandBy)
        compare(f_callsOf("uiprocDealSdk.setRecordEnable"), [])
        compare(f_callsOf("uiprocDealSdk.setStreamEnable"), [])
        verify(!window.recordCheck)
    }

    // Standby holds the window under its black cover; a key leaves it, the
    // cover goes after its time and a touch on the multiview acts again.
    function test_leaving_standby_gives_the_touch_screen_back() {
        f_window()
        window.gKeyBoardFunc.shortcuts.standbyCoverMs = 300
        verify(window.isShowAllPreview)
        var loader = findChild(window, "loaderMaskHint")
        window.gKeyBoardFunc.f_dealStandbyFunc()
        verify(window.gIsStandBy)
        wait(500)
        verify(String(loader.source).indexOf("FlatWaitDialog.qml") >= 0, "the cover stays: " + loader.source)
        mouseClick(window.contentItem, 480, 270)
        wait(700)
        verify(window.isShowAllPreview, "a touch in standby reaches nothing")

        f_key(UiprocEnum.E_KEY_F1, 1)
        f_key(UiprocEnum.E_KEY_F1, 2)
        verify(!window.gIsStandBy)
        tryCompare(loader, "source", "", 10000)
        mouseClick(window.contentItem, 480, 270)
        tryCompare(window, "isShowAllPreview", false, 10000)
    }

    readonly property int custom4: UiprocEnum.E_KEY_CUSTOM_1 + 3

    function f_ledCalls() {
        return f_callsOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndex")
    }

    function f_ledCall(key, colour, type) {
        return "uiprocDealKeyBoard.setButtonColorAndTypeByIndex(" + key + ", \"" + colour + "\", " + type + ", true)"
    }

    function f_pressKey(key, func) {
        panelcoreProbe.setReturn("UiprocDealKeyBoard.getShortCutKeyFunction", func)
        window.gKeyBoardFunc.f_dealShortcutKey(key)
    }

    // Colour bars on CUSTOM 3, then pressed again: it ends, with the output's
    // layers back, and its LED goes off.
    function test_backup_signal_pressed_twice_ends_it() {
        var K = UiprocEnum
        f_window()
        f_pressKey(custom3, K.E_KEY_FUNC_BS_COLORBAR)
        compare(f_callsOf("uiprocInput.setBackupSignal"), ["uiprocInput.setBackupSignal(" + K.E_KEY_FUNC_BS_COLORBAR + ", true)"])
        compare(f_ledCalls(), [f_ledCall(custom3, "#FF0000", K.E_LED_LIGHT_FLASH2)])
        f_clearCalls()
        f_pressKey(custom3, K.E_KEY_FUNC_BS_COLORBAR)
        compare(f_callsOf("uiprocOutput.setOutputLayer"), ["uiprocOutput.setOutputLayer(0, 1)"])
        compare(f_callsOf("uiprocInput.setBackupSignal"), ["uiprocInput.setBackupSignal(" + K.E_KEY_FUNC_BS_CLOSE + ", false)"])
        compare(f_ledCalls(), [f_ledCall(custom3, "#000000", K.E_LED_LIGHT_OFF)])
        // Nothing active any more: the 5 s flash end touches no key.
        f_clearCalls()
        wait(5500)
        compare(f_ledCalls(), [])
    }

    // A second backup key takes over: the first key's LED goes off, the
    // switcher hears it is not the first, and the flash end spares the active key.
    function test_backup_signal_another_key_takes_over() {
        var K = UiprocEnum
        f_window({"CUiInputSet_VESK_Desktop.getSafeSigleBgIndex": 0})
        f_pressKey(custom3, K.E_KEY_FUNC_BS_BG)
        f_clearCalls()
        f_pressKey(custom4, K.E_KEY_FUNC_BS_COLORBAR)
        compare(f_callsOf("uiprocInput.setBackupSignal"), ["uiprocInput.setBackupSignal(" + K.E_KEY_FUNC_BS_COLORBAR + ", false)"])
        compare(f_ledCalls(), [f_ledCall(custom4, "#FF0000", K.E_LED_LIGHT_FLASH2),
                               f_ledCall(custom3, "#000000", K.E_LED_LIGHT_OFF)])
        compare(f_callsOf("uiprocOutput.setOutputLayer"), [])
        // A fan key next: the active backup key keeps its LED.
        f_clearCalls()
        f_pressKey(custom3, K.E_KEY_FUNC_FAN)
        compare(f_ledCalls(), [f_ledCall(custom3, "#FF0000", K.E_LED_LIGHT_FLASH2)])
        f_clearCalls()
        tryVerify(function () { return f_ledCalls().length > 0 }, 10000)
        compare(f_ledCalls(), [f_ledCall(custom3, "#000000", K.E_LED_LIGHT_OFF)])
    }

    function test_backup_background_empty_refused() {
        var K = UiprocEnum
        f_window({"CUiInputSet_VESK_Desktop.getSafeSigleBgIndex": -1})
        f_pressKey(custom3, K.E_KEY_FUNC_BS_BG)
        compare(window.messageBox.text, "Backup background is empty")
        compare(f_callsOf("uiprocInput.setBackupSignal"), [])
        compare(f_ledCalls(), [])
        // Not active: pressing it again does not try to end anything.
        f_pressKey(custom3, K.E_KEY_FUNC_BS_BG)
        compare(f_callsOf("uiprocInput.setBackupSignal"), [])
    }

    // TAKE or CUT released: the switcher ends the backup signal itself, so
    // only the LED goes off; the key then starts a new one.
    function test_take_ends_only_the_backup_led_data() {
        return [{"tag": "TAKE", "key": UiprocEnum.E_KEY_TAKE}, {"tag": "CUT", "key": UiprocEnum.E_KEY_CUT}]
    }

    function test_take_ends_only_the_backup_led(d) {
        var K = UiprocEnum
        f_window()
        f_pressKey(custom3, K.E_KEY_FUNC_BS_COLORBAR)
        f_clearCalls()
        f_key(d.key, 2)
        compare(f_ledCalls(), [f_ledCall(custom3, "#000000", K.E_LED_LIGHT_OFF)])
        compare(f_callsOf("uiprocInput.setBackupSignal"), [])
        f_clearCalls()
        f_pressKey(custom3, K.E_KEY_FUNC_BS_COLORBAR)
        compare(f_callsOf("uiprocInput.setBackupSignal"), ["uiprocInput.setBackupSignal(" + K.E_KEY_FUNC_BS_COLORBAR + ", true)"])
        compare(f_callsOf("uiprocOutput.setOutputLayer"), [])
    }

    // Chroma key over a background: key switched on only when off, the
    // background layer only when off, then the next picture.
    function test_chroma_key_over_background_data() {
        return [
            {"tag": "key and background off", "keyOn": 0, "bg": 0, "from": 2, "next": 5},
            {"tag": "both already on", "keyOn": 1, "bg": 1, "from": 5, "next": 1}
        ]
    }

    // The next background from the library itself: both count the slots as
    // the window does (slot 2 shown is index 1; slot 4 next is index 3).
    function test_chroma_key_background_goes_to_the_next_filled_slot() {
        f_window({"UiprocScene.getDskParamFromModel": {"onOff": 1}})
        for (var slot of [2, 4])
            window.kvuiproc.uiprocInput.setSignalBackground(slot, "/pictures/bg" + slot + ".png")
        window.backgroundIndex = 1
        f_press(UiprocEnum.E_KEY_FUNC_DSK_BG)
        compare(window.backgroundIndex, 3)
        compare(f_records().filter(function (r) { return r[0] === 0x92 && r[1] === 0x50 }), [[0x92, 0x50, 0, 4, 1]])
    }

    function test_chroma_key_over_background(d) {
        var K = UiprocEnum
        f_window({"UiprocScene.getDskParamFromModel": {"onOff": d.keyOn},
                  "UiprocLogoSet_VESK_Desktop.setNextBackGround": d.next})
        var list = window.layerList.slice()
        list[K.E_LAYER_BG] = d.bg
        window.layerList = list
        window.backgroundIndex = d.from
        f_press(K.E_KEY_FUNC_DSK_BG)
        compare(f_callsOf("uiprocScene.setDSKOnOff"), d.keyOn ? [] : ["uiprocScene.setDSKOnOff(true)"])
        compare(f_callsOf("uiprocLogo.setBackGroundOnoff"), d.bg ? [] : ["uiprocLogo.setBackGroundOnoff(0, true)"])
        compare(window.layerList[K.E_LAYER_BG], 1)
        compare(f_callsOf("uiprocSwitch.setPIPmodel").length, 1)
        verify(f_callsOf("uiprocSwitch.setPIPmodel")[0].indexOf("uiprocSwitch.setPIPmodel(17") === 0)
        compare(f_callsOf("uiprocLogo.setNextBackGround"), ["uiprocLogo.setNextBackGround(" + d.from + ")"])
        compare(window.backgroundIndex, d.next)
        compare(f_ledCalls(), [f_ledCall(custom3, "#FF0000", K.E_LED_LIGHT_FLASH2)])
    }

    // Input picture and connected device hand the function on and flash the key.
    function test_handed_on_functions_data() {
        var K = UiprocEnum
        return [
            {"tag": "input 1 brighter", "func": K.E_KEY_FUNC_IN1_BRIGHT_UP, "call": "uiprocInput.setInPropetyInfoByKey"},
            {"tag": "input 4 less contrast", "func": K.E_KEY_FUNC_IN4_CONTRAST_DOWN,
             "call": "uiprocInput.setInPropetyInfoByKey"},
            {"tag": "device 1 scene 1", "func": K.E_KEY_FUNC_DEV_C1_S1, "call": "uiprocDealDevContol.changeScene"},
            {"tag": "device 4 scene 16", "func": K.E_KEY_FUNC_DEV_C4_S16, "call": "uiprocDealDevContol.changeScene"}
        ]
    }

    function test_handed_on_functions(d) {
        f_window()
        f_press(d.func)
        var all = ["uiprocInput.setInPropetyInfoByKey", "uiprocDealDevContol.changeScene"]
        for (var i = 0; i < all.length; ++i)
            compare(f_callsOf(all[i]), all[i] === d.call ? [d.call + "(" + d.func + ")"] : [])
        compare(f_ledCalls(), [f_ledCall(custom3, "#FF0000", UiprocEnum.E_LED_LIGHT_FLASH2)])
    }

    // In standby any key only wakes the device, on its release.
    function test_any_key_leaves_standby_data() {
        var K = UiprocEnum
        return [{"tag": "F3", "key": K.E_KEY_F3}, {"tag": "MENU", "key": K.E_KEY_MENU},
                {"tag": "TAKE", "key": K.E_KEY_TAKE}, {"tag": "VIEW 2", "key": K.E_KEY_VIEW_2}]
    }

    function test_any_key_leaves_standby(d) {
        f_window()
        window.gKeyBoardFunc.f_dealStandbyFunc()
        verify(window.gIsStandBy)
        f_clearCalls()
        f_key(d.key, 1)
        verify(window.gIsStandBy, "a press alone does not wake")
        f_key(d.key, 2)
        verify(!window.gIsStandBy)
        compare(f_callsOf("uiprocSys.setStandBy"), ["uiprocSys.setStandBy(false)"])
        // Nothing but the wake-up itself: the key's own action is dropped.
        compare(f_calls(), ["uiprocSys.getStandByParam()", "uiprocSys.setStandBy(false)",
                            "uiprocDealKeyBoard.setKeyBoardStanby(false)",
                            "uiprocSys.setStandByParam({recordSwitch: false, streamSwitch: false})",
                            "uiprocOutput.setOuptTPMode(0, 0)", "uiprocOutput.setOuptTPMode(1, 0)"])
        // Awake again: the next key works as usual.
        f_key(d.key, 1)
        f_key(d.key, 2)
        verify(!window.gIsStandBy)
    }

    function test_unassigned_key_does_nothing() {
        f_window()
        f_press(UiprocEnum.E_KEY_FUNC_NONE)
        compare(f_calls().filter(function (c) { return c.indexOf("getShortCutKeyFunction") < 0 }), [])
    }

    // PTZ build: CUSTOM 1-4 switch the AI of cameras 1 and 2, each key its
    // own switch, lit while on; the key's shortcut function is not looked up.
    function test_ptz_ai_keys_data() {
        return [
            {"tag": "CUSTOM 1 tracking of camera 1", "n": 0, "camera": 0, "kind": 0},
            {"tag": "CUSTOM 2 person frame of camera 1", "n": 1, "camera": 0, "kind": 1},
            {"tag": "CUSTOM 3 tracking of camera 2", "n": 2, "camera": 1, "kind": 0},
            {"tag": "CUSTOM 4 person frame of camera 2", "n": 3, "camera": 1, "kind": 1}
        ]
    }

    function test_ptz_ai_keys(d) {
        var K = UiprocEnum
        f_window()
        window.gVersionType = K.E_VT_CUSTOM_PTZ
        var key = K.E_KEY_CUSTOM_1 + d.n
        f_clearCalls()
        f_pressKey(key, K.E_KEY_FUNC_FAN_UP)
        compare(f_callsOf("uiprocCommu.dealPTZAI"), ["uiprocCommu.dealPTZAI(" + d.camera + ", " + d.kind + ", true)"])
        compare(f_ledCalls(), [f_ledCall(key, "#FF0000", K.E_LED_LIGHT_ON)])
        compare(f_callsOf("uiprocDealKeyBoard.getShortCutKeyFunction"), [])
        compare(f_callsOf("uiprocSys.setFan"), [])
        f_clearCalls()
        f_pressKey(key, K.E_KEY_FUNC_FAN_UP)
        compare(f_callsOf("uiprocCommu.dealPTZAI"), ["uiprocCommu.dealPTZAI(" + d.camera + ", " + d.kind + ", false)"])
        compare(f_ledCalls(), [f_ledCall(key, "#FF0000", K.E_LED_LIGHT_OFF)])
        // No flash: the lit key stays lit past the flash time.
        f_pressKey(key, K.E_KEY_FUNC_FAN_UP)
        f_clearCalls()
        wait(5500)
        compare(f_ledCalls(), [])
    }

    // The switches start as the cameras were left: camera 2 tracking on, so
    // CUSTOM 3 switches it off first; the others still switch on.
    function test_ptz_ai_read_when_the_build_is_known() {
        var K = UiprocEnum
        f_window()
        window.kvuiproc.uiprocCommu.dealPTZAI(1, 0, true)
        window.gVersionType = K.E_VT_CUSTOM_PTZ
        f_clearCalls()
        f_pressKey(K.E_KEY_CUSTOM_1 + 2, K.E_KEY_FUNC_NONE)
        f_pressKey(K.E_KEY_CUSTOM_1 + 3, K.E_KEY_FUNC_NONE)
        f_pressKey(K.E_KEY_CUSTOM_1, K.E_KEY_FUNC_NONE)
        compare(f_callsOf("uiprocCommu.dealPTZAI"), ["uiprocCommu.dealPTZAI(1, 0, false)",
                                                    "uiprocCommu.dealPTZAI(1, 1, true)",
                                                    "uiprocCommu.dealPTZAI(0, 0, true)"])
    }

    // CUSTOM 5-8 recall camera presets 0-3; CUSTOM 9 and 10 do nothing.
    function test_ptz_scene_keys_data() {
        return [{"tag": "CUSTOM 5", "n": 4, "call": ["uiprocCommu.dealPTZScene(2, 0)"]},
                {"tag": "CUSTOM 8", "n": 7, "call": ["uiprocCommu.dealPTZScene(2, 3)"]},
                {"tag": "CUSTOM 9", "n": 8, "call": []},
                {"tag": "CUSTOM 10", "n": 9, "call": []}]
    }

    function test_ptz_scene_keys(d) {
        var K = UiprocEnum
        f_window()
        window.gVersionType = K.E_VT_CUSTOM_PTZ
        f_clearCalls()
        f_pressKey(K.E_KEY_CUSTOM_1 + d.n, K.E_KEY_FUNC_FAN_UP)
        compare(f_callsOf("uiprocCommu.dealPTZScene"), d.call)
        compare(f_callsOf("uiprocCommu.dealPTZAI"), [])
        compare(f_ledCalls(), [])
        compare(f_callsOf("uiprocSys.setFan"), [])
    }

    // Other builds keep the shortcut functions on CUSTOM 1.
    function test_other_build_runs_the_shortcut() {
        var K = UiprocEnum
        f_window()
        f_pressKey(K.E_KEY_CUSTOM_1, K.E_KEY_FUNC_FAN_UP)
        compare(f_callsOf("uiprocCommu.dealPTZAI"), [])
        compare(f_callsOf("uiprocSys.setFan").length, 1)
    }
}
