import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The input pages: the property page takes only the shown input's answer
// and sends all six values; the source page's choices for input 5 by build,
// what each one switches, and its timers ending with the page.
WindowTestCase {
    name: "Input"

    property var page: null

    function f_open(url, versionType, W, H) {
        f_window()
        window.gVersionType = versionType === undefined ? UiprocEnum.E_VT_CUSTOM_SDI : versionType
        window.resolution_W = W || 1920
        window.resolution_H = H || 1080
        window.f_loadMenu("qrc:/MenuForm_Setting.qml")
        window.f_loadMenu(url)
        page = window.loaderMenu.item
        verify(page)
    }

    function f_property(record) {
        var full = {"brightness": 10, "saturation": 20, "contrast": 30, "r": 40, "g": 50, "b": 60, "colorOnOff": 1}
        for (var k in record || {})
            full[k] = record[k]
        return full
    }

    function test_property_page_asks_for_input_1() {
        f_window()
        window.f_loadMenu("qrc:/MenuForm_Input_Property.qml")
        compare(f_callsOf("uiprocInput.getInPropertyForDev"), ["uiprocInput.getInPropertyForDev(0)"])
    }

    function test_answer_for_another_input_is_ignored() {
        f_open("qrc:/MenuForm_Input_Property.qml")
        verify(panelcoreProbe.emitSignal("CUiInputSet_VESK_Desktop", "sigInputProperty", [1, f_property()]))
        compare(page.values, [0, 0, 0, 0, 0, 0])
        verify(panelcoreProbe.emitSignal("CUiInputSet_VESK_Desktop", "sigInputProperty", [0, f_property()]))
        compare(page.values, [10, 20, 30, 40, 50, 60])
        compare(page.colorOn, true)
        compare(findChild(page, "value3").text, "40")
    }

    function test_reset_sends_the_defaults_for_the_shown_input() {
        f_open("qrc:/MenuForm_Input_Property.qml")
        window.cmbListView.curSelIndexChanged(0, 2)
        compare(f_callsOf("uiprocInput.getInPropertyForDev").pop(), "uiprocInput.getInPropertyForDev(2)")
        compare(findChild(page, "inputName").text, "HDMI3")
        f_clearCalls()
        var reset = findChild(page, "resetButton")
        mouseClick(reset, reset.width / 2, reset.height / 2)
        compare(f_callsOf("uiprocInput.setInPropetyInfo"), ["uiprocInput.setInPropetyInfo(2, 50, 50, 50, 128, 128, 128)"])
    }

    function test_arrow_sends_all_six_once() {
        f_open("qrc:/MenuForm_Input_Property.qml")
        verify(panelcoreProbe.emitSignal("CUiInputSet_VESK_Desktop", "sigInputProperty", [0, f_property()]))
        f_clearCalls()
        var up = findChild(page, "up4")
        mouseClick(up, up.width / 2, up.height / 2)
        compare(f_callsOf("uiprocInput.setInPropetyInfo"), ["uiprocInput.setInPropetyInfo(0, 10, 20, 30, 40, 51, 60)"])
    }

    // A touch on a value opens the number pad; a digit past the row's maximum
    // is refused; Close sends the six values once.
    function test_number_pad_data() {
        return [{"tag": "brightness", "row": 0, "digits": "1000", "shown": "100",
                 "sent": "uiprocInput.setInPropetyInfo(0, 100, 20, 30, 40, 50, 60)"},
                {"tag": "blue", "row": 5, "digits": "2555", "shown": "255",
                 "sent": "uiprocInput.setInPropetyInfo(0, 10, 20, 30, 40, 50, 255)"},
                {"tag": "green emptied", "row": 4, "digits": "", "shown": "50",
                 "sent": "uiprocInput.setInPropetyInfo(0, 10, 20, 30, 40, 50, 60)"}]
    }

    function test_number_pad(d) {
        f_open("qrc:/MenuForm_Input_Property.qml")
        verify(panelcoreProbe.emitSignal("CUiInputSet_VESK_Desktop", "sigInputProperty", [0, f_property()]))
        f_clearCalls()
        var value = findChild(page, "value" + d.row)
        mouseClick(value, value.width / 2, value.height / 2)
        var pad = window.loaderMaskHint.item
        verify(pad && pad.objectName === "numberPad", "the number pad opens")
        for (var i = 0; i < d.digits.length; ++i) {
            var key = findChild(pad, "key_" + d.digits[i])
            mouseClick(key, key.width / 2, key.height / 2)
        }
        compare(value.text, d.shown)
        compare(f_callsOf("uiprocInput.setInPropetyInfo"), [])
        var close = findChild(pad, "saveButton")
        mouseClick(close, close.width / 2, close.height / 2)
        compare(window.loaderMaskHint.item, null)
        compare(f_callsOf("uiprocInput.setInPropetyInfo"), [d.sent])
    }

    // The Tisk panel: the knob push on each focus position, the knob clamped.
    function test_tisk_knob_push_data() {
        return [
            {"tag": "Input opens the chooser", "steps": 0, "calls": [], "chooser": true},
            {"tag": "Switch flips", "steps": 1, "calls": [/^uiprocInput\.setInPropetyInfo\(0, \{colorOnOff: 0\}\)$/]},
            {"tag": "Reset, clamped at the end", "steps": 20,
             "calls": [/^uiprocInput\.setInPropetyInfo\(0, 50, 50, 50, 128, 128, 128\)$/]}
        ]
    }

    function test_tisk_knob_push(d) {
        f_open("qrc:/MenuForm_Input_Property.qml")
        window.gIsTisk = true
        verify(panelcoreProbe.emitSignal("CUiInputSet_VESK_Desktop", "sigInputProperty", [0, f_property()]))
        f_clearCalls()
        for (var i = 0; i < d.steps; ++i)
            page.f_knobMenuRightClicked(1)
        page.f_btnEnter_Tisk_Clicked(2)
        var calls = f_callsOf("uiprocInput.setInPropetyInfo")
        compare(calls.length, d.calls.length, calls)
        for (var c = 0; c < calls.length; ++c)
            verify(d.calls[c].test(calls[c]), calls[c])
        compare(window.cmbListView.visible, d.chooser === true)
    }

    // A row in slider mode follows the knob and sends 300 ms after the last
    // step; a second push frees the knob again.
    function test_tisk_slider_mode() {
        f_open("qrc:/MenuForm_Input_Property.qml")
        window.gIsTisk = true
        verify(panelcoreProbe.emitSignal("CUiInputSet_VESK_Desktop", "sigInputProperty", [0, f_property()]))
        f_clearCalls()
        for (var i = 0; i < 3; ++i)
            page.f_knobMenuRightClicked(1)
        page.f_btnEnter_Tisk_Clicked(2)
        verify(Qt.colorEqual(findChild(page, "propertyRow1").color, "#FF845ACB"))
        page.f_knobMenuRightClicked(1)
        page.f_knobMenuRightClicked(4)
        page.f_knobMenuLeftClicked(2)
        compare(page.values[1], 20 + 1 + 40 - 2)
        compare(f_callsOf("uiprocInput.setInPropetyInfo"), [], "not while the knob turns")
        tryVerify(function () { return f_callsOf("uiprocInput.setInPropetyInfo").length > 0 }, 5000)
        wait(400)
        compare(f_callsOf("uiprocInput.setInPropetyInfo"), ["uiprocInput.setInPropetyInfo(0, 10, 59, 30, 40, 50, 60)"])
        page.f_btnEnter_Tisk_Clicked(2)
        page.f_knobMenuRightClicked(1)
        compare(page.currentPageIndex, 4)
        compare(page.values[1], 59)
    }

    function test_switch_sends_the_object() {
        f_open("qrc:/MenuForm_Input_Property.qml")
        var sw = findChild(page, "colorSwitch")
        mouseClick(sw, sw.width / 2, sw.height / 2)
        var sent = f_callsOf("uiprocInput.setInPropetyInfo")
        compare(sent.length, 1)
        verify(sent[0].indexOf("uiprocInput.setInPropetyInfo(0, {") === 0 && sent[0].indexOf("colorOnOff") > 0
               && sent[0].indexOf("1}") > 0, sent[0])
        compare(page.colorOn, true)
        // The switch's record goes out: the input's settings block.
        compare(f_records().filter(function (r) { return r[0] === 0xF0 && r[1] === 0x09 }).length, 1)
    }

    function test_input5_choices_data() {
        var SDI = UiprocEnum.E_VT_CUSTOM_SDI, NO = UiprocEnum.E_VT_CUSTOM_NO_SDI
        return [
            {"tag": "no SDI, HTML OVERLAY", "build": NO, "index": 2, "code": 3, "stop": true, "message": false},
            {"tag": "no SDI, UVC", "build": NO, "index": 0, "code": 1, "stop": true, "message": false},
            {"tag": "UVC", "build": SDI, "index": 1, "code": 1, "stop": true, "message": false},
            {"tag": "MEDIA", "build": SDI, "index": 2, "code": 2, "stop": false, "message": true},
            {"tag": "NDI", "build": SDI, "index": 0, "code": 0, "stop": true, "message": true}
        ]
    }

    function test_input5_choices(d) {
        f_open("qrc:/MenuForm_Setting_InputSource.qml", d.build)
        f_clearCalls()
        window.cmbListView.curSelIndexChanged(5, d.index)
        compare(f_callsOf("uiprocInput.saveInput5Source"), ["uiprocInput.saveInput5Source(" + d.code + ")"])
        compare(f_callsOf("uiprocDealSdk.changeInput5Source"), ["uiprocDealSdk.changeInput5Source(" + d.code + ")"])
        compare(f_callsOf("uiprocVideo.setPlayState"), d.stop ? ["uiprocVideo.setPlayState(0)"] : [])
        compare(f_callsOf("uiprocScene.setDSKOnOff"), d.code === 3 ? [] : ["uiprocScene.setDSKOnOff(false)"])
        compare(findChild(page, "sourceText5").text, ["NDI", "UVC", "MEDIA", "HTML OVERLAY"][d.code])
        if (d.message)
            tryCompare(window.messageBox, "isDialogOpen", true, 3000)
        else
            wait(600)
        compare(window.messageBox.isDialogOpen, d.message)
        if (d.message)
            compare(window.messageBox.messageId, d.code === 0 ? 1004 : 1003)
    }

    // The overlay covers the output at its own size, and the page reads the
    // layers back a second later unless it has been left.
    function test_overlay_data() {
        return [
            {"tag": "1920x1080 stays", "W": 1920, "H": 1080, "leave": false},
            {"tag": "1280x720 stays", "W": 1280, "H": 720, "leave": false},
            {"tag": "page left", "W": 1920, "H": 1080, "leave": true}
        ]
    }

    function test_overlay(d) {
        f_open("qrc:/MenuForm_Setting_InputSource.qml", UiprocEnum.E_VT_CUSTOM_SDI, d.W, d.H)
        f_clearCalls()
        window.cmbListView.curSelIndexChanged(5, 3)
        compare(f_callsOf("uiprocScene.setDskPara"), ["uiprocScene.setDskPara(\"1-3-0-0-1232-0-560-0-200-0\")"])
        compare(f_callsOf("uiprocSwitch.setPIPmodel"), ["uiprocSwitch.setPIPmodel(18, true)"])
        compare(f_callsOf("uiprocSwitch.setPstInputInfo"), ["uiprocSwitch.setPstInputInfo(1, 4)"])
        var rec = window.mLayerInfo.layerPstArr[1]
        compare([rec.scaleX, rec.scaleY, rec.scaleW, rec.scaleH], [0, 0, d.W, d.H])
        compare(f_callsOf("uiprocScene.setLayerParam").length, 1)
        if (d.leave)
            window.f_loadMenu("qrc:/MenuForm_Setting.qml")
        f_clearCalls()
        var readBack = function () {
            return f_calls().filter(function (c) {
                return c === "uiprocSwitch.getPIPmodel()" || c === "uiprocScene.getAllPstLayerParam()"
            })
        }
        if (d.leave) {
            wait(2500)
            compare(readBack(), [])
        } else {
            tryVerify(function () { return readBack().length === 2 }, 5000)
            compare(readBack(), ["uiprocSwitch.getPIPmodel()", "uiprocScene.getAllPstLayerParam()"])
        }
    }

    function test_connectors() {
        f_open("qrc:/MenuForm_Setting_InputSource.qml")
        compare(f_callsOf("uiprocInput.getInputSource"), ["uiprocInput.getInputSource()"])
        verify(panelcoreProbe.emitSignal("CUiInputSet_VESK_Desktop", "sigUpdateInputSource", [2, 1]))
        compare(findChild(page, "sourceText3").text, "SDI 3")
        f_clearCalls()
        window.cmbListView.curSelIndexChanged(2, 1)
        compare(f_callsOf("uiprocInput.setInputSource"), ["uiprocInput.setInputSource(1, 1)"])
        compare(findChild(page, "sourceText2").text, "SDI 2")
    }

    function test_no_sdi_build_has_hdmi_only() {
        f_open("qrc:/MenuForm_Setting_InputSource.qml", UiprocEnum.E_VT_CUSTOM_NO_SDI)
        compare(f_callsOf("uiprocInput.getInputSource"), [])
        var row = findChild(page, "sourceRow1")
        mouseClick(row, row.width / 2, row.height / 2)
        compare(window.cmbListView.isDialogOpen, false)
        verify(panelcoreProbe.emitSignal("CUiInputSet_VESK_Desktop", "sigUpdateInputSource", [0, 1]))
        compare(findChild(page, "sourceText1").text, "HDMI 1")
    }
}
