import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The video and song players on the real window. The engine here is idle: it
// refuses to start a file and ignores a pause, and the stand-in answers every
// request with what the engine said; the tests add the reports of a file
// that plays.
WindowTestCase {
    name: "Players"

    readonly property string folder: "/disk/kova-quarn/video/"

    function f_player(signal, returns) {
        var all = {"UiprocPublic.getFilePathForSdcard": folder, "UiprocDealSdk.td_getUdiskExist": true,
                   "UiprocVideoSet.getVideoFileDurationByPath": 60000, "CUiAudioSet_VESK_Desktop.getFileDuration": 60000}
        for (var key in returns || {})
            all[key] = returns[key]
        f_window(all)
        window.publicForm.f_loadMaterialForm(signal)
        return window.loaderBackground.item
    }

    function f_list(type, names) {
        for (var i = 0; i < names.length; ++i)
            verify(panelcoreProbe.emitSignal(type, "sigFileInfo", [{"fileName": names[i], "showName": names[i],
                                                                    "lastModified": "2026-12-12 10:00:00"}]))
        verify(panelcoreProbe.emitSignal(type, "sigFileInfoFinish", [names.length]))
    }

    // A video that plays: chosen, stopped, started and at its first position.
    function f_playing(position) {
        var page = f_player(UiprocEnum.E_SIGNAL_VIDEO1)
        f_list("UiprocVideoSet", ["a.mp4", "b.mp4"])
        page.browser.f_itemClicked(1)
        verify(panelcoreProbe.emitSignal("UiprocDealSdk", "sigVideoStopFinish", []))
        verify(panelcoreProbe.emitSignal("UiprocDealSdk", "sigVideoPlayStart", [1]))
        verify(panelcoreProbe.emitSignal("UiprocVideoSet", "sigVideoPlayPos", [position]))
        return page
    }

    function test_video_chosen() {
        var page = f_player(UiprocEnum.E_SIGNAL_VIDEO1)
        f_list("UiprocVideoSet", ["a.mp4", "b.mp4"])
        f_clearCalls()
        page.browser.f_itemClicked(1)
        compare(f_calls(), ["uiprocVideo.setIsLoading(true)", "uiprocDealSdk.stopSignalVideoSourcePlay()"])
        verify(page.isLoading)
        verify(!page.browser.enabled)
        verify(panelcoreProbe.emitSignal("UiprocDealSdk", "sigVideoStopFinish", []))
        var path = folder + "b.mp4"
        var calls = f_calls().slice(2).filter(function (c) { return c.indexOf("uiprocPublic.") !== 0 })
        compare(calls, ["uiprocDealSdk.disconnectNDIInputSource()",
                                     "uiprocVideo.getVideoFileDurationByPath(\"" + path + "\")",
                                     "uiprocInput.setSignalSource(" + UiprocEnum.E_SIGNAL_VIDEO1 + ", 2, \"" + path + "\")",
                                     "uiprocVideo.startPlay(\"" + path + "\", 60000)"])
        f_clearCalls()
        verify(panelcoreProbe.emitSignal("UiprocDealSdk", "sigVideoPlayStart", [1]))
        compare(f_calls(), ["uiprocVideo.setIsLoading(false)"])
        verify(!page.isLoading && page.browser.enabled)
        compare(page.positionSlider.maximumValue, 60)
        verify(page.isInit && !page.isPlaying, "playing only from the first position")
        verify(panelcoreProbe.emitSignal("UiprocVideoSet", "sigVideoPlayPos", [1]))
        verify(page.isPlaying && !page.isInit)
        compare(findChild(page, "playerName").text, "b.mp4")
        compare(findChild(page, "playerTime").text, "00:00:01 / 00:01:00")
        // The stand-in's own answers of the idle engine come later and are not this page's any more.
        wait(100)
        verify(page.isPlaying)
    }

    // The idle engine refuses the file: nothing shows as if it played.
    function test_refused_start_clears_the_source() {
        var page = f_player(UiprocEnum.E_SIGNAL_VIDEO1)
        f_list("UiprocVideoSet", ["a.mp4"])
        page.browser.f_itemClicked(0)
        tryCompare(page, "isLoading", false, 5000)
        compare(f_callsOf("uiprocVideo.startPlay").length, 1)
        var sources = f_callsOf("uiprocInput.setSignalSource")
        compare(sources[sources.length - 1], "uiprocInput.setSignalSource(" + UiprocEnum.E_SIGNAL_VIDEO1 + ", -1, \"\")")
        compare(findChild(page, "playerName").text, "mp4")
        compare(findChild(page, "playerTime").text, "00:00:00 / 00:00:00")
        verify(!page.isPlaying)
        compare(window.kvuiproc.uiprocInput.getSignalSource(UiprocEnum.E_SIGNAL_VIDEO1).video1, "")
    }

    function test_back_and_forward_data() {
        return [
            {"tag": "forward at 57 of 60", "at": 57, "button": "playerForward", "sent": ["uiprocDealSdk.setSignalVideoPlayPos(60)"]},
            {"tag": "back at 3", "at": 3, "button": "playerBack", "sent": ["uiprocDealSdk.setSignalVideoPlayPos(0)"]},
            {"tag": "forward at 10", "at": 10, "button": "playerForward", "sent": ["uiprocDealSdk.setSignalVideoPlayPos(15)"]},
            {"tag": "before any file", "at": -1, "button": "playerForward", "sent": []},
            {"tag": "play/pause before any file", "at": -1, "button": "playerPlayPause", "sent": []}]
    }

    function test_back_and_forward(data) {
        var page = data.at < 0 ? f_player(UiprocEnum.E_SIGNAL_VIDEO1) : f_playing(data.at)
        f_clearCalls()
        mouseClick(findChild(page, data.button))
        var sent = f_calls().filter(function (c) { return /PlayPos|PlayOrPause|startPlay|stopSignal/.test(c) })
        compare(sent, data.sent)
    }

    function test_position_slider_held_until_the_seek_ends() {
        var page = f_playing(10)
        var slider = page.positionSlider
        mousePress(slider, 5, slider.height / 2)
        verify(!page.isUpdateSliderPos)
        verify(panelcoreProbe.emitSignal("UiprocVideoSet", "sigVideoPlayPos", [11]))
        compare(page.position, 10, "a report does not move a held slider")
        mouseRelease(slider, 5, slider.height / 2)
        compare(f_callsOf("uiprocDealSdk.setSignalVideoPlayPos").length, 1)
        verify(panelcoreProbe.emitSignal("UiprocVideoSet", "sigVideoPlayPos", [12]))
        verify(page.position !== 12, "still waiting for the seek")
        // The stand-in answers the seek once the engine has it.
        tryVerify(function () { return page.isUpdateSliderPos }, 5000)
        verify(panelcoreProbe.emitSignal("UiprocVideoSet", "sigVideoPlayPos", [13]))
        compare(page.position, 13)
    }

    // The engine ignores a pause in a file's first second: its pause flag is the state.
    function test_pause_takes_the_engine_flag() {
        var page = f_playing(1)
        f_clearCalls()
        mouseClick(findChild(page, "playerPlayPause"))
        compare(f_calls(), ["uiprocDealSdk.setSignalVideoPlayOrPause(true)"])
        verify(!page.pauseEnable)
        tryVerify(function () { return page.pauseEnable }, 5000)
        verify(page.isPlaying, "the idle engine did not pause")
        verify(panelcoreProbe.emitSignal("UiprocDealSdk", "sigVideoPlayState", [1]))
        verify(!page.isPlaying)
        compare(findChild(page, "playerPlayPause").imagePath, "qrc:/pic/pic/Material/material_video_play.png")
    }

    function test_play_after_the_end_starts_the_same_file() {
        var page = f_playing(59)
        verify(panelcoreProbe.emitSignal("UiprocVideoSet", "sigPlayFinished", []))
        verify(!page.isPlaying)
        compare(page.position, 60)
        compare(page.nLastPos, 0)
        f_clearCalls()
        mouseClick(findChild(page, "playerPlayPause"))
        compare(f_calls(), ["uiprocVideo.setIsLoading(true)", "uiprocDealSdk.stopSignalVideoSourcePlay()"])
        verify(panelcoreProbe.emitSignal("UiprocDealSdk", "sigVideoStopFinish", []))
        compare(f_callsOf("uiprocVideo.startPlay"), ["uiprocVideo.startPlay(\"" + folder + "b.mp4\", 60000)"])
    }

    function test_next_file_of_the_folder() {
        var page = f_playing(59)
        verify(panelcoreProbe.emitSignal("UiprocVideoSet", "sigUpdatePlayFile", ["a.mp4", 30000, 0]))
        compare(findChild(page, "playerName").text, "a.mp4")
        compare(page.positionSlider.maximumValue, 30)
        compare(page.position, 0)
        compare(page.browser.selIndex, 0)
    }

    function test_repeat_button_cycles() {
        var page = f_player(UiprocEnum.E_SIGNAL_VIDEO1, {"UiprocVideoSet.getPlayLoopType": UiprocVideoSet.E_LOOP_ALL})
        f_clearCalls()
        var loop = findChild(page, "playerLoop")
        for (var i = 0; i < 3; ++i)
            mouseClick(loop)
        compare(f_callsOf("uiprocVideo.setPlayLoopType"),
                ["uiprocVideo.setPlayLoopType(" + UiprocVideoSet.E_LOOP_ONE + ")",
                 "uiprocVideo.setPlayLoopType(" + UiprocVideoSet.E_LOOP_NO + ")",
                 "uiprocVideo.setPlayLoopType(" + UiprocVideoSet.E_LOOP_ALL + ")"])
    }

    function test_opening_while_a_video_plays() {
        f_window({"UiprocDealSdk.getSignalVideoIsPlaying": true, "UiprocVideoSet.getVideoFileDuration": 90000})
        window.kvuiproc.uiprocInput.setSignalSource(UiprocEnum.E_SIGNAL_VIDEO1, 2, folder + "b.mp4")
        window.publicForm.f_loadMaterialForm(UiprocEnum.E_SIGNAL_VIDEO1)
        var page = window.loaderBackground.item
        compare(findChild(page, "playerName").text, "b.mp4")
        compare(page.lengthSeconds, 90)
        verify(page.isPlaying)
        verify(panelcoreProbe.emitSignal("UiprocVideoSet", "sigVideoPlayPos", [42]))
        compare(page.position, 42, "follows the position at once")
        compare(f_callsOf("uiprocInput.setSignalSource").filter(function (c) { return c.indexOf("-1") >= 0 }), [],
                "the source is kept")
    }

    function test_record_folder_selects_the_file_in_use() {
        var page = f_player(UiprocEnum.E_SIGNAL_VIDEO1)
        var record = "/disk/kova-quarn/record/"
        panelcoreProbe.setReturn("UiprocPublic.getFilePathForSdcard", record)
        window.kvuiproc.uiprocInput.setSignalSource(UiprocEnum.E_SIGNAL_VIDEO1, 3, record + "VID_3.mp4")
        f_clearCalls()
        mouseClick(findChild(page, "materialFolderV"))
        compare(f_callsOf("uiprocVideo.getVideoFileList"), ["uiprocVideo.getVideoFileList(" + UiprocEnum.E_METERIAL_ORI_V + ")"])
        f_list("UiprocVideoSet", ["VID_1.mp4", "VID_2.mp4", "VID_3.mp4"])
        compare(page.browser.selIndex, 2)
    }

    function test_volume_slider() {
        var page = f_playing(5)
        var slider = page.volumeSlider
        f_clearCalls()
        mousePress(slider, 2, slider.height / 2)
        mouseMove(slider, slider.width / 2, slider.height / 2)
        mouseMove(slider, 2, slider.height / 2)
        mouseRelease(slider, 2, slider.height / 2)
        var sent = f_callsOf("uiprocDealSdk.setMediaFileVolume")
        verify(sent.length >= 2, sent)
        compare(sent[sent.length - 1], "uiprocDealSdk.setMediaFileVolume(8)")
        compare(findChild(page, "playerVolumeIcon").source, "qrc:/pic/pic/Material/icon_unmute.png")
    }

    // --- song player ---------------------------------------------------------------

    function test_two_songs_in_500_ms_start_only_the_second() {
        var page = f_player(UiprocEnum.E_SIGNAL_AUDIO)
        compare(page.chooseDelayMs, 500)
        f_list("CUiAudioSet_VESK_Desktop", ["one.mp3", "two.mp3"])
        f_clearCalls()
        page.browser.f_itemClicked(0)
        wait(200)
        page.browser.f_itemClicked(1)
        compare(f_callsOf("uiprocAudioPlay.startPlay"), [])
        tryVerify(function () { return f_callsOf("uiprocAudioPlay.startPlay").length > 0 }, 2000)
        wait(600)
        compare(f_callsOf("uiprocAudioPlay.startPlay"), ["uiprocAudioPlay.startPlay(\"" + folder + "two.mp3\", 60000)"])
        // The listed names are no files: the engine refuses the song, and the
        // page may already have put the source back.
        var sources = f_callsOf("uiprocInput.setSignalSource")
        compare(sources[0], "uiprocInput.setSignalSource(" + UiprocEnum.E_SIGNAL_AUDIO + ", 2, \"" + folder + "two.mp3\")")
        for (var i = 1; i < sources.length; ++i)
            compare(sources[i], "uiprocInput.setSignalSource(" + UiprocEnum.E_SIGNAL_AUDIO + ", -1, \"\")")
    }

    function test_song_start_reported() {
        var page = f_player(UiprocEnum.E_SIGNAL_AUDIO)
        compare(page.loopType, UiprocAudioPlay.E_LOOP_NO)
        f_list("CUiAudioSet_VESK_Desktop", ["one.mp3"])
        page.f_start({"index": 0, "filePath": folder, "fileName": "one.mp3"})
        f_clearCalls()
        verify(panelcoreProbe.emitSignal("UiprocDealSdk", "sigAudioPlayStart", [1]))
        compare(f_callsOf("uiprocAudioPlay.setPlayState"), [])
        tryCompare(page, "isStartPending", false)
        tryVerify(function () { return f_callsOf("uiprocAudioPlay.startUpdatePos").length === 1 }, 3000)
        compare(f_callsOf("uiprocAudioPlay.setPlayState"),
                ["uiprocAudioPlay.setPlayState(" + UiprocAudioPlay.E_STATE_PLAYING + ")"])
        verify(panelcoreProbe.emitSignal("UiprocAudioPlay", "sigAudioPlayPos", [3]))
        verify(page.isPlaying)
    }

    function test_song_before_any_file() {
        var page = f_player(UiprocEnum.E_SIGNAL_AUDIO)
        compare(findChild(page, "playerName").text, "mp4")
        f_clearCalls()
        mouseClick(findChild(page, "playerPlayPause"))
        mouseClick(page.positionSlider)
        compare(f_calls().filter(function (c) { return /Audio/.test(c) }), [])
    }
}
