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

    function test_unassigned_key_does_nothing() {
        f_window()
        f_press(UiprocEnum.E_KEY_FUNC_NONE)
        compare(f_calls().filter(function (c) { return c.indexOf("getShortCutKeyFunction") < 0 }), [])
    }
}
