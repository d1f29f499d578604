import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The analog input page on the real window: level coding by board version,
// the held level buttons, type cards with the microphone switches, device
// answers and the Tisk paging, checked by what reaches the UI-process library.
WindowTestCase {
    name: "Analog"

    // The page opened on `page` with a board of `version` (on the Tisk panel with `tisk`).
    function f_open(version, page, tisk) {
        f_window({"CUiSystemSet_VESK_Desktop.getDevVersionFromAudio": version})
        window.gIsTisk = tisk === true
        window.gVersionType = UiprocEnum.E_VT_COMMON
        window.kvuiproc.uiprocAudio.setSelPageAndType(page, 1)
        window.f_loadMenu("qrc:/MenuForm_Analog_Audio.qml")
        var form = window.loaderBackground.item
        verify(form !== null && form.objectName === "MenuForm_Analog_Audio")
        compare(form.version, version)
        compare(form.currentPage, page)
        return form
    }

    function f_child(form, name) {
        var item = findChild(form, name)
        verify(item !== null, name)
        return item
    }

    function f_tap(form, name) {
        var item = f_child(form, name)
        mouseClick(item, item.width / 2, item.height / 2)
    }

    function f_audio(signal, args) {
        verify(panelcoreProbe.emitSignal("CUiAudioSet_VESK_Desktop", signal, args), signal)
    }

    // Holds - or + through `repeats` timer periods and releases it; the
    // stored level after the press and after each period.
    function f_hold(form, up, repeats) {
        var button = f_child(form, up ? "levelUp" : "levelDown")
        var timer = f_child(form, up ? "levelUpTimer" : "levelDownTimer")
        mousePress(button, 10, 10)
        var levels = [form.currentDb]
        for (var i = 0; i < repeats; ++i) {
            timer.triggered()
            levels.push(form.currentDb)
        }
        compare(f_callsOf("uiprocAudio.setAnalogDb"), [], "nothing is sent while held")
        mouseRelease(button, 10, 10)
        verify(!timer.running)
        return levels
    }

    function test_opening_asks_types_and_level() {
        f_open(0, 1)
        var calls = f_calls()
        for (var channel = 6; channel <= 8; ++channel)
            verify(calls.indexOf("uiprocAudio.getAnalogType(" + channel + ")") >= 0, channel)
        compare(f_callsOf("uiprocAudio.getAnalogDb"), ["uiprocAudio.getAnalogDb(7)"])
        compare(f_callsOf("uiprocAudio.getAudioEffectParams"), [], "the first boards have no effects")
        compare(f_callsOf("uiprocAudio.getNoiseReductionFormDev"), [])
    }

    // The effect board's noise reduction state is asked on opening, so the
    // advanced menu shows it.
    function test_version2_opening_asks_the_noise_reduction_data() {
        return [
            {"tag": "MIC2 page", "tisk": false, "page": 1, "asks": [0, 1]},
            {"tag": "LINE page", "tisk": false, "page": 2, "asks": [0, 1]},
            {"tag": "Tisk", "tisk": true, "page": 0, "asks": [0]}
        ]
    }

    function test_version2_opening_asks_the_noise_reduction(data) {
        f_open(2, data.page, data.tisk)
        compare(f_callsOf("uiprocAudio.getNoiseReductionFormDev"),
                data.asks.map(function (p) { return "uiprocAudio.getNoiseReductionFormDev(" + p + ")" }))
    }

    function f_knobNames(form) {
        return form.keyItemArray.map(function (item) { return item.objectName })
    }

    function f_knob(right, detents) {
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonKnobMenu", [right ? 0 : 1, detents]))
    }

    // Tisk: the knob moves over back, the arrows, home, the cards, - and +
    // and "Advance set" (page 0 only); the list follows the page's cards and
    // keeps the focused control; a push on + is one step, sent at once.
    function test_tisk_knob_list() {
        var form = f_open(0, 0, true)
        form.knobStepMs = 0
        tryVerify(function () { return form.keyItemArray.length > 0 }, 1000, "the knob list")
        compare(f_knobNames(form), ["analogBack", "pageLeft", "pageRight", "analogHome", "typeCard2", "typeCard1",
                                    "typeCard0", "levelDown", "levelUp", "advanceSet"])
        f_knob(true, 1)
        f_knob(true, 1)
        compare(form.keyItemObj.objectName, "pageRight")
        f_press(UiprocEnum.E_KEY_ENTER_TISK)
        compare(form.currentPage, 2)
        tryVerify(function () { return form.keyItemArray.length === 7 }, 1000, "the LINE page's list")
        compare(f_knobNames(form).slice(4), ["typeCard3", "levelDown", "levelUp"])
        compare(form.keyItemObj.objectName, "pageRight", "the focus stays")
        for (var i = 0; i < 4; ++i)
            f_knob(true, 1)
        compare(form.keyItemObj.objectName, "levelUp")
        f_clearCalls()
        f_press(UiprocEnum.E_KEY_ENTER_TISK)
        compare(f_callsOf("uiprocAudio.setAnalogDb"), ["uiprocAudio.setAnalogDb(8, 2)"])
        compare(form.shownLevel, 1)
    }

    // First boards: half-dB steps, negatives above 127.
    function test_level_coding_data() {
        return [
            {"tag": "-64 at the floor", "answer": 255, "up": false, "sent": 255, "shown": "-49 dB"},
            {"tag": "10", "answer": 18, "up": true, "sent": 20, "shown": "25 dB"},
            {"tag": "-1 up to 0", "answer": 129, "up": true, "sent": 0, "shown": "15 dB"}
        ]
    }

    function test_level_coding(data) {
        var form = f_open(0, 0)
        f_audio("updateAnalogDb", [6, data.answer])
        f_clearCalls()
        f_hold(form, data.up, 0)
        compare(f_callsOf("uiprocAudio.setAnalogDb"), ["uiprocAudio.setAnalogDb(6, " + data.sent + ")"])
        compare(f_child(form, "levelText").text, data.shown)
    }

    function test_received_level_shows_with_the_offset() {
        var form = f_open(0, 0)
        f_audio("updateAnalogDb", [6, 129])
        compare(form.currentDb, -0.5 - 0.5)
        compare(f_child(form, "levelText").text, "14 dB", "-1 plus the MIC1 offset 15")
        f_audio("updateAnalogDb", [7, 20])
        compare(form.currentDb, -1, "another channel's level is not this page's")
    }

    function test_plus_held_grows_its_step_data() {
        return [
            {"tag": "from the floor", "answer": 255, "last": -16, "sent": 159,
             "steps": [1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6]},
            {"tag": "stops at the maximum", "answer": 167, "last": 10, "sent": 20,
             "steps": [1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 4, 4, 4, 2, 0, 0, 0]}
        ]
    }

    function test_plus_held_grows_its_step(data) {
        var form = f_open(0, 0)
        f_audio("updateAnalogDb", [6, data.answer])
        f_clearCalls()
        var levels = f_hold(form, true, 17)
        var steps = []
        for (var i = 1; i < levels.length; ++i)
            steps.push(levels[i] - levels[i - 1])
        compare(steps, data.steps)
        compare(form.currentDb, data.last)
        verify(form.shownLevel <= 25, "never past the MIC1 maximum")
        compare(f_callsOf("uiprocAudio.setAnalogDb"), ["uiprocAudio.setAnalogDb(6, " + data.sent + ")"])
        compare(form.step, 1)
        compare(form.repeatCount, 0)
    }

    function test_line_type_zero_becomes_line_in() {
        var form = f_open(0, 2)
        f_clearCalls()
        f_audio("updateAnalogType", [8, 0])
        compare(f_callsOf("uiprocAudio.setAnalogType"), ["uiprocAudio.setAnalogType(8, 3)"])
        compare(form.typeList[2], 3)
        compare(form.currentType, 3)
        f_audio("updateAnalogType", [6, 0])
        compare(form.typeList[0], 0, "an instrument on MIC1 is kept")
        compare(f_callsOf("uiprocAudio.setAnalogType").length, 1)
    }

    function test_type_fin_asks_the_level() {
        f_open(0, 0)
        f_clearCalls()
        f_audio("updateAnalogTypeFin", [7])
        compare(f_callsOf("uiprocAudio.getAnalogDb"), ["uiprocAudio.getAnalogDb(7)"])
    }

    function test_type_cards_data() {
        return [
            {"tag": "v2 condenser", "version": 2, "card": 2,
             "calls": ["setAnalogType(6, 2)", "setAudioMicPowerOnoff(6, 1)", "setAudioMicCannonMode(6, 2)"]},
            {"tag": "v2 instrument", "version": 2, "card": 0,
             "calls": ["setAnalogType(6, 0)", "setAudioMicPowerOnoff(6, 0)", "setAudioMicCannonMode(6, 0)",
                       "setAudioMicBiasPowerOnoff(6, 1)"]},
            {"tag": "v2 dynamic", "version": 2, "card": 1,
             "calls": ["setAnalogType(6, 1)", "setAudioMicPowerOnoff(6, 0)", "setAudioMicCannonMode(6, 2)"]},
            {"tag": "v0 condenser", "version": 0, "card": 2, "calls": ["setAnalogType(6, 2)"]}
        ]
    }

    function test_type_cards(data) {
        var form = f_open(data.version, 0)
        f_clearCalls()
        f_tap(form, "typeCard" + data.card)
        compare(f_calls().filter(function (c) { return c.indexOf("uiprocAudio.set") === 0 }),
                data.calls.map(function (c) { return "uiprocAudio." + c }))
        compare(form.currentType, data.card)
    }

    function test_cards_per_page() {
        var form = f_open(0, 1)
        verify(findChild(form, "typeCard2") === null, "MIC2 has no condenser on the common panel")
        f_child(form, "typeCard1")
        f_tap(form, "pageRight")
        compare(form.currentPage, 2)
        verify(findChild(form, "typeCard1") === null)
        f_child(form, "typeCard3")
    }

    // The effect board's LINE page: the level is the gain record, in dB here.
    function test_version2_line_page_uses_the_gain_record() {
        var form = f_open(2, 2)
        compare(f_callsOf("uiprocAudio.getAnalogDb"), [])
        verify(f_calls().indexOf("uiprocAudio.getAudioEffectParams(2, 0)") >= 0)
        f_audio("sigAudioEffectParams", [2, 0, {"gainEnable": 1, "gainMute": 0, "gainGain": -1250}])
        compare(form.currentDb, -12.5)
        f_audio("sigAudioEffectParams", [1, 0, {"gainEnable": 1, "gainMute": 0, "gainGain": 300}])
        compare(form.currentDb, -12.5, "another input's gain is ignored")
        f_clearCalls()
        f_hold(form, false, 0)
        compare(f_callsOf("uiprocAudio.setAudioEffectParams"),
                ["uiprocAudio.setAudioEffectParams(2, 0, {gainEnable: 1, gainGain: -13.5, gainMute: 0})"])
        compare(f_callsOf("uiprocAudio.setAnalogDb"), [])
    }

    function test_tisk_pages_between_mic1_and_line() {
        var form = f_open(0, 0, true)
        compare(findChild(form, "pageDot1"), null, "no dot for MIC2")
        verify(f_child(form, "pageDot2").visible)
        verify(f_child(form, "advanceSet").visible, "advanced settings on page 0")
        f_tap(form, "pageRight")
        compare(form.currentPage, 2)
        verify(!f_child(form, "advanceSet").visible)
        f_tap(form, "pageRight")
        compare(form.currentPage, 0)
        f_tap(form, "pageLeft")
        compare(form.currentPage, 2)
        compare(f_callsOf("uiprocAudio.getAnalogType").slice(-1), ["uiprocAudio.getAnalogType(8)"])
    }

    function test_level_bar_reads_the_page_meter() {
        var form = f_open(0, 1)
        var readings = []
        for (var i = 0; i < 22; ++i)
            readings.push(60)
        readings[18] = 15  // MIC2 left
        readings[16] = 0
        f_audio("updateVolumeActive", [readings])
        var bar = f_child(form, "levelBar")
        compare(bar.width, Math.round(bar.parent.width * 0.75))
        f_grab("audio_analog")
        var p = bar.mapToItem(window.contentArea, bar.width - 10, bar.height / 2)
        verify(f_isGreen(p.x, p.y), "the bar is drawn to its width")
        verify(!f_isGreen(p.x + 40, p.y), "and not past it")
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

    // The window saved as screens/<name>.png, its pixels kept for f_isGreen.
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

    function f_isGreen(x, y) {
        var i = (Math.round(y) * 1920 + Math.round(x)) * 4
        return Math.abs(pixels[i] - 0x00) <= 3 && Math.abs(pixels[i + 1] - 0xB5) <= 3 && Math.abs(pixels[i + 2] - 0x78) <= 3
    }
}
