import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The network page on the real window: what a saved address sends, and
// what closing or the mobile mode keep from being sent.
WindowTestCase {
    name: "Network"

    function f_open(returns) {
        f_window(returns)
        wait(20)
        window.f_loadMenu("qrc:/MenuForm_Setting_Network.qml")
        var page = window.currentMenuForm
        verify(page !== null)
        wait(20)  // laid out, the first answers in
        f_clearCalls()
        return page
    }

    function f_typeAddress(page, row, text) {
        var item = findChild(page, "netRow" + row)
        mouseClick(item, 40, item.height / 2)
        var keyboard = findChild(page, "netKeyboard")
        verify(keyboard.visible, "the keyboard opens")
        keyboard.ipText = ""
        for (var i = 0; i < text.length; ++i)
            verify(keyboard.f_type(text[i]), text[i])
        return keyboard
    }

    function test_save_sends_after_300_ms() {
        var page = f_open()
        var keyboard = f_typeAddress(page, 1, "10.0.0.9")
        keyboard.clickSaved()
        verify(!keyboard.visible)
        compare(f_callsOf("uiprocSys.setNetWork"), [])
        wait(400)
        compare(f_callsOf("uiprocSys.setNetWork"),
                ["uiprocSys.setNetWork(\"10.0.0.9\", \"255.255.255.0\", \"192.168.0.1\", false)"])
        compare(window.devIP, "10.0.0.9")
        compare(f_callsOf("uiprocSys.setDeviceBaseInfoByKey"),
                ["uiprocSys.setDeviceBaseInfoByKey(\"EthernetIP\", \"10.0.0.9\")"])
    }

    function test_close_restores_the_old_text() {
        var page = f_open()
        var keyboard = f_typeAddress(page, 1, "10.0.0.9")
        keyboard.clickClosed()
        compare(findChild(page, "netValue1").text, "192.168.0.100")
        wait(400)
        compare(f_callsOf("uiprocSys.setNetWork"), [])
    }

    function test_mobile_mode_sends_nothing() {
        var page = f_open({"CUiSystemSet_VESK_Desktop.getNetSwitch": false})
        verify(!findChild(page, "dhcpRow").visible)
        var item = findChild(page, "netRow1")
        mouseClick(item, 40, item.height / 2)
        verify(!findChild(page, "netKeyboard").visible)
        page.f_save()
        wait(400)
        compare(f_callsOf("uiprocSys.setNetWork"), [])
    }

    function test_mode_button_switches_the_network() {
        var page = f_open()
        mouseClick(findChild(page, "netModeButton1"))
        compare(f_callsOf("uiprocSys.setNetSwitch"), ["uiprocSys.setNetSwitch(false)"])
        compare(page.netMode, 1)
    }

    function test_report_fills_the_fields_unless_editing() {
        var page = f_open()
        verify(panelcoreProbe.emitSignal("CUiSystemSet_VESK_Desktop", "showIpAddress",
                                         ["10.1.2.3", "255.255.0.0", "10.1.0.1", 0]))
        compare(page.fieldTexts, ["10.1.2.3", "255.255.0.0", "10.1.0.1"])
        compare(page.modeSuffix, "")
        f_typeAddress(page, 2, "255.255.255.0")
        verify(panelcoreProbe.emitSignal("CUiSystemSet_VESK_Desktop", "showIpAddress",
                                         ["9.9.9.9", "255.0.0.0", "9.0.0.1", 1]))
        compare(page.fieldTexts[0], "10.1.2.3")
    }

    // The device's read-back of the old address (the re-read after the DHCP
    // switch) arrives between Save and its sending: the typed address is sent.
    function test_a_report_after_save_keeps_the_edit() {
        var page = f_open()
        var keyboard = f_typeAddress(page, 1, "10.0.0.9")
        keyboard.clickSaved()
        verify(panelcoreProbe.emitSignal("CUiSystemSet_VESK_Desktop", "showIpAddress",
                                         ["0.0.0.0", "0.0.0.0", "0.0.0.0", 1]))
        compare(findChild(page, "netValue1").text, "10.0.0.9")
        wait(400)
        compare(f_callsOf("uiprocSys.setNetWork"),
                ["uiprocSys.setNetWork(\"10.0.0.9\", \"255.255.255.0\", \"192.168.0.1\", false)"])
        verify(panelcoreProbe.emitSignal("CUiSystemSet_VESK_Desktop", "showIpAddress",
                                         ["10.0.0.9", "255.255.0.0", "192.168.0.1", 1]))
        compare(page.fieldTexts[1], "255.255.0.0", "once sent, read-backs are shown again")
    }

    // Tisk: the knob list is 5 rows with DHCP off, 2 with it on, 1 on a
    // phone's network; Enter toggles DHCP on row 2.
    function test_tisk_knob_rows_data() {
        return [
            {"tag": "DHCP off", "dhcp": false, "mode": 0, "last": 4},
            {"tag": "DHCP on", "dhcp": true, "mode": 0, "last": 1},
            {"tag": "mobile", "dhcp": false, "mode": 1, "last": 0}
        ]
    }

    function test_tisk_knob_rows(data) {
        var page = f_open()
        window.gIsTisk = true
        page.dhcpOn = data.dhcp
        page.netMode = data.mode
        for (var i = 0; i < 8; ++i)
            page.f_knobMenuRightClicked(1)
        compare(page.currentPageIndex, data.last)
    }

    function test_tisk_enter_toggles_dhcp() {
        var page = f_open()
        window.gIsTisk = true
        page.dhcpOn = false
        page.f_knobMenuRightClicked(1)
        page.f_btnEnter_Tisk_Clicked(2)
        compare(page.dhcpOn, true)
        tryVerify(function () { return f_callsOf("uiprocSys.setDhcpChanged").length === 1 }, 2000)
        compare(f_callsOf("uiprocSys.setDhcpChanged"), ["uiprocSys.setDhcpChanged(true)"])
    }

    // The address widget of the gateway row: its Enter takes the typed parts
    // into the field and saves 300 ms later.
    function test_tisk_address_widget_saves() {
        var page = f_open()
        window.gIsTisk = true
        page.dhcpOn = false
        for (var i = 0; i < 4; ++i)
            page.f_knobMenuRightClicked(1)
        page.f_btnEnter_Tisk_Clicked(2)
        var widget = findChild(page, "netAddressWidget")
        verify(widget.visible && widget.isEditing)
        var parts = ["10", "0", "0", "1"]
        for (i = 0; i < 4; ++i)
            widget.partFields[i].text = parts[i]
        page.f_knobMenuLeftClicked(1)  // the knob stays with the widget
        compare(page.currentPageIndex, 4)
        page.f_btnEnter_Tisk_Clicked(2)
        verify(!widget.visible)
        compare(findChild(page, "netValue3").text, "10.0.0.1")
        wait(400)
        compare(f_callsOf("uiprocSys.setNetWork"),
                ["uiprocSys.setNetWork(\"192.168.0.100\", \"255.255.255.0\", \"10.0.0.1\", false)"])
    }

    // Tisk: MENU leaves the page while the address parts have the focus (the
    // CUSTOM keys typing digits): the digit mode ends with the page, the
    // CUSTOM keys go dark and run their shortcuts again.
    function test_tisk_leaving_with_the_address_open_ends_the_digit_mode() {
        var page = f_open()
        window.requestActivate()
        tryVerify(function () { return window.active }, 2000, "the window takes the focus")
        window.gIsTisk = true
        window.gIsFormChanging = false
        page.dhcpOn = false
        for (var i = 0; i < 4; ++i)
            page.f_knobMenuRightClicked(1)
        page.f_btnEnter_Tisk_Clicked(2)
        var widget = findChild(page, "netAddressWidget")
        verify(widget.isEditing && widget.partFields[0].activeFocus)
        var keyboard = window.kvuiproc.uiprocDealKeyBoard
        compare(keyboard.getShortCutGroupMode(), UiprocEnum.E_KEY_SC_NUMBER)
        tryVerify(function () { return f_keyLamps().length === 10 }, 1000, "the CUSTOM keys lit as digit keys")
        f_clearCalls()
        f_press(UiprocEnum.E_KEY_MENU)
        tryVerify(function () { return window.currentMenuForm !== page }, 2000, "MENU leaves the page")
        tryVerify(function () { return keyboard.getShortCutGroupMode() === 0 }, 2000, "the digit mode ended")
        tryVerify(function () { return f_keyLamps().length === 10 }, 1000, "the CUSTOM keys' lamps")
        f_keyLamps().forEach(function (l) { compare(l.slice(1), [0, 0, 0, 0], "key " + l[0] + " dark") })
        f_clearCalls()
        f_press(UiprocEnum.E_KEY_CUSTOM_1)
        compare(f_callsOf("uiprocDealKeyBoard.getShortCutKeyFunction"),
                ["uiprocDealKeyBoard.getShortCutKeyFunction(0)"], "the shortcut runs")
    }
}
