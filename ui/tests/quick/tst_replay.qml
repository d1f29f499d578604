import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The delayed-replay page on the real window, and pictures of the media
// library's pages with their slot borders checked.
WindowTestCase {
    name: "Replay"

    function f_replay() {
        f_window()
        window.publicForm.f_loadMaterialForm(UiprocEnum.E_SIGNAL_REPLAY)
        return window.loaderBackground.item
    }

    function test_opening_enables_and_shows_the_stored_values() {
        var page = f_replay()
        compare(f_calls().filter(function (c) { return c.indexOf("uiprocDealSdk.") === 0 }),
                ["uiprocDealSdk.setPlayBackEnable(true)", "uiprocDealSdk.getPlayBackEnable()",
                 "uiprocDealSdk.getPlayBackStarting()", "uiprocDealSdk.getPlayBackTime()",
                 "uiprocDealSdk.getPlayBackSpeed()"])
        verify(findChild(page, "materialReplayPanel").visible)
        verify(panelcoreProbe.emitSignal("UiprocDealSdk", "sigPlayBackTime", [20]))
        verify(panelcoreProbe.emitSignal("UiprocDealSdk", "sigPlayBackSpeed", [2]))
        compare(page.timeBox.mValue, -20)
        compare(page.browser.playbackTotal, 20)
        compare(page.speedBox.mValue, -2)
        compare(findChild(page, "replaySpeedText").text, "1/2")
        compare(findChild(page, "replayPosition").text, "00:00/00:20")
    }

    // Start at 10 s and a third of the speed: the counter reaches 00:10 at its
    // tenth tick (30 s of real time on the device) and stops; the sliders are locked meanwhile.
    function test_start_at_a_third() {
        var page = f_replay()
        page.timeBox.mValue = -10
        page.speedBox.mValue = -3
        f_clearCalls()
        mouseClick(findChild(page, "replayStart"))
        compare(f_calls().filter(function (c) { return c.indexOf("uiprocDealSdk.") === 0 }),
                ["uiprocDealSdk.setPlayBackTime(10)", "uiprocDealSdk.setPlayBackSpeed(3)",
                 "uiprocDealSdk.setPlayBackStarting(true)"])
        compare(page.counter.interval, 3000)
        verify(page.isReplaying)
        verify(findChild(page, "replayVeil").visible, "the sliders are covered")
        for (var tick = 1; tick <= 9; ++tick)
            page.counter.triggered()
        verify(page.counter.running)
        page.counter.triggered()
        compare(page.browser.playbackCurr, 10)
        compare(findChild(page, "replayPosition").text, "00:10/00:10")
        verify(!page.counter.running)
        verify(!findChild(page, "replayVeil").visible)
    }

    SignalSpy {
        id: replayTimeSpy
        signalName: "sigPlayBackTime"
    }

    // Length 0: the count runs past any length the engine holds (at most
    // 60 s) until paused; the stand-in's queued answers, if any, come in
    // before the count is checked.
    function test_length_zero_runs_until_paused() {
        var page = f_replay()
        wait(50)  // the opening's answers
        page.timeBox.mValue = 0
        page.speedBox.mValue = -1
        f_clearCalls()
        replayTimeSpy.target = window.kvuiproc.uiprocDealSdk
        replayTimeSpy.clear()
        page.browser.playbackStartClick()
        compare(f_callsOf("uiprocDealSdk.setPlayBackTime"), ["uiprocDealSdk.setPlayBackTime(0)"])
        wait(50)
        compare(replayTimeSpy.count, 0, "the set is not answered")
        compare(page.browser.playbackTotal, 0)
        for (var tick = 0; tick < 65; ++tick)
            page.counter.triggered()
        verify(page.counter.running)
        compare(page.browser.playbackCurr, 65)
        page.browser.playbackPauseClick()
        verify(!page.counter.running)
        compare(f_callsOf("uiprocDealSdk.setPlayBackStarting"),
                ["uiprocDealSdk.setPlayBackStarting(true)", "uiprocDealSdk.setPlayBackStarting(false)"])
    }

    function test_leaving_switches_replay_off() {
        var page = f_replay()
        page.browser.playbackStartClick()
        f_clearCalls()
        mouseClick(findChild(page, "replayHome"))
        wait(0)
        compare(String(window.loaderBackground.source), "")
        compare(f_callsOf("uiprocDealSdk.setPlayBackEnable"), ["uiprocDealSdk.setPlayBackEnable(false)"])
    }

    // --- pictures of the pages ---------------------------------------------------------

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
    property var pixels: null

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

    function f_pixelOf(item, x, y) {
        var at = item.mapToItem(window.contentArea, x, y)
        var i = (Math.round(at.y) * 1920 + Math.round(at.x)) * 4
        return [pixels[i], pixels[i + 1], pixels[i + 2]]
    }

    function f_near(actual, hex, what) {
        var want = [parseInt(hex.substr(1, 2), 16), parseInt(hex.substr(3, 2), 16), parseInt(hex.substr(5, 2), 16)]
        for (var c = 0; c < 3; ++c)
            verify(Math.abs(actual[c] - want[c]) <= 3, what + ": " + actual + " is not " + hex)
    }

    function test_pages_rendered_data() {
        var K = UiprocEnum
        return [{"tag": "media_background", "signal": K.E_SIGNAL_BACKGROUND},
                {"tag": "media_ndi", "signal": K.E_SIGNAL_NDI},
                {"tag": "media_video_player", "signal": K.E_SIGNAL_VIDEO1},
                {"tag": "media_song_player", "signal": K.E_SIGNAL_AUDIO},
                {"tag": "media_replay", "signal": K.E_SIGNAL_REPLAY}]
    }

    function test_pages_rendered(data) {
        f_window()
        window.publicForm.f_loadMaterialForm(data.signal)
        f_grab(data.tag)
        f_near(f_pixelOf(window.loaderBackground.item, 1080, 5), "#1B1D1F", "page background")
    }

    // Chosen slot green (10 wide), the device's slot red, others white (2 wide).
    function test_slot_borders() {
        f_window()
        window.publicForm.f_loadMaterialForm(UiprocEnum.E_SIGNAL_LOGO)
        var page = window.loaderBackground.item
        page.curSourceIndex = 1
        page.devIndex = 4
        f_grab("media_logo_slots")
        var chosen = findChild(page, "materialSlot2"), device = findChild(page, "materialSlot5")
        var other = findChild(page, "materialSlot3")
        f_near(f_pixelOf(chosen, 8, chosen.height / 2), "#00B578", "chosen slot, 8 px in")
        f_near(f_pixelOf(device, 8, device.height / 2), "#D93737", "device's slot, 8 px in")
        f_near(f_pixelOf(other, 1, other.height / 2), "#FFFFFF", "other slot's border")
        f_near(f_pixelOf(other, 8, other.height / 2), "#303437", "other slot inside its 2 px border")
    }
}
