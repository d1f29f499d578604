import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// Widgets as the pages use them: the number keyboard in IP mode, typing into
// IP parts and fields, the slider row's held ZOOM keys, the arc slider's
// growing step, the drop-down's disabled entries, the list and slider dialogs.
WindowTestCase {
    name: "Widgets"

    property var page: null

    function f_page() {
        f_window()
        window.requestActivate()
        tryVerify(function () { return window.active }, 2000, "the window takes the focus")
        window.f_loadMenu(Qt.resolvedUrl("WidgetsPage.qml"))
        page = window.currentMenuForm
        verify(page !== null)
        return page
    }

    function cleanup() {
        page = null
    }

    function f_typeKeys(keyboard, keys) {
        for (var i = 0; i < keys.length; ++i)
            keyboard.f_type(keys[i])
    }

    function test_ip_keyboard_data() {
        return [
            {"tag": "three parts", "keys": "192.168.0", "text": "192.168.0", "complete": false},
            {"tag": "256 refused", "keys": "192.168.0.256", "text": "192.168.0.25", "complete": true},
            {"tag": "a dot first", "keys": ".1.2.3.4", "text": "1.2.3.4", "complete": true},
            {"tag": "two dots", "keys": "1..2.3.4", "text": "1.2.3.4", "complete": true},
            {"tag": "four digits", "keys": "1234.5.6.7", "text": "123.5.6.7", "complete": true},
            {"tag": "no fifth part", "keys": "1.2.3.4.5", "text": "1.2.3.45", "complete": true},
            {"tag": "300 refused", "keys": "10.0.0.300", "text": "10.0.0.30", "complete": true},
            {"tag": "255", "keys": "255.255.255.255", "text": "255.255.255.255", "complete": true}
        ]
    }

    function test_ip_keyboard(data) {
        var kb = f_page().keyboard
        f_typeKeys(kb, data.keys)
        compare(kb.ipText, data.text)
        compare(findChild(kb, "saveButton").enabled, data.complete)
        compare(findChild(kb, "addButton").enabled, data.complete)
    }

    function test_ip_keyboard_buttons_and_custom_keys() {
        var kb = f_page().keyboard
        mouseClick(findChild(kb, "key_1"))
        mouseClick(findChild(kb, "key_."))
        kb.f_btnCustomClicked(UiprocEnum.E_KEY_CUSTOM_2, 1)  // a press types nothing
        kb.f_btnCustomClicked(UiprocEnum.E_KEY_CUSTOM_2, 2)
        kb.f_btnCustomClicked(UiprocEnum.E_KEY_CUSTOM_10, 2)
        compare(kb.ipText, "1.20")
        mouseClick(findChild(kb, "key_backspace"))
        compare(kb.ipText, "1.2")
    }

    // Typing into an IP part field: a part is one to three digits up to 255.
    function test_ip_part_field_data() {
        return [
            {"tag": "digits", "typed": ["1", "9", "2"], "text": "192"},
            {"tag": "a dot", "typed": ["1", "."], "text": "1"},
            {"tag": "a fourth digit", "typed": ["1", "2", "3", "4"], "text": "123"},
            {"tag": "256", "typed": ["2", "5", "6"], "text": "25"},
            {"tag": "255", "typed": ["2", "5", "5"], "text": "255"}
        ]
    }

    function test_ip_part_field(data) {
        var field = f_page().ipPart
        field.forceActiveFocus()
        field.text = ""
        for (var i = 0; i < data.typed.length; ++i)
            window.f_insertTxtField(data.typed[i])
        compare(field.text, data.text)
        compare(window.txtfKeyBoard.text, data.text, "the keyboard line mirrors the field")
    }

    function test_typing_replaces_a_selection_and_keeps_the_validator() {
        var field = f_page().field
        field.text = "12"
        field.forceActiveFocus()  // selects all
        window.f_inPutNumToTextField(7)
        compare(field.text, "7")
        window.f_inPutNumToTextField(5)
        window.f_inPutNumToTextField(9)  // 759 is above the validator's 255
        compare(field.text, "75")
        window.f_deleteTxtField()
        compare(field.text, "7")
    }

    function test_ip_address_joins_valid_parts_only() {
        var ip = f_page().ipAddress
        compare(ip.strIP, "192.168.0.1")
        ip.f_enter()
        verify(ip.isEditing)
        var parts = ip.partFields
        parts[3].text = "300"
        ip.f_enter()
        verify(ip.isEditing, "a part above 255 is not joined")
        compare(ip.strIP, "192.168.0.1")
        parts[3].text = "20"
        ip.f_enter()
        verify(!ip.isEditing)
        compare(ip.strIP, "192.168.0.20")
    }

    SignalSpy {
        id: boxAdd
        signalName: "addPress"
    }

    // Held ZOOM keys: steps 1-6 move one step, 7-12 ten, later forty; the release reports.
    function test_slider_row_held_zoom_keys() {
        var box = f_page().sliderBox
        boxAdd.target = box
        boxAdd.clear()
        box.f_dealZoomKey(true, 1)
        compare(box.mValue, 1, "the first step at once")
        var expected = [2, 3, 4, 5, 6, 16, 26, 36, 46, 56, 66, 106, 146]
        for (var i = 0; i < expected.length; ++i) {
            box.f_zoomStep()
            compare(box.mValue, expected[i], "step " + (i + 2))
        }
        compare(boxAdd.count, 0)
        box.f_dealZoomKey(true, 2)
        compare(boxAdd.count, 1)
        box.f_dealZoomKey(false, 1)
        compare(box.mValue, 145, "ZOOM_IN starts again at one step")
    }

    function test_slider_row_repeats_every_150_ms_while_held() {
        var box = f_page().sliderBox
        box.repeatMs = 150
        box.f_dealZoomKey(true, 1)
        wait(400)
        box.f_dealZoomKey(true, 2)
        verify(box.mValue >= 2 && box.mValue <= 4, "value " + box.mValue)
    }

    function test_slider_row_ignores_keys_unless_selected() {
        var box = f_page().sliderBox
        box.isSel = false
        box.f_dealZoomKey(true, 1)
        compare(box.mValue, 0)
    }

    // The arc slider: each held stage steps, then grows the step by 5, 10 and 20.
    function test_arc_slider_steps_grow_with_the_held_stages() {
        var arc = f_page().arc
        compare(arc.valueSpace, 1)
        var events = [[1, 1, 1], [4, 2, 6], [8, 8, 16], [16, 24, 36], [1, 60, 36]]
        for (var i = 0; i < events.length; ++i) {
            arc.f_dealZoomKey(true, events[i][0])
            compare(arc.value, events[i][1], "value after type " + events[i][0])
            compare(arc.valueSpace, events[i][2], "step after type " + events[i][0])
        }
        arc.f_dealZoomKey(true, 1)
        compare(arc.value, 96)
        arc.f_dealZoomKey(true, 1)
        compare(arc.value, 100, "held within the range")
        arc.f_dealZoomKey(false, 8)
        compare(arc.value, 64)
        compare(arc.valueSpace, 46)
    }

    function test_arc_slider_buttons_repeat_and_report_once() {
        var arc = f_page().arc
        var add = findChild(arc, "addButton")
        arc.repeatDelayMs = 300
        arc.repeatMs = 100
        mousePress(add)
        compare(arc.value, 1)
        wait(150)
        compare(arc.value, 1, "no repeat before 300 ms")
        wait(500)
        verify(arc.value >= 3, "repeats: " + arc.value)
        mouseRelease(add)
        var settled = arc.value
        wait(250)
        compare(arc.value, settled)
    }

    function test_combo_box_disabled_entries_cannot_be_chosen() {
        var combo = f_page().combo
        combo.f_choose(1)
        compare(combo.currentIndex, 0, "dataEn false")
        combo.disableText = "NDI"
        combo.f_choose(2)
        compare(combo.currentIndex, 0, "the disabled text")
        combo.disableText = ""
        combo.f_choose(2)
        compare(combo.currentIndex, 2)
    }

    SignalSpy {
        id: chosen
        signalName: "curSelIndexChanged"
    }

    function test_list_dialog_chooses_and_closes() {
        f_window()
        var list = window.cmbListView
        chosen.target = list
        chosen.clear()
        list.f_init("source", "Input", ["HDMI1", "HDMI2", "HDMI3", "HDMI4", "VIDEO1", "NDI", "USB"], 6)
        verify(list.visible)
        compare(window.currentBgForm, list)
        var view = findChild(list, "chooserList")
        verify(view.contentY > 0, "more than five rows: scrolled to the chosen one")
        var row = view.itemAtIndex(6)
        mouseClick(row)
        compare(chosen.count, 1)
        compare(chosen.signalArguments[0][0], "source")
        compare(chosen.signalArguments[0][1], 6)
        verify(!list.visible)
        list.f_init("source", "Input", ["a", "b"], 0)
        mouseClick(window.contentItem, 20, 20)
        verify(!list.visible, "a touch outside closes it")
        compare(chosen.count, 1)
    }

    SignalSpy {
        id: sliderValues
        signalName: "curValueChanged"
    }

    function test_slider_dialog_reports_changes_every_period() {
        f_window()
        var dialog = window.sliderDialog
        sliderValues.target = dialog
        sliderValues.clear()
        dialog.sendMs = 100
        dialog.f_init("bright", "Brightness", {"name": "Screen", "subName": "%", "minimumValue": 0,
                                                "maximumValue": 100, "curValue": 40})
        wait(250)
        compare(sliderValues.count, 0, "nothing changed")
        findChild(dialog, "dialogSlider").value = 60
        tryCompare(sliderValues, "count", 1, 1000)
        compare(sliderValues.signalArguments[0][1], 60)
        compare(sliderValues.signalArguments[0][2], true)
        wait(250)
        compare(sliderValues.count, 1, "once per change")
        compare(findChild(dialog, "sliderValue").text, "60%")
    }

    // Tisk: the knob goes from the slider to Close; the push on the slider
    // gives it the knob, the push on Close closes the dialog, reporting the
    // last value for the device.
    function test_tisk_slider_dialog_close_by_the_knob() {
        f_window()
        window.gIsTisk = true
        var dialog = window.sliderDialog
        sliderValues.target = dialog
        sliderValues.clear()
        dialog.f_init("bright", "Brightness", {"name": "Screen", "subName": "%", "minimumValue": 0,
                                                "maximumValue": 100, "curValue": 40})
        tryCompare(dialog, "keyItemArray", [dialog.slider, findChild(dialog, "sliderClose")], 1000, "the knob list")
        compare(dialog.keyItemObj, dialog.slider)
        window.gIsFormChanging = false
        f_press(UiprocEnum.E_KEY_ENTER_TISK)
        verify(dialog.isKeyItemSlider, "the push on the slider gives it the knob")
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonKnobMenu", [0, 3]))
        compare(dialog.currentValue, 43)
        f_press(UiprocEnum.E_KEY_ENTER_TISK)
        verify(!dialog.isKeyItemSlider)
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonKnobMenu", [0, 1]))
        compare(dialog.keyItemObj.objectName, "sliderClose")
        verify(dialog.isDialogOpen)
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 1)
        verify(dialog.isDialogOpen, "the push acts on its release")
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 2)
        verify(!dialog.isDialogOpen, "the push on Close closes it")
        compare(sliderValues.signalArguments[sliderValues.count - 1][1], 43)
    }

    // The operable rectangle: a drag inside moves it, a drag on a border
    // resizes it within its bounds, a right click turns it; locked, nothing.
    // The layer frame is one that is locked.
    // A drag from (x, y) of `item` by (dx, dy), in the page's coordinates
    // (the item may move under the mouse).
    function f_drag(item, x, y, dx, dy) {
        var at = item.mapToItem(page, x, y)
        mousePress(page, at.x, at.y)
        mouseMove(page, at.x + dx / 2, at.y + dy / 2)
        mouseMove(page, at.x + dx, at.y + dy)
        mouseRelease(page, at.x + dx, at.y + dy)
    }

    function test_operable_rectangle_and_the_layer_frame() {
        var p = f_page()
        var r = p.operRect
        f_drag(r, 100, 50, 30, 20)
        compare([r.x, r.y, r.width, r.height], [30, 580, 200, 100], "moved")
        f_drag(r, 195, 50, 200, 0)
        compare([r.x, r.width], [30, 300], "the right border, held at maxW")
        f_drag(r, 5, 50, 40, 0)
        compare([r.x, r.width], [70, 260], "the left border: the right side stays")
        f_drag(r, 100, 95, 0, -80)
        compare([r.y, r.height], [580, 50], "the bottom border, held at minH")
        mouseClick(r, 100, 25, Qt.RightButton)
        compare(r.rotation, 90)
        r.isLock = true
        f_drag(r, 100, 25, 50, 50)
        mouseClick(r, 100, 25, Qt.RightButton)
        compare([r.x, r.y, r.width, r.height, r.rotation], [70, 580, 260, 50, 90], "locked")

        var frame = p.picLayer
        compare([frame.border.width, String(frame.border.color)], [5, "#0000ff"])
        f_drag(frame, 100, 50, 40, 40)
        f_drag(frame, 195, 50, 40, 0)
        mouseClick(frame, 100, 50, Qt.RightButton)
        compare([frame.x, frame.y, frame.width, frame.height, frame.rotation], [0, 700, 200, 100, 0])
    }
}
