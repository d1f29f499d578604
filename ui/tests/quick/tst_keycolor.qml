import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The key colour page: colours from the device's list, a picked colour sent
// for the touched key, the brightness sent as an integer.
WindowTestCase {
    name: "KeyColor"

    property var page: null

    function f_page() {
        f_window()
        window.f_loadMenu("qrc:/MenuForm_Setting.qml")
        window.f_loadMenu("qrc:/KeyColorForm_Setting.qml")
        page = window.loaderBackground.item
        compare(page.objectName, "KeyColorForm_Setting")
    }

    // A device list: brightness 80 (hexadecimal "50", as every entry); key
    // 33 red "ff", green "8", blue "0"; key 19 white.
    function f_list() {
        var list = []
        for (var i = 0; i < 149; ++i)
            list.push("0")
        list[0] = "50"
        list[4 * 33 + 2] = "ff"; list[4 * 33 + 3] = "8"; list[4 * 33 + 4] = "0"
        list[4 * 19 + 2] = "ff"; list[4 * 19 + 3] = "ff"; list[4 * 19 + 4] = "ff"
        return list
    }

    function test_opening_asks_for_every_key() {
        f_page()
        verify(f_calls().indexOf("uiprocDealKeyBoard.getButtonColor(255)") >= 0)
    }

    function test_list_colours_the_keys() {
        f_page()
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonInfoList", [f_list()]))
        compare(page.brightness, 80)
        compare(page.keyColours[33], "#FF0800")
        compare(page.keyColours[19], "#FFFFFF")
        verify(Qt.colorEqual(findChild(page, "key33").color, "#FF0800"))
    }

    // The list as the stand-in writes it after the brightness was set: the
    // page shows the brightness that was set, for every value of its range.
    function test_brightness_reads_as_the_stand_in_writes_it_data() {
        return [{"tag": "0", "v": 0}, {"tag": "9", "v": 9}, {"tag": "10", "v": 10}, {"tag": "80", "v": 80},
                {"tag": "100", "v": 100}]
    }

    function test_brightness_reads_as_the_stand_in_writes_it(d) {
        f_page()
        var keys = window.kvuiproc.uiprocDealKeyBoard
        keys.setButtonBrightness(d.v)
        var list = keys.getButtonColorByStringList()
        compare(list.length, 149, "five leading texts and four a key for keys 1 to 36")
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonInfoList", [list]))
        compare(page.brightness, d.v)
    }

    function test_picked_colour_goes_to_the_touched_key() {
        f_page()
        f_clearCalls()
        var key = findChild(page, "key21")
        mouseClick(key, key.width / 2, key.height / 2)
        var picker = findChild(page, "colourPicker")
        verify(picker.visible)
        picker.confirmed("#35D843")
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorByIndex"),
                ["uiprocDealKeyBoard.setButtonColorByIndex(21, \"#35D843\")"])
        verify(!picker.visible)
    }

    // A touch near the top of the upright slider, released: one whole value.
    function test_brightness_sent_on_release() {
        f_page()
        f_clearCalls()
        var slider = findChild(page, "brightnessSlider")
        mousePress(slider, slider.width / 2, 20)
        compare(f_callsOf("uiprocDealKeyBoard.setButtonBrightness"), [])
        mouseRelease(slider, slider.width / 2, 20)
        var sent = f_callsOf("uiprocDealKeyBoard.setButtonBrightness")
        compare(sent.length, 1)
        var v = parseInt(sent[0].substring(sent[0].indexOf("(") + 1), 10)
        compare(sent[0], "uiprocDealKeyBoard.setButtonBrightness(" + v + ")")
        verify(v > 85 && v <= 100, sent[0])
        compare(page.brightness, v)
    }
}
