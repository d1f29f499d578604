import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The multiview page: each area touched once, twice and long, the enlarged
// view, and the automatic return from the home page.
WindowTestCase {
    name: "Multiview"

    property var page: null

    // The window on the home page with the multiview shown; layer A selected
    // unless `layers` says otherwise.
    function f_multiview(returns, layers) {
        f_window(returns)
        window.layerList = layers || [0, 0, 0, 1, 2, 0]
        window.currentLayerIndex = window.layerList.indexOf(2)
        window.windowNav.f_showHomeWithMultiview()
        tryVerify(function () { return window.loaderBackground.item && window.loaderBackground.item.objectName === "MainFormPvw" })
        page = window.loaderBackground.item
        page.doubleTouchMs = 100
        f_clearCalls()
        return page
    }

    function f_single(area) {
        var shown = page
        shown.f_touch(area)
        verify(shown.touchPending)
        tryVerify(function () { return !shown || !shown.touchPending }, 3000)
        wait(0)
    }

    function f_double(area) {
        page.f_touch(area)
        page.f_touch(area)
    }

    function f_do(kind, area) {
        if (kind === "single")
            f_single(area)
        else if (kind === "double")
            f_double(area)
        else
            page.f_longPress(area)
    }

    // The device's report of a new preset source for the selected layer A:
    // on the home page it names the source's camera; under the multiview
    // (shown at start, after a view or a take) it leaves the PTZ page's
    // camera as it is, where a source the operator chooses there names it.
    function test_reported_preset_source_names_its_camera_on_the_home_page_only() {
        f_multiview()
        verify(panelcoreProbe.emitSignal("CUiSwitchSet_VESK_Desktop", "updatePstOrPgmPort",
                                         [2, 0, 0, 0, 0, 0, false, false, false, false]))
        compare(window.layerPstA, 2)
        compare(f_callsOf("uiprocSys.setPTZConfig"), [])
        f_double(UiprocEnum.E_PVW_HDMI4)
        compare(f_callsOf("uiprocSys.setPTZConfig").length, 1)
        verify(f_callsOf("uiprocSys.setPTZConfig")[0].indexOf("uiprocSys.setPTZConfig(4, ") === 0)
        window.isShowAllPreview = false
        f_clearCalls()
        verify(panelcoreProbe.emitSignal("CUiSwitchSet_VESK_Desktop", "updatePstOrPgmPort",
                                         [1, 0, 0, 0, 0, 0, false, false, false, false]))
        compare(f_callsOf("uiprocSys.setPTZConfig").length, 1)
        verify(f_callsOf("uiprocSys.setPTZConfig")[0].indexOf("uiprocSys.setPTZConfig(2, ") === 0)
    }

    // Calls of the switch and PTZ members, the state the row names. A new
    // preset source of the selected layer also names its camera (the home
    // page is loaded under the multiview).
    function test_touches_data() {
        var K = UiprocEnum
        var disk = {"UiprocDealSdk.td_getUdiskExist": true, "UiprocDealSdk.getUdiskEnough": true}
        return [
            {"tag": "single preset", "kind": "single", "area": K.E_PVW_PREVIEW, "multiview": false},
            {"tag": "single programme", "kind": "single", "area": K.E_PVW_PGM, "multiview": false,
             "menu": "qrc:/MenuForm_SceneSave.qml", "sceneMode": 2},
            {"tag": "single input 2", "kind": "single", "area": K.E_PVW_HDMI2, "multiview": true,
             "calls": ["uiprocSys.setPTZConfig(2"], "currentSource": 1, "ptz": true},
            {"tag": "single media, layer A", "kind": "single", "area": K.E_PVW_MEDIA, "multiview": true,
             "calls": ["uiprocSwitch.setPstInputInfo(0, 4)", "uiprocSys.setPTZConfig(5", "uiprocSys.setPTZConfig(5"],
             "currentSource": 4, "pstA": 4},
            {"tag": "single media, background", "kind": "single", "area": K.E_PVW_MEDIA, "layers": [0, 0, 0, 0, 1, 2],
             "multiview": true, "calls": ["uiprocSys.setPTZConfig(5"], "pstA": 0},
            {"tag": "single audio", "kind": "single", "area": K.E_PVW_AUDIO, "background": "qrc:/MenuForm_Audio.qml"},
            {"tag": "single record, no disk", "kind": "single", "area": K.E_PVW_REC, "multiview": true,
             "text": "UDisk can't find or no enough!"},
            {"tag": "single record, disk", "kind": "single", "area": K.E_PVW_REC, "returns": disk, "multiview": true,
             "message": 100, "text": "Start Record?"},
            {"tag": "single record while recording", "kind": "single", "area": K.E_PVW_REC, "recording": true,
             "multiview": true, "message": 101, "text": "Stop Record?"},
            {"tag": "single on air", "kind": "single", "area": K.E_PVW_ONAIR, "multiview": true, "message": 110,
             "text": "Start Stream?"},
            {"tag": "single on air while streaming", "kind": "single", "area": K.E_PVW_ONAIR, "streaming": true,
             "multiview": true, "message": 111, "text": "Stop Stream?"},
            {"tag": "double preset", "kind": "double", "area": K.E_PVW_PREVIEW, "multiview": true,
             "calls": ["uiprocSwitch.setPVWShowModel(1, 5)"], "imageType": 1},
            {"tag": "double programme", "kind": "double", "area": K.E_PVW_PGM, "multiview": true,
             "calls": ["uiprocSwitch.setPVWShowModel(1, 6)"], "imageType": 2, "pgmFirst": true},
            {"tag": "double input 3, layer A", "kind": "double", "area": K.E_PVW_HDMI3, "multiview": true,
             "calls": ["uiprocSwitch.setPstInputInfo(0, 2)", "uiprocSys.setPTZConfig(3"], "pstA": 2, "ptz": false},
            {"tag": "double input 3, nothing selected", "kind": "double", "area": K.E_PVW_HDMI3,
             "layers": [0, 0, 0, 1, 1, 0], "multiview": true, "calls": [], "pstA": 0},
            {"tag": "double record", "kind": "double", "area": K.E_PVW_REC, "multiview": false,
             "menu": "qrc:/MenuForm_Output_Record.qml"},
            {"tag": "double on air", "kind": "double", "area": K.E_PVW_ONAIR, "multiview": false,
             "menu": "qrc:/MenuForm_Output_Stream.qml"},
            {"tag": "long preset", "kind": "long", "area": K.E_PVW_PREVIEW, "multiview": true, "message": 8,
             "text": "Save current View?"},
            {"tag": "long programme", "kind": "long", "area": K.E_PVW_PGM, "multiview": false,
             "menu": "qrc:/MenuForm_Effect_Select.qml"},
            {"tag": "long input 3", "kind": "long", "area": K.E_PVW_HDMI3, "multiview": true, "pstA": 2,
             "calls": ["uiprocSys.setPTZConfig(3", "uiprocSwitch.setPIPLayer(0, true)", "uiprocSwitch.setPIPmodel(16, true)",
                       "uiprocSwitch.setPstInputInfo(0, 2)", "uiprocSwitch.setSwitchMode(0, 0)"]},
            {"tag": "long media", "kind": "long", "area": K.E_PVW_MEDIA, "multiview": true, "pstA": 4,
             "calls": ["uiprocSys.setPTZConfig(5", "uiprocSwitch.setPIPLayer(0, true)", "uiprocSwitch.setPIPmodel(16, true)",
                       "uiprocSwitch.setPstInputInfo(0, 4)", "uiprocSwitch.setSwitchMode(0, 0)"]},
            {"tag": "long record while recording", "kind": "long", "area": K.E_PVW_REC, "recording": true,
             "returns": disk, "multiview": true, "message": 101, "text": "Stop Record?"}
        ]
    }

    function test_touches(d) {
        f_multiview(d.returns, d.layers)
        window.recordCheck = d.recording === true
        window.streamCheck = d.streaming === true
        window.isBackgroundOpen = window.isCaptionOpen = true
        f_clearCalls()
        f_do(d.kind, d.area)
        if (d.multiview !== undefined)
            compare(window.isShowAllPreview, d.multiview, "multiview shown")
        if (d.menu !== undefined)
            compare(window.windowNav.menuSource, d.menu)
        if (d.background !== undefined)
            compare(String(window.loaderBackground.source), d.background)
        if (d.sceneMode !== undefined)
            compare(window.sceneMode, d.sceneMode)
        if (d.calls !== undefined) {
            var got = f_calls().filter(function (c) {
                return c.indexOf("uiprocSwitch.") === 0 || c.indexOf("uiprocSys.setPTZConfig") === 0
            })
            compare(got.length, d.calls.length, got.join("; "))
            for (var i = 0; i < d.calls.length; ++i)
                verify(got[i].indexOf(d.calls[i]) === 0, got[i] + " against " + d.calls[i])
        }
        if (d.currentSource !== undefined)
            compare(window.currentSource, d.currentSource)
        if (d.ptz !== undefined) {
            compare(window.isLayerPTZControl, d.ptz)
            compare(window.isLayerClick, !d.ptz)
        }
        if (d.pstA !== undefined)
            compare(window.layerPstA, d.pstA)
        if (d.imageType !== undefined)
            compare(page.curPVWImageType, d.imageType)
        if (d.pgmFirst !== undefined)
            compare(window.isPGMFirstClick, d.pgmFirst)
        if (d.text !== undefined) {
            verify(window.messageBox.isDialogOpen, "a message shows")
            compare(window.messageBox.text, d.text)
        }
        if (d.message !== undefined)
            compare(window.messageBox.messageId, d.message)
        if (d.kind === "long" && f_inputOfArea(d.area) > 0) {
            verify(!window.isBackgroundOpen && !window.isCaptionOpen, "background and overlay flags cleared")
            compare([window.layerAX, window.layerAY, window.layerAW, window.layerAH],
                    [window.resolution_MinX, window.resolution_MinY, window.resolution_MaxW, window.resolution_MaxH])
        }
    }

    function f_inputOfArea(area) {
        return area >= UiprocEnum.E_PVW_HDMI1 && area <= UiprocEnum.E_PVW_MEDIA ? 1 : 0
    }

    // The areas lie where the multiview draws them: a real touch on input 4.
    function test_touch_reaches_its_area() {
        f_multiview()
        mouseClick(window.contentItem, 3 * 480 + 240 + (window.width - 1920) / 2, 540 + 135)
        tryCompare(window, "currentSource", 3)
        verify(f_callsOf("uiprocSys.setPTZConfig")[0].indexOf("uiprocSys.setPTZConfig(4") === 0)
        compare(page.ptzArea, UiprocEnum.E_PVW_HDMI4)
    }

    function test_record_question_yes_starts_recording() {
        f_multiview({"UiprocDealSdk.td_getUdiskExist": true, "UiprocDealSdk.getUdiskEnough": true})
        f_single(UiprocEnum.E_PVW_REC)
        compare(window.messageBox.messageId, 100)
        window.messageBox.messageYes(100)
        verify(window.recordCheck)
        compare(f_callsOf("uiprocDealSdk.setRecordEnable").length, 1)
    }

    function test_enlarged_view_returns_with_the_stored_transition() {
        f_multiview({"CUiTransSet_VESK_Desktop.getEffectModeConfig": 3, "CUiTransSet_VESK_Desktop.getEffectTimeConfig": 20})
        f_double(UiprocEnum.E_PVW_PREVIEW)
        compare(page.curPVWImageType, 1)
        f_clearCalls()
        // The enlarged view: a single touch does nothing while the preset is enlarged.
        f_single(UiprocEnum.E_PVW_ALLPREVIEW)
        compare(page.curPVWImageType, 1)
        verify(window.isShowAllPreview)
        f_double(UiprocEnum.E_PVW_ALLPREVIEW)
        compare(page.curPVWImageType, 0)
        compare(f_callsOf("uiprocSwitch.setPVWShowModel"), ["uiprocSwitch.setPVWShowModel(0, 0)"])
        compare(f_callsOf("uiprocGetImageShareData.setZarkenoPopMode"), ["uiprocGetImageShareData.setZarkenoPopMode(2)"])
        compare(f_callsOf("uiprocTrans.setWorkModel"), ["uiprocTrans.setWorkModel(3)"])
        compare(f_callsOf("uiprocTrans.setEffectTime"), ["uiprocTrans.setEffectTime(2000)"])
    }

    function test_enlarged_programme_single_touch_opens_scene_save() {
        f_multiview()
        f_double(UiprocEnum.E_PVW_PGM)
        f_single(UiprocEnum.E_PVW_ALLPREVIEW)
        verify(!window.isShowAllPreview)
        compare(window.windowNav.menuSource, "qrc:/MenuForm_SceneSave.qml")
    }

    function test_long_press_on_enlarged_view_asks_with_id_7() {
        f_multiview()
        f_double(UiprocEnum.E_PVW_PREVIEW)
        page.f_longPress(UiprocEnum.E_PVW_ALLPREVIEW)
        compare(window.messageBox.messageId, 7)
        window.messageBox.messageYes(7)
        compare([window.sceneMode, window.isAutoMode], [1, 2])
        compare(window.windowNav.menuSource, "qrc:/MenuForm_SceneSave.qml")
    }

    // Automatic return: off under 15 s; fires only with no page in the background.
    function test_automatic_return_data() {
        return [{"tag": "0 never", "wait": 0, "running": false}, {"tag": "14 never", "wait": 14, "running": false},
                {"tag": "15", "wait": 15, "running": true}, {"tag": "60", "wait": 60, "running": true}]
    }

    function test_automatic_return(d) {
        f_multiview()
        window.waitTime = d.wait
        f_single(UiprocEnum.E_PVW_PREVIEW)
        verify(!window.isShowAllPreview)
        var timer = window.windowNav.timerAllPreview
        compare(timer.running, d.running)
        if (!d.running)
            return
        compare(timer.interval, d.wait * 1000)
        f_clearCalls()
        timer.triggered()
        verify(window.isShowAllPreview)
        compare(f_callsOf("uiprocGetImageShareData.setZarkenoPopMode")[0], "uiprocGetImageShareData.setZarkenoPopMode(2)")
    }

    // On the home page a layer click and an F-key LED refresh start the
    // return again, a joystick move stops it; with 0 nothing starts it.
    function test_automatic_return_restarted_and_stopped_data() {
        return [
            {"tag": "layer click restarts", "wait": 15, "act": "layer", "running": true},
            {"tag": "F-key LEDs restart", "wait": 30, "act": "leds", "running": true},
            {"tag": "joystick stops", "wait": 15, "act": "joystick", "running": false},
            {"tag": "layer click with 0 starts nothing", "wait": 0, "act": "layer", "running": false}
        ]
    }

    function test_automatic_return_restarted_and_stopped(d) {
        f_multiview()
        window.waitTime = d.wait
        window.workTime = 3
        f_single(UiprocEnum.E_PVW_PREVIEW)
        verify(!window.isShowAllPreview)
        verify(window.publicForm.isMainForm)
        var timer = window.windowNav.timerAllPreview
        if (d.act === "joystick") {
            verify(timer.running)
            window.isLayerClick = true
            window.mainformLayerBar.f_dealBarXY(0x00, 5, 0)
        } else {
            timer.stop()
            if (d.act === "layer")
                window.mainformLayerBar.f_layerClick(UiprocEnum.E_LAYER_LAYERB, true)
            else
                window.gKeyBoardFunc.f_Key_F_ColorSet()
        }
        compare(timer.running, d.running)
        if (d.running)
            compare(timer.interval, d.wait * 1000)
    }

    function test_automatic_return_waits_for_a_background_page() {
        f_multiview()
        window.waitTime = 15
        f_single(UiprocEnum.E_PVW_PREVIEW)
        window.windowNav.f_loadBackground("qrc:/MenuForm_PTZ.qml")
        var timer = window.windowNav.timerAllPreview
        timer.stop()
        timer.triggered()
        verify(!window.isShowAllPreview)
        verify(timer.running, "it starts again")
    }

    // Pictures: the engine's whole multiview replaces the logo; an
    // enlarged preset follows the preset picture only.
    function test_pictures_follow_the_image_type() {
        f_multiview()
        verify(window.gIsWaitWebBoot)
        var picture = findChild(page, "pvwPicture")
        CodeImage.callRefreshAllMainImg()
        verify(!window.gIsWaitWebBoot)
        verify(String(picture.source).toLowerCase().indexOf("image://myallmaincodeimg/") === 0)
        f_double(UiprocEnum.E_PVW_PREVIEW)
        var before = String(picture.source)
        CodeImage.callRefreshAllMainImg()
        compare(String(picture.source), before)
        CodeImage.callRefreshMainImg()
        verify(String(picture.source).toLowerCase().indexOf("image://mymaincodeimg/") === 0)
        compare(picture.cache, false)
    }

    // A pinch on the enlarged preset view scales layer A's frame about its
    // centre and sends it; the logo's frame is not pinched.
    function test_pinch_on_the_enlarged_preset_data() {
        return [
            {"tag": "layer A grows by half", "layers": [0, 0, 0, 1, 2, 0], "to": 165, "sent": [240, 135, 1440, 810]},
            {"tag": "layer A never below 384x216", "layers": [0, 0, 0, 1, 2, 0], "to": 22, "sent": [768, 432, 384, 216]},
            {"tag": "the logo is not pinched", "layers": [0, 0, 2, 1, 1, 0], "to": 165}
        ]
    }

    function test_pinch_on_the_enlarged_preset(d) {
        f_multiview(null, d.layers)
        var info = window.mLayerInfo
        info.layerLogo = {"scaleX": 480, "scaleY": 270, "scaleW": 960, "scaleH": 540, "cropX": 0, "cropY": 0,
                          "cropW": 0, "cropH": 0, "onOff": 1, "selIndex": 1}
        window.mLayerInfo = info
        window.mainformLayerBar.f_setRect(true, {"x": 480, "y": 270, "w": 960, "h": 540})
        page.f_showPstAllScreen()
        var frame = findChild(page, "frameBig")
        verify(frame.visible)
        compare([frame.x, frame.y, frame.width, frame.height], [480, 270, 960, 540])
        f_clearCalls()
        // The fingers 200 apart; the pinch starts once they have moved, 220
        // apart, and its scale counts from there.
        var touch = touchEvent(frame)
        touch.press(0, frame, 380, 270).press(1, frame, 580, 270).commit()
        for (var step = 0; step <= 10; ++step) {
            var half = 110 + (d.to - 110) * step / 10
            touch.move(0, frame, 480 - half, 270).move(1, frame, 480 + half, 270).commit()
        }
        touch.release(0, frame, 480 - d.to, 270).release(1, frame, 480 + d.to, 270).commit()
        if (!d.sent) {
            // One finger's move drags it at most: its size stays.
            var logo = window.mLayerInfo.layerLogo
            compare([logo.scaleW, logo.scaleH], [960, 540])
            return
        }
        compare(f_callsOf("uiprocScene.setLayerParam").length, 1)
        var rec = window.mLayerInfo.layerPstArr[0]
        compare([rec.scaleX, rec.scaleY, rec.scaleW, rec.scaleH], d.sent)
        compare([frame.x, frame.y, frame.width, frame.height], d.sent)
        verify(!findChild(page, "framePinchOutline").visible)
    }

    // The joystick reaches the layer bar also while the multiview covers the
    // home page, and the frames follow.
    function test_joystick_under_the_multiview() {
        f_multiview()
        window.isLayerClick = true
        window.gIsWaitWebBoot = false
        window.mainformLayerBar.f_setRect(true, {"x": 100, "y": 200, "w": 960, "h": 540})
        page.f_initLayerParam()
        var small = findChild(page, "frameSmall")
        compare(small.x, 50)
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonBarXY", [0x01, 5, 0]))
        compare(window.tlayerAX, 110)
        tryCompare(window.mLayerInfo.layerPstArr[0], "scaleX", 110, 5000)
        compare(small.x, 55)
    }
}
