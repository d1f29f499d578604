import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The virtual panel: each acting button's panel event, none from the
// others, and the event back as the panel's own signal.
TestCase {
    id: testCase
    name: "VirtualPanel"
    when: windowShown

    property var panel: null

    UiprocDealKeyBoard {
        id: attached
    }

    SignalSpy {
        id: clicks
        target: attached
        signalName: "updateButtonClick"
    }

    SignalSpy {
        id: knob
        target: attached
        signalName: "updateButtonKnobMenu"
    }

    function init() {
        panelcoreProbe.clear()
        var c = Qt.createComponent("qrc:/Tisk/VirtualKeyboard.qml")
        compare(c.status, Component.Ready, c.errorString())
        panel = c.createObject(null)
        verify(panel !== null)
        attached.bizConnect()
        clicks.clear()
        knob.clear()
        panelcoreProbe.clearCalls()
    }

    function cleanup() {
        attached.bizDisconnect()
        panel.destroy()
        wait(0)
    }

    function f_tests() {
        return panelcoreProbe.calls().filter(function (c) { return c.indexOf("UiprocDealKeyBoard.testKeyBoard(") === 0 })
    }

    function f_click(name) {
        var button = findChild(panel.contentItem, name)
        verify(button !== null, name)
        mouseClick(button, button.width / 2, button.height / 2)
    }

    function test_acting_buttons_data() {
        var K = UiprocEnum
        var rows = [
            {"tag": "OUT/+", "name": "keyZoomOut", "calls": [[K.E_KEY_ZOOM_OUT, 1, 0, 0], [K.E_KEY_ZOOM_OUT, 2, 0, 0]]},
            {"tag": "IN/-", "name": "keyZoomIn", "calls": [[K.E_KEY_ZOOM_IN, 1, 0, 0], [K.E_KEY_ZOOM_IN, 2, 0, 0]]},
            {"tag": "Left", "name": "keyKnobLeft", "calls": [[K.E_KEY_MenuKnob, 1, 1, 1]]},
            {"tag": "Right", "name": "keyKnobRight", "calls": [[K.E_KEY_MenuKnob, 0, 1, 1]]},
            {"tag": "Enter", "name": "keyKnobEnter", "calls": [[K.E_KEY_ENTER_TISK, 1, 0, 0], [K.E_KEY_ENTER_TISK, 2, 0, 0]]},
            {"tag": "MENU/BACK", "name": "keyMenuBack", "calls": [[K.E_KEY_MENU, 0, 0, 0]]}
        ]
        for (var d = 1; d <= 10; ++d)
            rows.push({"tag": "digit " + (d % 10), "name": "keyDigit" + (d % 10), "calls": [[K.E_KEY_CUSTOM_1 + d - 1, 0, 0, 0]]})
        return rows
    }

    function test_acting_buttons(d) {
        f_click(d.name)
        compare(f_tests(), d.calls.map(function (c) { return "UiprocDealKeyBoard.testKeyBoard(" + c.join(", ") + ")" }))
    }

    function test_other_buttons_do_nothing_data() {
        return ["keyLayout0", "keyLayout5", "keyAudio0", "keyAudio7"].map(function (n) { return {"tag": n, "name": n} })
    }

    function test_other_buttons_do_nothing(d) {
        f_click(d.name)
        compare(f_tests(), [])
        compare(clicks.count, 0)
    }

    // The events come back from an attached panel object as the board's own.
    function test_events_come_back_as_panel_signals() {
        f_click("keyMenuBack")
        compare(clicks.count, 2)
        compare([clicks.signalArguments[0][0], clicks.signalArguments[0][1]], [UiprocEnum.E_KEY_MENU, 1])
        compare([clicks.signalArguments[1][0], clicks.signalArguments[1][1]], [UiprocEnum.E_KEY_MENU, 2])
        f_click("keyKnobLeft")
        compare(knob.count, 1)
        compare([knob.signalArguments[0][0], knob.signalArguments[0][1]], [1, 1])
    }
}
