import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The ONAIR key's lamp follows the stream from every switch that turns it:
// red once the stream is switched on, white once it is off.
WindowTestCase {
    name: "StreamLamp"

    readonly property string red: "#FF0000"
    readonly property string white: "#FFFFFF"

    // The lamp colours sent since the last clear, in order.
    function f_lamps() {
        var prefix = "uiprocDealKeyBoard.setButtonColorByIndex(" + UiprocEnum.E_KEY_ONAIR + ", \""
        return f_callsOf("uiprocDealKeyBoard.setButtonColorByIndex").filter(function (c) {
            return c.indexOf(prefix) === 0
        }).map(function (c) { return c.substr(prefix.length, 7) })
    }

    // One switch of the stream: runs `action`, then the stream's state and
    // the lamp's last colour must agree with `streaming`.
    function f_switch(action, streaming, what) {
        f_clearCalls()
        action()
        compare(window.streamCheck, streaming, what)
        var lamps = f_lamps()
        verify(lamps.length > 0, what + ": no lamp set")
        compare(lamps[lamps.length - 1], streaming ? red : white, what)
    }

    function f_onAirKey() { f_press(UiprocEnum.E_KEY_ONAIR) }

    function f_multiviewTouch() {
        var page = window.loaderBackground.item
        page.f_touch(UiprocEnum.E_PVW_ONAIR)
        tryVerify(function () { return window.messageBox.isDialogOpen }, 2000, "the question")
        window.messageBox.messageYes(window.messageBox.messageId)
    }

    function f_streamPage() { mouseClick(window.currentMenuForm.onAirSwitch) }

    // The standby key: outside standby it asks first (YES), in standby it leaves it.
    function f_standby() {
        var asks = !window.gIsStandBy
        panelcoreProbe.setReturn("UiprocDealKeyBoard.getShortCutKeyFunction", UiprocEnum.E_KEY_FUNC_DEV_STANDBY)
        window.gKeyBoardFunc.f_dealShortcutKey(UiprocEnum.E_KEY_CUSTOM_1)
        if (asks) {
            compare(window.messageBox.messageId, 140)
            window.messageBox.messageYes(140)
        }
    }

    function f_remoteOn() { f_remote("sigSetStreamAndRecord", [1, 1]) }
    function f_remoteOff() { f_remote("sigSetStreamAndRecord", [0, 1]) }

    function test_every_switch_turns_the_lamp_data() {
        return [
            {"tag": "ONAIR key", "on": f_onAirKey, "off": f_onAirKey},
            {"tag": "multiview ON AIR touch", "multiview": true, "on": f_multiviewTouch, "off": f_multiviewTouch},
            {"tag": "stream page switch", "page": "qrc:/MenuForm_Output_Stream.qml", "on": f_streamPage,
             "off": f_streamPage},
            {"tag": "remote control", "on": f_remoteOn, "off": f_remoteOff}
        ]
    }

    function test_every_switch_turns_the_lamp(d) {
        f_window({"CUiSystemSet_VESK_Desktop.getUseStreamConfig": ["rtmp://a/live/1"]})
        window.workTime = 3
        window.delayEnable = true
        if (d.multiview) {
            window.windowNav.f_showHomeWithMultiview()
            tryVerify(function () {
                return window.loaderBackground.item && window.loaderBackground.item.objectName === "MainFormPvw"
            })
            window.loaderBackground.item.doubleTouchMs = 100
        }
        if (d.page) {
            window.f_loadMenu(d.page)
            verify(window.currentMenuForm !== null, d.page)
            wait(20)  // laid out
        }
        f_switch(d.on, true, "switched on")
        wait(600)  // apart from the first touch or click: not a double one
        f_switch(d.off, false, "switched off")
    }

    // Standby ends a running stream and starts it again when it ends.
    function test_standby_turns_the_lamp() {
        f_window()
        window.f_StremBtnClick(true)
        f_switch(f_standby, false, "into standby")
        f_switch(f_standby, true, "out of standby")
        window.f_StremBtnClick(false)
    }

    // ONAIR while the program starts (before tick 2), then tick 2 and ONAIR
    // again: the lamp ends white with the stream off.
    function test_onair_while_starting_then_again() {
        f_window()
        window.windowStart.f_startupTick()
        f_switch(f_onAirKey, true, "pressed before tick 2")
        f_clearCalls()
        window.windowStart.f_startupTick()
        compare(window.workTime, 2)
        compare(f_lamps(), [red], "tick 2 sets it from the state it finds")
        f_switch(f_onAirKey, false, "pressed again")
    }

    // A program started again while the switcher still holds the lamps of
    // the one that ended on air: tick 1 asks for the table, tick 2 finds
    // nothing streaming and sets the lamp white, and the table (ONAIR red)
    // answers only after that. The lamp stays white in every table sent
    // after; the keys the window did not set take the switcher's colours.
    function test_a_late_table_answer_leaves_the_lamp_tick_2_set() {
        f_window()
        window.windowStart.f_startupTick()
        verify(f_callsOf("uiprocDealKeyBoard.getButtonColor").length === 1, "tick 1 asks for the table")
        window.windowStart.f_startupTick()
        compare(f_lamps(), [white], "tick 2: nothing streams")

        var K = UiprocEnum
        var keys = []
        for (var key = 0; key < 37; ++key)
            keys.push(key === K.E_KEY_ONAIR ? "01ff0000" : key === K.E_KEY_HDMI_1 ? "01ff00ff" : "01ffffff")
        var hex = "64" + keys.join("")
        var sum = 0
        for (var i = 0; i < hex.length; i += 2)
            sum = (sum + parseInt(hex.substr(i, 2), 16)) & 0xFF
        panelcoreProbe.deliverReply(0xF1, 0x24, 255, 150, 0, hex + ("0" + sum.toString(16)).slice(-2))

        f_clearCalls()
        window.gKeyBoardFunc.f_Key_F_ColorSet()
        tryVerify(function () { return f_lampTable() !== null }, 2000, "the F keys send the table")
        compare(f_lampTable()[K.E_KEY_ONAIR], "01ffffff", "ONAIR as tick 2 set it")
        compare(f_lampTable()[K.E_KEY_HDMI_1], "01ff00ff", "a key the window did not set, as reported")
    }
}
