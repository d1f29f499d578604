import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The mixer's sound-effect pads on the real window: taps, F keys and pages,
// the file browser that gives a pad its file, the USB microphone badge and
// the mixer's panel-key refresh, each checked by what reaches the library.
WindowTestCase {
    name: "AudioPads"

    // The device's effect folder (under the device root here), read from the first pad.
    property string effects: ""

    function f_open(returns, variant) {
        f_window(returns)
        wait(20)  // the start-up answers (the variant among them) are in
        window.gIsTisk = false
        if (variant !== undefined)
            window.gVersionType = variant
        window.f_loadMenu("qrc:/MenuForm_Audio.qml")
        var page = window.loaderBackground.item
        verify(page !== null && page.objectName === "MenuForm_Audio")
        wait(20)
        var first = String(window.kvuiproc.uiprocAudio.getAllAudioEffects().effect1)
        verify(first.indexOf("/usr/sddata/material/" + UiprocEnum.E_METERIAL_AUDIOEffECT + "/Cheer.mp3") >= 0, first)
        effects = first.substring(0, first.length - "Cheer.mp3".length)
        f_clearCalls()
        return page
    }

    function f_child(page, name) {
        var item = findChild(page, name)
        verify(item !== null, name)
        return item
    }

    function f_tap(page, name) {
        var item = f_child(page, name)
        mouseClick(item, item.width / 2, item.height / 2)
    }

    // The calls of the pads: playing, storing and the F keys' lights.
    function f_padCalls() {
        return f_calls().filter(function (c) {
            return c.indexOf("uiprocDealSdk.playAudioEffect(") === 0 || c.indexOf("uiprocDealSdk.stopPlayAudioEffect(") === 0
                    || c.indexOf("uiprocAudio.setCurrentEffect(") === 0 || c.indexOf("uiprocAudio.setAudioEffect(") === 0
                    || c.indexOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndex(") === 0
        })
    }

    function f_light(key, on) {
        return "uiprocDealKeyBoard.setButtonColorAndTypeByIndex(" + key + ", \"" + (on ? "#00FF00" : "#FFFFFF") + "\", "
                + (on ? UiprocEnum.E_LED_LIGHT_ON : UiprocEnum.E_LED_LIGHT_OFF) + ", true)"
    }

    function f_iconOf(page, index) {
        return String(f_child(page, "padIcon" + index).source)
    }

    function test_delivered_pads_and_names() {
        var page = f_open()
        compare(f_child(page, "padNumber0").text, "1")
        compare(f_child(page, "padName0").text, "Cheer")
        compare(f_child(page, "padName6").text, "Trombone")
        compare(f_child(page, "padName7").text, "Laughter")
        verify(f_iconOf(page, 0).indexOf("icon_audio") >= 0)
        window.kvuiproc.uiprocAudio.setAudioEffect(10, effects + "Tromvone.mp3")
        page.f_refresh()
        f_key(UiprocEnum.E_KEY_DOWN, 1)
        compare(f_child(page, "padNumber0").text, "9", "page 1 shows pads 9 to 16")
        compare(f_child(page, "padName0").text, "")
        verify(f_iconOf(page, 0).indexOf("menu_view_add") >= 0, "an empty pad shows the add icon")
        compare(f_child(page, "padName1").text, "Trombone", "the misspelt delivered name shows as it should")
    }

    // Pad 1 tapped twice, then F3 on page 1 (pad 11).
    function test_tap_twice_then_f3_on_page_1() {
        var page = f_open({"CUiAudioSet_VESK_Desktop.getAudioFileDuration": 5000})
        var cheer = effects + "Cheer.mp3"
        f_tap(page, "pad0")
        compare(f_callsOf("uiprocAudio.getAudioFileDuration"), ["uiprocAudio.getAudioFileDuration(\"" + cheer + "\")"])
        compare(f_padCalls(), ["uiprocDealSdk.playAudioEffect(\"" + cheer + "\", 20)",
                               "uiprocAudio.setCurrentEffect(1, \"" + cheer + "\")", f_light(UiprocEnum.E_KEY_F1, true)])
        verify(f_iconOf(page, 0).indexOf("material_video_play") >= 0)
        compare(window.kvuiproc.uiprocAudio.getAllAudioEffects().effectIndex, 1, "the current pad is kept")
        f_clearCalls()
        f_tap(page, "pad0")
        compare(f_padCalls(), ["uiprocDealSdk.stopPlayAudioEffect()", f_light(UiprocEnum.E_KEY_F1, false)])
        verify(f_iconOf(page, 0).indexOf("icon_audio") >= 0)

        window.kvuiproc.uiprocAudio.setAudioEffect(11, effects + "boo.mp3")
        page.f_refresh()
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_DOWN, 1)
        f_key(UiprocEnum.E_KEY_F3, 1)
        compare(f_padCalls(), ["uiprocDealSdk.playAudioEffect(\"" + effects + "boo.mp3\", 20)",
                               "uiprocAudio.setCurrentEffect(11, \"" + effects + "boo.mp3\")",
                               f_light(UiprocEnum.E_KEY_F3, true)])
        compare(f_child(page, "padName2").text, "boo")
        // F3 again plays it from the start rather than stopping it.
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_F3, 1)
        compare(f_callsOf("uiprocDealSdk.playAudioEffect").length, 1)
        compare(f_callsOf("uiprocDealSdk.stopPlayAudioEffect").length, 0)
    }

    // The Tisk panel has no pad keys to light.
    function test_tisk_lights_no_key() {
        var page = f_open()
        window.gIsTisk = true
        f_tap(page, "pad0")
        f_tap(page, "pad0")
        compare(f_padCalls(), ["uiprocDealSdk.playAudioEffect(\"" + effects + "Cheer.mp3\", 20)",
                               "uiprocAudio.setCurrentEffect(1, \"" + effects + "Cheer.mp3\")",
                               "uiprocDealSdk.stopPlayAudioEffect()"])
    }

    function test_f_key_on_an_empty_pad_opens_the_browser() {
        var page = f_open()
        f_key(UiprocEnum.E_KEY_DOWN, 1)
        f_key(UiprocEnum.E_KEY_F3, 1)
        var pads = f_child(page, "audioPads")
        verify(pads.browserOpen)
        compare(pads.currentPad, 10)
        compare(f_callsOf("uiprocDealSdk.playAudioEffect"), [])
        verify(f_child(page, "padBrowser").visible)
        verify(!f_child(page, "strip6").visible, "the strips make room")
    }

    // The mark lasts the file's length and 200 ms; tapping another pad moves it.
    function test_playing_mark() {
        var page = f_open({"CUiAudioSet_VESK_Desktop.getAudioFileDuration": 500})
        f_tap(page, "pad1")
        compare(f_child(page, "padPlayTimer").interval, 700)
        f_tap(page, "pad3")
        verify(f_iconOf(page, 1).indexOf("icon_audio") >= 0, "the earlier pad's mark goes")
        verify(f_iconOf(page, 3).indexOf("material_video_play") >= 0)
        f_clearCalls()
        tryVerify(function () { return f_iconOf(page, 3).indexOf("icon_audio") >= 0 }, 2000)
        compare(f_padCalls(), [f_light(UiprocEnum.E_KEY_F4, false)])
    }

    function test_file_chosen_data() {
        return [
            {"tag": "copied", "copy": {"fileName": "boo.mp3", "filePath": "/usr/sddata/material/4/"},
             "name": "boo", "stored": "/usr/sddata/material/4/boo.mp3"},
            {"tag": "copy failed", "copy": {}, "name": "", "stored": ""},
            {"tag": "no path", "copy": {"fileName": "", "filePath": ""}, "name": "", "stored": ""}
        ]
    }

    // A pad's file from the browser; a copy that brings nothing back leaves the pad as it was.
    function test_file_chosen(data) {
        var page = f_open({"UiprocPublic.cpoyFiletoLocalPath": data.copy, "UiprocDealSdk.td_getUdiskExist": true,
                           "UiprocPublic.getFilePathForSdcard": "/disk/kova/effect/"})
        f_key(UiprocEnum.E_KEY_DOWN, 1)
        f_tap(page, "pad0")
        var pads = f_child(page, "audioPads")
        verify(pads.browserOpen, "an empty pad asks for a file")
        window.valuesCheck0 = window.valuesCheck0.slice()  // a refresh meanwhile keeps the pad
        verify(panelcoreProbe.emitSignal("CUiAudioSet_VESK_Desktop", "sigFileInfo",
                                         [{"fileName": "boo.mp3", "showName": "boo.mp3", "lastModified": ""}]))
        verify(panelcoreProbe.emitSignal("CUiAudioSet_VESK_Desktop", "sigFileInfoFinish", [1]))
        f_clearCalls()
        pads.browser.f_itemClicked(0)
        compare(f_callsOf("uiprocPublic.cpoyFiletoLocalPath"),
                ["uiprocPublic.cpoyFiletoLocalPath(" + UiprocEnum.E_METERIAL_AUDIOEffECT + ", \"boo.mp3\", \"/disk/kova/effect/\")"])
        compare(f_child(page, "padName0").text, data.name)
        compare(f_callsOf("uiprocAudio.setAudioEffect"),
                data.stored === "" ? [] : ["uiprocAudio.setAudioEffect(9, \"" + data.stored + "\")"])
        compare(window.kvuiproc.uiprocAudio.getAllAudioEffects().effect9, data.stored)
        compare(pads.padList[8].inUse, data.stored !== "")
    }

    // A pad in use given a file whose copy brings nothing back keeps its own.
    function test_failed_copy_keeps_the_file_of_a_pad_in_use() {
        var page = f_open({"UiprocPublic.cpoyFiletoLocalPath": {"fileName": "", "filePath": ""},
                           "UiprocDealSdk.td_getUdiskExist": true, "UiprocPublic.getFilePathForSdcard": "/disk/kova/effect/"})
        var pad = f_child(page, "pad0")
        mousePress(pad, 20, 20)
        wait(1000)
        mouseRelease(pad, 20, 20)
        var pads = f_child(page, "audioPads")
        verify(pads.browserOpen)
        verify(panelcoreProbe.emitSignal("CUiAudioSet_VESK_Desktop", "sigFileInfo",
                                         [{"fileName": "boo.mp3", "showName": "boo.mp3", "lastModified": ""}]))
        verify(panelcoreProbe.emitSignal("CUiAudioSet_VESK_Desktop", "sigFileInfoFinish", [1]))
        f_clearCalls()
        pads.browser.f_itemClicked(0)
        compare(f_callsOf("uiprocPublic.cpoyFiletoLocalPath").length, 1)
        compare(f_callsOf("uiprocAudio.setAudioEffect"), [])
        compare(pads.padList[0].file, effects + "Cheer.mp3")
        compare(window.kvuiproc.uiprocAudio.getAllAudioEffects().effect1, effects + "Cheer.mp3")
        f_key(UiprocEnum.E_KEY_UP, 1)
        compare(f_child(page, "padName0").text, "Cheer")
    }

    // A long press asks for a file for a pad in use and plays nothing; the meters rest meanwhile.
    function test_long_press_opens_the_browser() {
        var page = f_open()
        var pad = f_child(page, "pad2")
        mousePress(pad, 20, 20)
        wait(1000)
        mouseRelease(pad, 20, 20)
        var pads = f_child(page, "audioPads")
        verify(pads.browserOpen)
        compare(pads.currentPad, 2)
        compare(f_callsOf("uiprocDealSdk.playAudioEffect"), [], "not also a tap")
        verify(!f_child(page, "meterPoll").running)
        f_clearCalls()
        wait(300)
        compare(f_callsOf("uiprocAudio.getVolumeActive"), [])
        f_grab("audio_pads_browser")
        f_key(UiprocEnum.E_KEY_UP, 1)
        verify(!pads.browserOpen, "page left on page 0 closes the browser")
        verify(f_child(page, "meterPoll").running)
    }

    // The browser exists only while open: the meters redraw the page ten
    // times a second, and each frame walks every item, hidden ones too.
    function test_browser_made_only_while_open() {
        var page = f_open()
        var pads = f_child(page, "audioPads")
        compare(findChild(page, "padBrowser"), null)
        compare(pads.browser, null)
        f_key(UiprocEnum.E_KEY_DOWN, 1)
        f_key(UiprocEnum.E_KEY_F3, 1)
        verify(f_child(page, "padBrowser").visible)
        compare(pads.browser.fileType, UiprocEnum.E_METERIAL_AUDIOEffECT)
        f_key(UiprocEnum.E_KEY_UP, 1)
        verify(!pads.browserOpen)
        compare(pads.browser, null)
        tryVerify(function () { return findChild(page, "padBrowser") === null }, 1000, "destroyed once events run")
        compare(f_child(page, "padName0").text, "Cheer", "the pads still name their files")
    }

    function test_paging() {
        var page = f_open()
        var pads = f_child(page, "audioPads")
        f_tap(page, "padPageRight")
        compare(pads.currentPage, 1)
        f_tap(page, "pad4")
        verify(pads.browserOpen)
        f_tap(page, "padPageRight")
        compare(pads.currentPage, 0, "page right on page 1 goes back to page 0")
        verify(!pads.browserOpen, "and closes the browser")
        f_key(UiprocEnum.E_KEY_DOWN, 1)
        f_key(UiprocEnum.E_KEY_UP, 1)
        compare(pads.currentPage, 0)
        compare(window.loaderBackground.item, page, "still on the mixer")
        f_grab("audio_pads")
        f_key(UiprocEnum.E_KEY_UP, 1)
        tryVerify(function () { return window.loaderBackground.item !== page }, 2000, "page left on page 0 leaves")
        compare(window.windowNav.menuSource, "qrc:/MenuForm.qml")
    }

    function test_mic_badge_data() {
        return [
            {"tag": "device's own", "variant": UiprocEnum.E_VT_CUSTOM_SDI, "ids": {"usbVid": "4155", "usbPid": "3634"},
             "shown": true, "text": "AI kova"},
            {"tag": "another", "variant": UiprocEnum.E_VT_CUSTOM_NO_SDI, "ids": {"usbVid": "046d", "usbPid": "0a44"},
             "shown": true, "text": "MIC3"},
            {"tag": "same product other vendor", "variant": UiprocEnum.E_VT_CUSTOM_SDI,
             "ids": {"usbVid": "4156", "usbPid": "3634"}, "shown": true, "text": "MIC3"},
            {"tag": "none", "variant": UiprocEnum.E_VT_CUSTOM_SDI, "ids": {"usbVid": "4155", "usbPid": ""},
             "shown": false, "text": ""},
            {"tag": "common variant", "variant": UiprocEnum.E_VT_COMMON, "ids": {"usbVid": "4155", "usbPid": "3634"},
             "shown": false, "text": "AI kova"}
        ]
    }

    function test_mic_badge(data) {
        var page = f_open({"CUiAudioSet_VESK_Desktop.getMicUsbId": data.ids}, data.variant)
        page.f_refresh()
        compare(f_child(page, "micBadge").visible, data.shown)
        compare(f_child(page, "micBadgeText").text, data.text)
    }

    function test_mic_badge_tap_reads_again() {
        var page = f_open({"CUiAudioSet_VESK_Desktop.getMicUsbId": {"usbVid": "046d", "usbPid": "0a44"}},
                          UiprocEnum.E_VT_CUSTOM_SDI)
        page.f_refresh()
        panelcoreProbe.setReturn("CUiAudioSet_VESK_Desktop.getMicUsbId", {"usbVid": "4155", "usbPid": "3634"})
        f_clearCalls()
        f_tap(page, "micBadge")
        compare(f_callsOf("uiprocAudio.getMicUsbId"), ["uiprocAudio.getMicUsbId()"])
        compare(f_child(page, "micBadgeText").text, "AI kova")
    }

    function test_key_refresh_data() {
        return [
            {"tag": "AFV 3 released", "tisk": false, "key": UiprocEnum.E_KEY_AFV_3, "type": 2,
             "refresh": ["uiprocAudio.getBtnRefresh(0, 0, 2)"], "mixes": 0},
            {"tag": "AFV 3 pressed", "tisk": false, "key": UiprocEnum.E_KEY_AFV_3, "type": 1, "refresh": [], "mixes": 0},
            {"tag": "Tisk mute 2", "tisk": true, "key": UiprocEnum.E_KEY_AUDIO_MUTE_2, "type": 1,
             "refresh": ["uiprocAudio.getBtnRefresh(1, 0, 4)"], "mixes": 0},
            {"tag": "Tisk mute 6", "tisk": true, "key": UiprocEnum.E_KEY_AUDIO_MUTE_6, "type": 1,
             "refresh": ["uiprocAudio.getBtnRefresh(2, 0, 10)"], "mixes": 0},
            {"tag": "mute 1", "tisk": false, "key": UiprocEnum.E_KEY_AUDIO_MUTE_1, "type": 1, "refresh": [], "mixes": 2},
            {"tag": "monitor 5", "tisk": false, "key": UiprocEnum.E_KEY_AUDIO_MONITOR_5, "type": 1, "refresh": [],
             "mixes": 2, "outputs": true}
        ]
    }

    // The mixer asks again for what a panel key changed.
    function test_key_refresh(data) {
        var page = f_open()
        window.gIsTisk = data.tisk
        f_clearCalls()
        f_key(data.key, data.type)
        compare(f_callsOf("uiprocAudio.getBtnRefresh"), [], "not at once")
        if (data.refresh.length > 0)
            tryVerify(function () { return f_callsOf("uiprocAudio.getBtnRefresh").length > 0 }, 3000)
        else
            wait(200)
        compare(f_callsOf("uiprocAudio.getBtnRefresh"), data.refresh)
        compare(f_callsOf("uiprocAudio.getAudioMixChannel"),
                data.mixes ? ["uiprocAudio.getAudioMixChannel(0)", "uiprocAudio.getAudioMixChannel(1)"] : [])
        compare(f_callsOf("uiprocAudio.getAudioOnOff"),
                data.outputs ? ["uiprocAudio.getAudioOnOff(9)", "uiprocAudio.getAudioOnOff(10)"] : [])
    }

    // The window saved as screens/<name>.png.
    function f_grab(name) {
        wait(50)
        var saved = false
        var path = screensDir + "/" + name + ".png"
        verify(window.contentArea.grabToImage(function (result) { saved = result.saveToFile(path) }))
        tryVerify(function () { return saved }, 5000, "saved " + path)
    }
}
