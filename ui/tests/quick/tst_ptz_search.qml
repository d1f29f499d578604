import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The camera search overlay on the PTZ page: how long a search lasts for the
// answers it gets, the list it shows at the end, an address reported twice
// shown once, and an address given to an input's camera.
WindowTestCase {
    name: "PtzSearch"

    property var page: null
    property var overlay: null
    property double started: 0

    function f_open(tisk) {
        f_window({"CUiSystemSet_VESK_Desktop.getPTZConfig": ["2", "10.0.0.1", "10.0.0.2"]})
        window.gIsTisk = tisk === true
        window.f_loadMenu("qrc:/MenuForm.qml")
        window.f_loadMenu("qrc:/MenuForm_PTZ.qml")
        page = window.loaderBackground.item
        compare(page.objectName, "MenuForm_PTZ")
        overlay = findChild(page, "searchOverlay")
        verify(!overlay.visible)
        f_clearCalls()
        var button = findChild(page, "searchButton")
        mouseClick(button, button.width / 2, button.height / 2)
        started = Date.now()
        verify(overlay.visible)
        verify(overlay.searching)
        compare(f_calls(), ["uiprocCommu.searchCameraList()"])
    }

    function f_report(ip) {
        verify(panelcoreProbe.emitSignal("CUiprocCommunication", "updateIPList", [ip]))
    }

    function f_ended() {
        return !overlay.searching
    }

    function f_shown() {
        var out = []
        for (var i = 1; findChild(overlay, "searchAddress" + i); ++i)
            out.push(findChild(overlay, "searchAddress" + i).butText)
        return out
    }

    function test_search_without_answers_ends_after_3_s_with_the_current_address() {
        f_open()
        wait(2500)
        verify(overlay.searching, "still searching at 2.5 s")
        compare(f_callsOf("uiprocCommu.setBroadSearchFlag"), [])
        tryVerify(f_ended, 2000)
        var took = Date.now() - started
        verify(took >= 2900 && took < 4500, "ended after " + took + " ms")
        compare(f_callsOf("uiprocCommu.setBroadSearchFlag"), ["uiprocCommu.setBroadSearchFlag(false)"])
        compare(overlay.shownList, ["10.0.0.2"])
        compare(overlay.selectedIndex, 0)
        tryVerify(function () { return f_shown().length === 1 }, 1000)
    }

    // Answers at 0.5 s and 1.2 s: the search ends 1 s after the last, the
    // camera's own address first (not found), an address reported twice once.
    function test_search_ends_a_second_after_the_last_new_answer() {
        f_open()
        wait(500)
        f_report("10.0.0.7")
        wait(700)
        f_report("10.0.0.8")
        var last = Date.now()
        wait(300)
        f_report("10.0.0.7")  // listed already: the wait does not restart
        wait(300)
        verify(overlay.searching, "still searching 0.6 s after the last new answer")
        tryVerify(f_ended, 2000)
        var after = Date.now() - last
        verify(after >= 900 && after < 1600, "ended " + after + " ms after the last new answer")
        compare(overlay.shownList, ["10.0.0.2", "10.0.0.7", "10.0.0.8"])
        compare(overlay.selectedIndex, 0)
    }

    function test_found_current_address_is_selected_in_place() {
        f_open()
        f_report("10.0.0.7")
        f_report("10.0.0.2")
        overlay.f_end()
        compare(overlay.shownList, ["10.0.0.7", "10.0.0.2"])
        compare(overlay.selectedIndex, 1)
        // Another input: its own address leads the list.
        var input = findChild(overlay, "searchInput4")
        mouseClick(input, 10, 10)
        compare(overlay.shownList, ["192.168.0.4", "10.0.0.7", "10.0.0.2"])
        compare(overlay.selectedIndex, 0)
    }

    function test_choosing_an_address_gives_it_to_the_chosen_input() {
        f_open()
        f_report("10.0.0.7")
        overlay.f_end()
        mouseClick(findChild(overlay, "searchInput3"), 10, 10)
        f_clearCalls()
        var address = findChild(overlay, "searchAddress2")
        compare(address.butText, "10.0.0.7")
        mouseClick(address, 10, 10)
        compare(overlay.selectedIndex, 1)
        compare(page.ipList, ["10.0.0.1", "10.0.0.2", "10.0.0.7", "192.168.0.4"])
        compare(f_calls(), ["uiprocSys.setPTZConfig(2, [\"10.0.0.1\", \"10.0.0.2\", \"10.0.0.7\", \"192.168.0.4\"])",
                            "uiprocCommu.setConnectType(0)", "uiprocCommu.initCameraTimes(\"10.0.0.2\", 2)"])
        compare(window.ptzIpList[2], "10.0.0.7")
    }

    // Tisk: the knob walks the inputs and the addresses; its push gives the
    // address, and the knob goes back to the input column 200 ms later.
    function test_tisk_knob_over_the_overlay() {
        f_open(true)
        var names = function () { return page.keyItemArray.map(function (item) { return item.objectName }) }
        compare(names(), ["searchInput1", "searchInput2", "searchInput3", "searchInput4"])
        compare(page.keyItemIndex, 1)
        f_report("10.0.0.7")
        overlay.f_end()
        tryCompare(page.keyItemArray, "length", 6)
        compare(names().slice(4), ["searchAddress1", "searchAddress2"])
        page.keyItemIndex = 5
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 2)
        compare(page.ipList[1], "10.0.0.7")
        tryCompare(page, "keyItemIndex", 1, 1000)
        // Closed: the page's own order, on its seventh item.
        f_key(UiprocEnum.E_KEY_MENU, 1)
        verify(!overlay.visible)
        compare(page.keyItemArray[0].objectName, "cameraSelector1")
        compare(page.keyItemIndex, 6)
    }

    function test_menu_key_closes_the_overlay() {
        f_open()
        f_key(UiprocEnum.E_KEY_MENU, 1)
        verify(!overlay.visible)
        compare(window.loaderBackground.item, page, "the page stays")
    }

    function test_closing_while_searching_ends_the_search() {
        f_open()
        var close = findChild(overlay, "searchClose")
        mouseClick(close, 10, 10)
        verify(!overlay.visible)
        verify(!page.searchFlag)
        compare(f_callsOf("uiprocCommu.setBroadSearchFlag"), ["uiprocCommu.setBroadSearchFlag(false)"])
        // A late answer is not taken.
        f_report("10.0.0.9")
        compare(overlay.found, [])
    }
}
