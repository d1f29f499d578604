import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The mixer worked with the Tisk knob on the real window: the order the knob
// walks, the list after paging, the file browser's volume and tiles taking
// the place of the delay lines and input icons, and what the push knob does.
WindowTestCase {
    name: "AudioKnob"

    readonly property var padsAndArrows: ["pad0", "pad1", "pad2", "pad3", "pad4", "pad5", "pad6", "pad7",
                                          "padPageLeft", "padPageRight"]
    readonly property var closedOrder: ["delaySource0", "delayDown0", "delayUp0", "delaySource1", "delayDown1",
                                        "delayUp1", "stripIcon6", "stripIcon8"].concat(padsAndArrows)

    function f_open() {
        f_window({"UiprocDealSdk.td_getUdiskExist": true, "UiprocPublic.getFilePathForSdcard": "/disk/kova/effect/",
                  "UiprocPublic.cpoyFiletoLocalPath": {"fileName": "b.mp3", "filePath": "/usr/sddata/material/4/"}})
        wait(20)  // the start-up answers (the variant among them) are in
        window.gIsTisk = true
        window.f_loadMenu("qrc:/MenuForm_Audio.qml")
        var page = window.loaderBackground.item
        verify(page !== null && page.objectName === "MenuForm_Audio")
        page.knobStepMs = 0
        tryVerify(function () { return page.keyItemArray.length > 0 }, 1000, "the knob list")
        f_clearCalls()
        return page
    }

    function f_child(page, name) {
        var item = findChild(page, name)
        verify(item !== null, name)
        return item
    }

    function f_names(page) {
        return page.keyItemArray.map(function (item) { return item.objectName })
    }

    function f_knob(right, detents) {
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonKnobMenu", [right ? 0 : 1, detents]))
    }

    // The knob turned one step at a time until `name` has the focus.
    function f_focus(page, name) {
        var at = f_names(page).indexOf(name)
        verify(at >= 0, name + " is in the knob list")
        while (page.keyItemIndex !== at)
            f_knob(page.keyItemIndex < at, 1)
        compare(page.keyItemObj.objectName, name)
        verify(page.keyItemObj.activeFocus, name + " has the focus")
    }

    // The browser opened for an empty pad of page 1, with three files listed.
    function f_browserWithFiles(page) {
        var pads = f_child(page, "audioPads")
        f_key(UiprocEnum.E_KEY_DOWN, 1)
        f_key(UiprocEnum.E_KEY_F2, 1)
        verify(pads.browserOpen)
        var names = ["a.mp3", "b.mp3", "c.mp3"]
        for (var i = 0; i < names.length; ++i)
            verify(panelcoreProbe.emitSignal("CUiAudioSet_VESK_Desktop", "sigFileInfo",
                                             [{"fileName": names[i], "showName": names[i], "lastModified": ""}]))
        verify(panelcoreProbe.emitSignal("CUiAudioSet_VESK_Desktop", "sigFileInfoFinish", [names.length]))
        return pads
    }

    function test_closed_browser_order() {
        var page = f_open()
        compare(f_names(page), closedOrder)
        compare(page.keyItemObj.objectName, "delaySource0", "the first control has the focus")
        // The push knob acts as a touch: a delay step, the analog input page.
        f_focus(page, "delayUp1")
        f_press(UiprocEnum.E_KEY_ENTER_TISK)
        compare(f_callsOf("uiprocAudio.setAudioDelay"), ["uiprocAudio.setAudioDelay(1, 10)"])
        f_knob(true, 5)
        compare(page.keyItemObj.objectName, "stripIcon6", "one control a turn, whatever the detents")
        f_focus(page, "stripIcon8")
        f_press(UiprocEnum.E_KEY_ENTER_TISK)
        compare(window.kvuiproc.uiprocAudio.getSelPageAndType().nPage, 2, "LINE is page 2")
        tryVerify(function () { return window.loaderBackground.item !== page }, 2000, "the analog page opens")
    }

    // The source picker is the shared one, worked with the knob as well.
    function test_delay_source_by_the_knob() {
        var page = f_open()
        f_press(UiprocEnum.E_KEY_ENTER_TISK)
        var picker = window.cmbListView
        verify(picker.visible)
        compare(picker.model[1], "UAC", "the Tisk panel's second source")
        tryVerify(function () { return picker.keyItemArray.length === 8 }, 1000, "the picker's knob list")
        picker.knobStepMs = 0
        f_knob(true, 1)
        f_press(UiprocEnum.E_KEY_ENTER_TISK)
        compare(f_callsOf("uiprocAudio.setAudioDelayChannel"), ["uiprocAudio.setAudioDelayChannel(0, 7)"])
        verify(!picker.visible)
        compare(f_child(page, "delaySource0").children[0].text, "UAC")
    }

    function test_knob_stops_at_the_ends() {
        var page = f_open()
        f_knob(false, 1)
        compare(page.keyItemObj.objectName, "delaySource0")
        f_focus(page, "padPageRight")
        f_knob(true, 1)
        compare(page.keyItemObj.objectName, "padPageRight")
    }

    // Page ► by the push knob: the list is the same controls, the focus
    // stays, and the pads now are 9 to 16.
    function test_page_2_after_paging() {
        var page = f_open()
        var pads = f_child(page, "audioPads")
        var effects = String(window.kvuiproc.uiprocAudio.getAllAudioEffects().effect1).replace("Cheer.mp3", "")
        window.kvuiproc.uiprocAudio.setAudioEffect(9, effects + "boo.mp3")
        page.f_refresh()
        f_focus(page, "padPageRight")
        f_press(UiprocEnum.E_KEY_ENTER_TISK)
        compare(pads.currentPage, 1)
        compare(f_names(page), closedOrder)
        compare(page.keyItemObj.objectName, "padPageRight", "the focus stays")
        f_focus(page, "pad0")
        f_clearCalls()
        f_press(UiprocEnum.E_KEY_ENTER_TISK)
        compare(f_callsOf("uiprocDealSdk.playAudioEffect"), ["uiprocDealSdk.playAudioEffect(\"" + effects + "boo.mp3\", 20)"])
    }

    // Open: the volume and the tiles lead, 500 ms after the list is in, the
    // first tile focused; the push knob on a tile gives the pad its file.
    function test_browser_open() {
        var page = f_open()
        f_browserWithFiles(page)
        tryVerify(function () { return page.keyItemArray.length === 14 }, 2000, "the tiles join the list")
        compare(f_names(page), ["materialEffectVolume", "materialFile0", "materialFile1", "materialFile2"]
                .concat(padsAndArrows))
        compare(page.keyItemObj.objectName, "materialFile0", "the first tile has the focus")
        verify(page.keyItemObj.activeFocus)
        f_knob(true, 1)
        f_clearCalls()
        f_press(UiprocEnum.E_KEY_ENTER_TISK)
        compare(f_callsOf("uiprocPublic.cpoyFiletoLocalPath"),
                ["uiprocPublic.cpoyFiletoLocalPath(" + UiprocEnum.E_METERIAL_AUDIOEffECT + ", \"b.mp3\", \"/disk/kova/effect/\")"])
        compare(f_callsOf("uiprocAudio.setAudioEffect"), ["uiprocAudio.setAudioEffect(10, \"/usr/sddata/material/4/b.mp3\")"])
    }

    // The tiles come in only when the 500 ms have passed since the listing.
    function test_rebuild_500_ms_after_listing() {
        var page = f_open()
        f_browserWithFiles(page)
        var timer = f_child(page, "knobListTimer")
        compare(timer.interval, 500)
        verify(timer.running)
        compare(f_names(page), ["materialEffectVolume"].concat(padsAndArrows), "the hidden controls left at once")
        wait(250)
        compare(f_names(page).indexOf("materialFile0"), -1, "not before")
        tryVerify(function () { return f_names(page).indexOf("materialFile0") === 1 }, 2000)
    }

    // Paging that closes the browser brings the delay lines and icons back.
    function test_paging_closes_the_browser() {
        var page = f_open()
        f_browserWithFiles(page)
        tryVerify(function () { return f_names(page).indexOf("materialFile0") === 1 }, 2000)
        f_focus(page, "padPageRight")
        f_press(UiprocEnum.E_KEY_ENTER_TISK)
        verify(!f_child(page, "audioPads").browserOpen)
        compare(f_names(page), closedOrder)
        compare(page.keyItemObj.objectName, "padPageRight")
    }

    // The push knob on the volume gives it the knob; each step goes out.
    function test_volume_takes_the_knob() {
        var page = f_open()
        var pads = f_browserWithFiles(page)
        tryVerify(function () { return f_names(page).indexOf("materialFile0") === 1 }, 2000)
        var volume = pads.browser.effectVolume
        volume.value = 10
        f_knob(false, 1)
        compare(page.keyItemObj, volume)
        f_press(UiprocEnum.E_KEY_ENTER_TISK)
        f_clearCalls()
        f_knob(true, 2)
        compare(f_callsOf("uiprocDealSdk.setAudioFileVolume"),
                ["uiprocDealSdk.setAudioFileVolume(11)", "uiprocDealSdk.setAudioFileVolume(12)"])
        compare(page.keyItemObj, volume, "the focus stays on the volume")
        f_press(UiprocEnum.E_KEY_ENTER_TISK)
        f_knob(true, 1)
        compare(page.keyItemObj.objectName, "materialFile0", "given back, the knob moves the focus")
    }
}
