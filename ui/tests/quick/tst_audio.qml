import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The audio mixer on the real window: faders, listen/output/AFV toggles,
// bar 4, the delay lines, the meters and the window's mixer handlers, each
// checked by what reaches the UI-process library.
WindowTestCase {
    name: "Audio"

    function f_open() {
        f_window()
        window.gIsTisk = false
        window.f_loadMenu("qrc:/MenuForm_Audio.qml")
        var page = window.loaderBackground.item
        verify(page !== null && page.objectName === "MenuForm_Audio")
        wait(20)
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

    function f_audio(signal, args) {
        verify(panelcoreProbe.emitSignal("CUiAudioSet_VESK_Desktop", signal, args), signal)
    }

    function test_listen_builds_the_monitor_mask() {
        var page = f_open()
        f_tap(page, "listen7")
        f_tap(page, "listen8")
        compare(f_callsOf("uiprocAudio.setAudioMixChannel"),
                ["uiprocAudio.setAudioMixChannel(0, 128, 0)", "uiprocAudio.setAudioMixChannel(0, 128, 1)"])
        compare(window.valuesCheck0[7], true)
        compare(window.valuesCheck0[8], true)
        compare(window.valuesCheck1[7], false, "the programme mix is untouched")
    }

    function test_hdmi_output_off_clears_afv() {
        var page = f_open()
        window.valuesCheck1 = [true, true, true, false, false, false, false, false, false, false, false]
        window.afvCheckArr = [false, true, false, false]
        f_clearCalls()
        f_tap(page, "output1")
        compare(f_calls().filter(function (c) { return c.indexOf("uiprocAudio.set") === 0 }),
                ["uiprocAudio.setAudioMixChannel(1, 5, 0)", "uiprocAudio.setAFVOnoff(1, false)"])
        compare(window.afvCheckArr[1], false)
    }

    // AFV on switches the programme output on and refreshes mix 1; the monitor mix stays as it was.
    function test_afv_on_puts_the_strip_on_the_programme_mix() {
        var page = f_open()
        f_tap(page, "afv2")
        compare(f_calls().filter(function (c) { return c.indexOf("uiprocAudio.set") === 0 }),
                ["uiprocAudio.setAudioMixChannel(1, 4, 0)", "uiprocAudio.setAFVOnoff(2, true)"])
        compare(window.valuesCheck1[2], true)
        compare(window.valuesCheck0[2], false)
        compare(window.afvCheckArr[2], true)
    }

    function test_earphone_switch() {
        var page = f_open()
        f_tap(page, "onoff9")
        f_tap(page, "onoff9")
        compare(f_callsOf("uiprocAudio.setAudioOnOff"),
                ["uiprocAudio.setAudioOnOff(9, 1)", "uiprocAudio.setAudioOnOff(9, 0)"])
    }

    function test_fader_release_data() {
        return [
            {"tag": "above the top", "y": -20, "value": 100},
            {"tag": "middle", "y": 174, "value": 50},
            {"tag": "below the foot", "y": 400, "value": 0}
        ]
    }

    function test_fader_release(data) {
        var page = f_open()
        var fader = f_child(page, "fader6")
        mousePress(fader, 30, 300)
        mouseMove(fader, 30, 200)
        mouseMove(fader, 30, data.y)
        compare(f_callsOf("uiprocAudio.setAudioVolumn"), [], "nothing while dragging")
        compare(f_child(page, "stripValue6").text, String(data.value), "the strip follows the finger")
        mouseRelease(fader, 30, data.y)
        compare(f_callsOf("uiprocAudio.setAudioVolumn"), ["uiprocAudio.setAudioVolumn(6, " + data.value + ")"])
        compare(window.volumeNumArr[6], data.value)
    }

    function test_bar4_switch() {
        var page = f_open()
        f_tap(page, "stripIcon3")
        compare(f_calls().filter(function (c) { return c.indexOf("uiprocAudio.") === 0 && c.indexOf("Audio") > 0 }).slice(0, 2),
                ["uiprocAudio.setAudioBarType(1)", "uiprocAudio.getAudioVolumn(4)"])
        verify(window.isBar4Use)
        f_clearCalls()
        var fader = f_child(page, "fader3")
        mousePress(fader, 30, 174)
        mouseRelease(fader, 30, 174)
        compare(f_callsOf("uiprocAudio.setAudioVolumn"), ["uiprocAudio.setAudioVolumn(4, 50)"])
        f_audio("updateAudioVolumn", [4, 77])
        compare(window.volumeNumArr[3], 77)
        compare(f_child(page, "stripValue3").text, "77")
    }

    function test_input_icon_opens_the_analog_page_data() {
        return [{"tag": "MIC1", "channel": 6, "page": 0}, {"tag": "LINE", "channel": 8, "page": 2}]
    }

    function test_input_icon_opens_the_analog_page(data) {
        var page = f_open()
        window.kvuiproc.uiprocAudio.setSelPageAndType(1, 2)
        f_clearCalls()
        f_tap(page, "stripIcon" + data.channel)
        compare(f_callsOf("uiprocAudio.setSelPageAndType"),
                ["uiprocAudio.setSelPageAndType(" + data.page + ", 2)"], "the page with the stored type")
        compare(window.kvuiproc.uiprocAudio.getSelPageAndType().nPage, data.page)
        tryCompare(window.loaderBackground.item, "objectName", "MenuForm_Analog_Audio")
    }

    function test_delay_steps_data() {
        return [
            {"tag": "held from 290", "from": 290, "hold": 600, "calls": ["uiprocAudio.setAudioDelay(0, 300)"], "shown": "300ms"},
            {"tag": "at the bound", "from": 300, "hold": 400, "calls": [], "shown": "300ms"},
            {"tag": "off the grid", "from": 295, "hold": 50, "calls": ["uiprocAudio.setAudioDelay(0, 300)"], "shown": "300ms"}
        ]
    }

    function test_delay_steps(data) {
        var page = f_open()
        f_audio("updateAudioDelay", [0, data.from])
        f_clearCalls()
        var up = f_child(page, "delayUp0")
        mousePress(up, 10, 10)
        wait(data.hold)
        mouseRelease(up, 10, 10)
        compare(f_callsOf("uiprocAudio.setAudioDelay"), data.calls)
        compare(f_child(page, "delayText0").text, data.shown)
    }

    // A tap whose release comes before the event loop runs again still steps once.
    function test_delay_quick_tap_steps_once() {
        var page = f_open()
        f_audio("updateAudioDelay", [0, 100])
        f_clearCalls()
        var up = f_child(page, "delayUp0")
        mousePress(up, 10, 10)
        mouseRelease(up, 10, 10)
        wait(250)
        compare(f_callsOf("uiprocAudio.setAudioDelay"), ["uiprocAudio.setAudioDelay(0, 110)"])
        compare(f_child(page, "delayText0").text, "110ms")
    }

    function test_delay_down_repeats_while_held() {
        var page = f_open()
        f_audio("updateAudioDelay", [1, 100])
        f_clearCalls()
        var down = f_child(page, "delayDown1")
        mousePress(down, 10, 10)
        wait(500)  // at once, then at 200 and 400 ms
        mouseRelease(down, 10, 10)
        var calls = f_callsOf("uiprocAudio.setAudioDelay")
        verify(calls.length >= 3 && calls.length <= 4, calls)
        compare(calls[0], "uiprocAudio.setAudioDelay(1, 90)")
        compare(calls[2], "uiprocAudio.setAudioDelay(1, 70)")
    }

    // The shared list picker, titled "Audio Delay", opens on the line's source.
    function test_delay_source_pick() {
        var page = f_open()
        f_audio("updateAudioDelayChannel", [1, 2])
        f_tap(page, "delaySource1")
        var picker = window.cmbListView
        verify(picker.visible)
        compare(picker.title, "Audio Delay")
        compare(picker.model, ["MIC1", "MIC2", "LINE", "BT", "HDMI1", "HDMI2", "HDMI3", "HDMI4"])
        compare(picker.selIndex, 6, "HDMI3 marked")
        var list = findChild(picker, "chooserList")
        list.positionViewAtIndex(3, ListView.Contain)
        var row = list.itemAtIndex(3)
        verify(row !== null)
        mouseClick(row, row.width / 2, row.height / 2)
        compare(f_callsOf("uiprocAudio.setAudioDelayChannel"), ["uiprocAudio.setAudioDelayChannel(1, 5)"])
        verify(!picker.visible)
        compare(f_child(page, "delaySource1").children[0].text, "BT")
    }

    function test_opening_asks_both_delay_lines() {
        f_window()
        window.f_loadMenu("qrc:/MenuForm_Audio.qml")
        wait(20)
        for (var line = 0; line < 2; ++line) {
            verify(f_callsOf("uiprocAudio.getAudioDelay").indexOf("uiprocAudio.getAudioDelay(" + line + ")") >= 0)
            verify(f_callsOf("uiprocAudio.getAudioDelayChannel").indexOf("uiprocAudio.getAudioDelayChannel(" + line + ")") >= 0)
        }
    }

    function test_meters_poll_while_open() {
        f_open()
        wait(400)
        var polls = f_callsOf("uiprocAudio.getVolumeActive").length
        verify(polls >= 2 && polls <= 5, polls)
        window.f_loadMenu("qrc:/MenuForm.qml")
        wait(20)
        f_clearCalls()
        wait(300)
        compare(f_callsOf("uiprocAudio.getVolumeActive").length, 0, "no polling once the mixer is gone")
    }

    // Each strip's covers by the index table, and HDMI4 reading the USB camera's pair while switched.
    function test_meter_covers() {
        var page = f_open()
        var readings = []
        for (var i = 0; i < 22; ++i)
            readings.push(i * 2 + 10 > 60 ? 60 : i * 2 + 10)
        readings[8] = 30
        readings[9] = 0
        f_audio("updateVolumeActive", [readings])
        var table = {0: 0, 1: 2, 2: 4, 3: 6, 9: 10, 10: 12, 5: 14, 6: 16, 7: 18, 8: 20}
        for (var channel in table) {
            compare(f_child(page, "meterCover" + channel + "L").height, 348 * readings[table[channel]] / 60, channel)
            compare(f_child(page, "meterCover" + channel + "R").height, 348 * readings[table[channel] + 1] / 60, channel)
        }
        f_tap(page, "stripIcon3")
        compare(f_child(page, "meterCover3L").height, 174)
        compare(f_child(page, "meterCover3R").height, 0)
    }

    property var pixels: null

    Canvas {
        id: reader
        width: 1920
        height: 1080
        visible: false
        renderStrategy: Canvas.Immediate
        property string picture: ""
        onImageLoaded: requestPaint()
        onPaint: {
            var ctx = getContext("2d")
            ctx.clearRect(0, 0, width, height)
            if (isImageLoaded(picture))
                ctx.drawImage(picture, 0, 0)
        }
    }

    // The window saved as screens/<name>.png, its pixels kept for f_pixel.
    function f_grab(name) {
        wait(50)
        var saved = false
        var path = screensDir + "/" + name + ".png"
        var url = "file://" + path
        verify(window.contentArea.grabToImage(function (result) { saved = result.saveToFile(path) }))
        tryVerify(function () { return saved }, 5000, "saved " + path)
        reader.picture = url
        reader.loadImage(url)
        tryVerify(function () { return reader.isImageLoaded(url) }, 5000)
        reader.requestPaint()
        wait(50)
        pixels = reader.getContext("2d").getImageData(0, 0, 1920, 1080).data
    }

    function f_isCover(item, y) {
        var p = item.mapToItem(window.contentArea, item.width / 2, y)
        var i = (Math.round(p.y) * 1920 + Math.round(p.x)) * 4
        return Math.abs(pixels[i] - 0x1A) <= 2 && Math.abs(pixels[i + 1] - 0x1A) <= 2 && Math.abs(pixels[i + 2] - 0x1A) <= 2
    }

    function test_meter_cover_pixels() {
        var page = f_open()
        var readings = []
        for (var i = 0; i < 22; ++i)
            readings.push(60)
        readings[16] = 0   // MIC1 left loud
        readings[17] = 30  // MIC1 right half
        f_audio("updateVolumeActive", [readings])
        f_grab("audio_mixer")
        var left = f_child(page, "meterCover6L").parent
        var right = f_child(page, "meterCover6R").parent
        var silent = f_child(page, "meterCover9L").parent
        verify(!f_isCover(left, 10), "a loud meter shows its colours")
        verify(f_isCover(right, 10), "the upper half of a half meter is covered")
        verify(!f_isCover(right, 300), "its lower half shows")
        verify(f_isCover(silent, 300), "a silent meter is covered to its foot")
    }

    function test_window_handlers_data() {
        return [
            {"tag": "monitor mix", "signal": "updateAudioMixOnOff", "args": [0, 0x81, 1], "array": "valuesCheck0",
             "expect": [true, false, false, false, false, false, false, true, true]},
            {"tag": "programme mix", "signal": "updateAudioMixOnOff", "args": [1, 0x06, 0], "array": "valuesCheck1",
             "expect": [false, true, true, false, false, false, false, false, false]}
        ]
    }

    function test_window_handlers(data) {
        f_window()
        f_audio(data.signal, data.args)
        compare(window[data.array].slice(0, 9), data.expect)
    }

    function test_window_handlers_state() {
        f_window()
        f_audio("updateAudioAFVOnOff", [2, true])
        compare(window.afvCheckArr, [false, false, true, false])
        f_audio("updateAudioOnOff", [10, true])
        compare(window.valuesCheck0[10], true)
        f_audio("updateAudioBarType", [1])
        verify(window.isBar4Use)
        f_audio("updateAudioVolumn", [4, 33])
        compare(window.volumeNumArr[3], 33, "the USB camera's volume lands on bar 4")
        compare(window.volumeNumArr[4], 0)
        f_audio("updateAudioVolumn", [11, 5])
        compare(window.volumeNumArr.length, 11, "an unknown channel is ignored")
    }

    // Another client of the switcher sets a volume, switches the earphone
    // off and AFV on and puts a channel on the programme mix (controld's
    // copies of its answers): the open mixer's strips show them and nothing
    // goes back.
    function test_another_clients_changes_show_on_the_strips() {
        var page = f_open()
        window.valuesCheck0 = [false, false, false, false, false, false, false, false, false, true, true]
        f_clearCalls()
        panelcoreProbe.deliverNotification(0x81, 0x0E, 1, 70, 0)
        panelcoreProbe.deliverNotification(0x81, 0x04, 9, 0, 0)
        panelcoreProbe.deliverNotification(0x81, 0x08, 2, 1, 0)
        panelcoreProbe.deliverNotification(0x81, 0x0C, 1, 0x08, 0)
        tryCompare(f_child(page, "stripValue1"), "text", "70")
        tryCompare(f_child(page, "onoff9"), "on", false)
        tryCompare(f_child(page, "afv2"), "on", true)
        tryCompare(f_child(page, "output3"), "on", true)
        compare(f_calls().filter(function (c) { return c.indexOf("uiprocAudio.set") === 0 }), [])
    }

    function test_web_volumes_are_sent_while_open() {
        f_open()
        window.volumeNumArr = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]
        window.setAudioVolumnFromWeb()
        var calls = f_callsOf("uiprocAudio.setAudioVolumn")
        compare(calls.length, 11)
        compare(calls[10], "uiprocAudio.setAudioVolumn(10, 11)")
    }

    // A panel bar moved while the mixer is open shows on its strip; the
    // switcher already has it, so nothing is sent.
    function test_panel_bars_show_on_their_strips_data() {
        return [
            {"tag": "HDMI bar 2", "key": UiprocEnum.E_KEY_HDMIBAR_2, "value": 512, "strip": 1, "shown": "50"},
            {"tag": "audio bar 1 (MIC1)", "key": UiprocEnum.E_KEY_AUDIOBAR_1, "value": 1024, "strip": 6, "shown": "100"},
            {"tag": "audio bar 4 (BT)", "key": UiprocEnum.E_KEY_AUDIOBAR_4, "value": 1000, "strip": 5, "shown": "97"},
            {"tag": "audio bar 6 (speaker)", "key": UiprocEnum.E_KEY_AUDIOBAR_6, "value": 256, "strip": 10, "shown": "25"}
        ]
    }

    function test_panel_bars_show_on_their_strips(data) {
        var page = f_open()
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonBar", [data.key, data.value]))
        compare(f_child(page, "stripValue" + data.strip).text, data.shown)
        compare(f_callsOf("uiprocAudio.setAudioVolumn"), [])
    }

    // The SDI build asks for the inputs' connectors; an input on its SDI
    // connector names and pictures its strip SDI; HDMI4 switched to the USB
    // camera keeps the camera's picture.
    function test_sdi_build_strips_follow_the_connectors() {
        f_window()
        window.gIsTisk = false
        window.gVersionType = UiprocEnum.E_VT_CUSTOM_SDI
        window.f_loadMenu("qrc:/MenuForm_Audio.qml")
        var page = window.loaderBackground.item
        verify(f_calls().indexOf("uiprocInput.getInputSource()") >= 0)
        compare(String(f_child(page, "stripPicture1").source), "qrc:/pic/pic/audio/audio_hdmi.png")
        verify(panelcoreProbe.emitSignal("CUiInputSet_VESK_Desktop", "sigUpdateInputSource", [1, 1]))
        verify(panelcoreProbe.emitSignal("CUiInputSet_VESK_Desktop", "sigUpdateInputSource", [3, 1]))
        compare(String(f_child(page, "stripPicture1").source), "qrc:/pic/pic/audio/audio_sdi.png")
        compare(page.f_stripTitle(1), "SDI2")
        compare(String(f_child(page, "stripPicture0").source), "qrc:/pic/pic/audio/audio_hdmi.png")
        window.isBar4Use = true
        compare(String(f_child(page, "stripPicture3").source), "qrc:/pic/pic/audio/audio_usbcam.png")
        compare(page.f_stripTitle(3), "USB CAM")
        verify(f_child(page, "stripPicture1").status === Image.Ready)
        compare(f_child(page, "scaleTop6").text, "0")
    }

    function test_other_builds_ask_no_connectors() {
        var page = f_open()
        page.f_refresh()
        compare(f_callsOf("uiprocInput.getInputSource"), [])
    }
}
