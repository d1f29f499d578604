import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// Window and navigation: page flags by URL, full-screen pages, the picture
// pace per page, back stacks, the navigation buttons, the layer area by
// output size, the UI version per build, and the main menu.
WindowTestCase {
    name: "Navigation"

    readonly property var menuFlags: [
        ["qrc:/MainForm.qml", "isMainForm"], ["qrc:/MenuForm.qml", "isMenuForm"],
        ["qrc:/MainFormSystemBaseInfo.qml", "isSysBaseInfoForm"], ["qrc:/MenuForm_Audio.qml", "isAudioForm"],
        ["qrc:/MenuForm_BlueTooth.qml", "isBlueToothForm"], ["qrc:/MenuForm_Cutout.qml", "isCutoutForm"],
        ["qrc:/MenuForm_Effect.qml", "isEffectForm"], ["qrc:/MenuForm_Effect_Select.qml", "isEffectSelectForm"],
        ["qrc:/MenuForm_Output.qml", "isOutputForm"], ["qrc:/MenuForm_Output_DE.qml", "isDeForm"],
        ["qrc:/MenuForm_Output_Record.qml", "isRecordForm"], ["qrc:/MenuForm_Output_Resolution.qml", "isResolutionForm"],
        ["qrc:/MenuForm_Output_Source.qml", "isSourceForm"], ["qrc:/MenuForm_Output_Stream.qml", "isStreamForm"],
        ["qrc:/MenuForm_PIP.qml", "isPipForm"], ["qrc:/MenuForm_PIP_Setting.qml", "isPipSettingForm"],
        ["qrc:/MenuForm_Preview.qml", "isPreviewForm"], ["qrc:/MenuForm_PTZ.qml", "isPTZForm"],
        ["qrc:/MenuForm_Scene.qml", "isSceneForm"], ["qrc:/MenuForm_SceneSave.qml", "isSceneSaveForm"],
        ["qrc:/MenuForm_Setting.qml", "isSettingForm"], ["qrc:/MenuForm_Setting_DateTime.qml", "isDateTimeForm"],
        ["qrc:/MenuForm_Setting_Factory.qml", "isFactoryForm"], ["qrc:/MenuForm_Setting_Fan.qml", "isFanForm"],
        ["qrc:/MenuForm_Setting_Network.qml", "isNetWorkForm"], ["qrc:/MenuForm_Setting_System.qml", "isSystemForm"],
        ["qrc:/MenuForm_Setting_TBar.qml", "isTbarCorrectForm"], ["qrc:/MenuForm_Setting_Update.qml", "isUpdateForm"],
        ["qrc:/MenuForm_Setting_Version.qml", "isVersionForm"], ["qrc:/MenuForm_VideoPlayer.qml", "isVideoPlayerForm"],
        ["qrc:/MenuForm_Setting_VFA.qml", "isVFAForm"], ["qrc:/MenuForm_Setting_LED.qml", "isLEDForm"],
        ["qrc:/Audio/AudioAdvance.qml", "isAudioAdvanceForm"], ["qrc:/Audio/AudioEqualizer.qml", "isAudioEqualizerForm"]]
    readonly property var bgFlags: [
        ["qrc:/MenuForm_VideoPlayer.qml", "isBgVideoPlayForm"], ["qrc:/MenuForm_Material.qml", "isBgMaterialForm"],
        ["qrc:/TestForm_Touch.qml", "isBgTestTouchForm"], ["qrc:/MainFormPvw.qml", "isBgShowAllPreviewForm"],
        ["qrc:/MenuForm_VFA.qml", "isBgVFAForm"]]
    readonly property var fullScreen: ["qrc:/MenuForm_PTZ.qml", "qrc:/KeyColorForm_Setting.qml",
        "qrc:/MenuForm_Audio.qml", "qrc:/MenuForm_Analog_Audio.qml", "qrc:/Audio/AudioAdvance.qml",
        "qrc:/Audio/AudioNoiseReduction.qml", "qrc:/Audio/AudioEcho.qml", "qrc:/Audio/AudioEqualizer.qml",
        "qrc:/Audio/AudioReverb.qml", "qrc:/Audio/AudioVoiceChange.qml"]

    function f_setFlags(table) {
        var set = []
        for (var i = 0; i < table.length; ++i)
            if (window.publicForm[table[i][1]])
                set.push(table[i][1])
        return set
    }

    function test_menu_page_flag_data() {
        return menuFlags.map(function (row) { return {"tag": row[1], "url": row[0], "flag": row[1]} })
    }

    // Exactly the page's flag is set (the home page comes with the multiview in the background).
    function test_menu_page_flag(data) {
        f_window()
        window.f_loadMenu(data.url)
        compare(f_setFlags(menuFlags), [data.flag])
        compare(window.windowNav.menuSource, data.url)
    }

    function test_background_page_flag_data() {
        return bgFlags.map(function (row) { return {"tag": row[1], "url": row[0], "flag": row[1]} })
    }

    function test_background_page_flag(data) {
        f_window()
        window.f_loadBackground(data.url)
        compare(f_setFlags(bgFlags), [data.flag])
        compare(window.currentBgForm, window.loaderBackground.item)
        window.f_loadBackground("")
        compare(f_setFlags(bgFlags), [])
        compare(window.currentBgForm, null)
    }

    function test_full_screen_pages_data() {
        return fullScreen.map(function (url) { return {"tag": url, "url": url} })
    }

    function test_full_screen_pages(data) {
        f_window()
        window.f_loadMenu(data.url)
        verify(window.loaderBackground.visible)
        compare(String(window.loaderBackground.source), data.url)
        verify(!window.loaderMenu.visible)
        compare(window.currentMenuForm, null)
        compare(window.currentBgForm, window.loaderBackground.item)
        var speeds = f_callsOf("uiprocGetImageShareData.setSpeed")
        compare(speeds[speeds.length - 1], "uiprocGetImageShareData.setSpeed("
                + (data.url === "qrc:/MenuForm_PTZ.qml" ? 40000 : 600000) + ")")
        window.f_loadMenu("qrc:/MenuForm_Output.qml")
        verify(window.loaderMenu.visible)
        verify(!window.loaderBackground.visible, "a menu page empties the background loader")
    }

    function test_page_pace_and_leds() {
        f_window()
        window.f_loadMenu("qrc:/MenuForm.qml")
        var f1 = UiprocEnum.E_KEY_F1
        compare(f_calls().filter(function (c) { return c.indexOf("setButtonColor(") >= 0 }).slice(0, 1),
                ["uiprocDealKeyBoard.setButtonColor(" + f1 + ", 0, 0, 255, false)"], "blue F keys on the main menu")
        f_clearCalls()
        window.f_loadMenu("qrc:/MenuForm_Output.qml")
        compare(f_callsOf("uiprocGetImageShareData.setSpeed"), ["uiprocGetImageShareData.setSpeed(600000)"])
        compare(f_callsOf("uiprocGetImageShareData.setZarkenoPopMode"), ["uiprocGetImageShareData.setZarkenoPopMode(1)"])
        var leds = f_callsOf("uiprocDealKeyBoard.setButtonColor")
        compare(leds.length, 9)
        compare(leds[0], "uiprocDealKeyBoard.setButtonColor(" + f1 + ", 255, 255, 255, false)")
        compare(leds[8], "uiprocDealKeyBoard.setButtonColor(255, 255, 255, 255, true)")
        f_clearCalls()
        window.f_loadMenu("qrc:/MenuForm_PTZ.qml")
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColor"), ["uiprocDealKeyBoard.setButtonColor(255, 255, 255, 255, true)"],
                "the PTZ page keeps the F keys")
        f_clearCalls()
        window.windowNav.f_subHomeClicked()
        compare(f_callsOf("uiprocGetImageShareData.setSpeed"), ["uiprocGetImageShareData.setSpeed(200000)"])
        compare(window.currentMenuForm.initUiCount, 1, "f_initUI each time the home page is loaded")
    }

    function test_back_stacks_data() {
        return [
            {"tag": "three entries", "pages": ["qrc:/MenuForm_Output.qml", "qrc:/MenuForm_Output_Stream.qml"],
             "stack": ["qrc:/MenuForm.qml", "qrc:/MenuForm_Output.qml", "qrc:/MenuForm_Output_Stream.qml"],
             "shown": "qrc:/MenuForm_Output.qml", "after": ["qrc:/MenuForm.qml", "qrc:/MenuForm_Output.qml"]},
            {"tag": "two entries", "pages": ["qrc:/MenuForm_Setting.qml"],
             "stack": ["qrc:/MenuForm.qml", "qrc:/MenuForm_Setting.qml"],
             "shown": "qrc:/MenuForm.qml", "after": ["qrc:/MenuForm.qml"]},
            {"tag": "one entry loads the home page", "pages": ["qrc:/MenuForm.qml"], "stack": ["qrc:/MenuForm.qml"],
             "shown": "qrc:/MainForm.qml", "after": []}
        ]
    }

    function test_back_stacks(data) {
        f_window()
        for (var i = 0; i < data.pages.length; ++i)
            window.f_loadMenu(data.pages[i])
        compare(window.pageList, data.stack)
        window.f_menuClick(0)
        compare(window.windowNav.menuSource, data.shown)
        compare(window.pageList, data.after)
    }

    function test_back_and_next_go_to_a_page_that_pages_itself() {
        f_window()
        window.f_loadMenu(Qt.resolvedUrl("PagingPage.qml"))
        var page = window.currentMenuForm
        window.f_menuClick(1)
        window.f_menuClick(0)
        compare(page.changes, [1, 0])
        verify(window.windowNav.menuSource.indexOf("PagingPage.qml") > 0, "the page stays")
    }

    function test_buttons() {
        f_window()
        verify(window.gBtnHome.visible && window.gBtnSource.visible && window.gBtnSysSet.visible)
        verify(!window.gBtnSubLeft.visible)
        // The multiview covers the buttons; leaving it (a touch on its preset area) shows them.
        window.isShowAllPreview = false
        mouseClick(window.gBtnSysSet)
        verify(window.publicForm.isMenuForm)
        compare(window.pageList, ["qrc:/MenuForm.qml"])
        compare(window.publicForm.menuFormSelIndex, 0)
        window.f_loadMenu("qrc:/MenuForm_Output.qml")
        verify(window.gBtnSubLeft.visible && window.gBtnSubRight.visible && window.gBtnSubHome.visible)
        verify(!window.gBtnHome.visible)
        mouseClick(window.gBtnSubLeft)
        verify(window.publicForm.isMenuForm)
        window.f_loadMenu("qrc:/MenuForm_Output.qml")
        mouseClick(window.gBtnSubSysSet)
        verify(window.publicForm.isMenuForm)
        compare(window.pageList, ["qrc:/MenuForm.qml"])
        mouseClick(window.gBtnSource)
        verify(window.publicForm.isMainForm)
        verify(!window.isShowAllPreview, "Source leaves the multiview")
        compare(window.pageList, ["qrc:/MenuForm.qml"])
        mouseClick(window.gBtnHome)
        verify(window.isShowAllPreview)
        verify(window.publicForm.isBgShowAllPreviewForm)
        compare(window.pageList, [])
    }

    function test_layer_area_by_output_size_data() {
        return [
            {"tag": "1080x1920", "w": 1080, "h": 1920, "area": [656, 0, 608, 1080]},
            {"tag": "3840x1080", "w": 3840, "h": 1080, "area": [0, 270, 1920, 540]},
            {"tag": "2560x1440", "w": 2560, "h": 1440, "area": [0, 0, 2560, 1440]},
            {"tag": "2048x1152", "w": 2048, "h": 1152, "area": [0, 0, 2048, 1152]},
            {"tag": "1920x1080", "w": 1920, "h": 1080, "area": [0, 0, 1920, 1080]},
            {"tag": "1280x720", "w": 1280, "h": 720, "area": [0, 0, 1920, 1080]}
        ]
    }

    function test_layer_area_by_output_size(data) {
        f_window()
        window.resolution_W = data.w
        window.resolution_H = data.h
        window.publicFunc.f_updateUIResolution()
        compare([window.resolution_MinX, window.resolution_MinY, window.resolution_MaxW, window.resolution_MaxH],
                data.area)
    }

    function test_output_format_reported_by_the_device() {
        f_window()
        verify(panelcoreProbe.emitSignal("CUiOutputSet_VESK_Desktop", "updateOutFormat", ["1080x1920@60", true]))
        compare([window.resolution_W, window.resolution_H, window.resolution_MinX, window.resolution_MaxW],
                [1080, 1920, 656, 608])
        window.f_loadMenu("qrc:/MenuForm_Output_Resolution.qml")
        verify(panelcoreProbe.emitSignal("CUiOutputSet_VESK_Desktop", "updateOutFormat", ["1920x1080@60", true]))
        compare(window.resolution_W, 1920, "the resolution page applies it")
        window.isOutputSetting = true
        f_clearCalls()
        verify(panelcoreProbe.emitSignal("CUiOutputSet_VESK_Desktop", "updateOutputFormatFinish", []))
        verify(!window.isOutputSetting)
        compare(f_calls(), ["uiprocScene.getAllPstLayerParam()"])
    }

    function test_versions_data() {
        return [
            {"tag": "SDI", "returns": {"CUiSystemSet_VESK_Desktop.getVersionType": UiprocEnum.E_VT_CUSTOM_SDI}, "version": "1.3.0"},
            {"tag": "no SDI", "returns": {"CUiSystemSet_VESK_Desktop.getVersionType": UiprocEnum.E_VT_CUSTOM_NO_SDI},
             "version": "1.2.0"},
            {"tag": "Tisk", "returns": {"CUiSystemSet_VESK_Desktop.getDevVersion": 1}, "version": "2.4.0"},
            {"tag": "Tisk PTZ", "returns": {"CUiSystemSet_VESK_Desktop.getDevVersion": 1,
                                            "CUiSystemSet_VESK_Desktop.getVersionType": UiprocEnum.E_VT_CUSTOM_PTZ},
             "version": "2.4.0"},
            {"tag": "common", "returns": {}, "version": "3.1.0"},
            {"tag": "VQX", "returns": {"CUiSystemSet_VESK_Desktop.getVersionType": UiprocEnum.E_VT_CUSTOM_VQX},
             "version": "3.1.0"}
        ]
    }

    function test_versions(data) {
        f_window(data.returns)
        wait(0)
        compare(window.veskVersion, data.version)
    }

    function test_main_menu_tiles_data() {
        var pages = ["qrc:/MenuForm_Effect_Select.qml", "qrc:/MenuForm_PIP.qml", "qrc:/MenuForm_PTZ.qml",
                     "qrc:/MenuForm_Scene.qml", "qrc:/MenuForm_Cutout.qml", "qrc:/MenuForm_Audio.qml",
                     "qrc:/MenuForm_Output.qml", "qrc:/MenuForm_Setting.qml"]
        return pages.map(function (p, i) { return {"tag": "tile " + (i + 1), "tile": i, "page": p} })
    }

    // F1-F8: the press lightens the tile and the release opens its page; a touch opens it too.
    function test_main_menu_tiles(data) {
        f_window()
        window.f_loadMenu("qrc:/MenuForm.qml")
        var menu = window.currentMenuForm
        publicFormSet(3)
        f_key(UiprocEnum.E_KEY_F1 + data.tile, 1)
        compare(menu.pressedTile, data.tile)
        f_key(UiprocEnum.E_KEY_F1 + data.tile, 2)
        compare(window.windowNav.menuSource, data.page)
        compare(window.publicForm.menuFormSelIndex, data.tile)
        compare(window.publicForm.menuFormSecondSelIndex, 0)
        window.f_loadMenu("qrc:/MenuForm.qml")
        mouseClick(findChild(window.currentMenuForm, "menuTile" + (data.tile + 1)))
        compare(window.windowNav.menuSource, data.page)
    }

    function publicFormSet(levels) {
        window.publicForm.menuFormSecondSelIndex = levels
        window.publicForm.menuFormThirdSelIndex = levels
    }

    function test_layout_tile_refused_while_the_background_is_selected() {
        f_window()
        window.layerList = [0, 0, 0, 1, 1, 2]
        window.f_loadMenu("qrc:/MenuForm.qml")
        f_press(UiprocEnum.E_KEY_F2)
        verify(window.publicForm.isMenuForm)
        verify(window.messageBox.visible)
        compare(window.messageBox.text, "Backgound layer can't layout!")
    }

    function test_material_pages_of_the_sources_data() {
        return [
            {"tag": "video", "signal": UiprocEnum.E_SIGNAL_VIDEO1, "url": "qrc:/MenuForm_VideoPlayer.qml",
             "calls": ["uiprocInput.setSignalSource(" + UiprocEnum.E_SIGNAL_MEDIA + ", " + UiprocEnum.E_SIGNAL_VIDEO1 + ")",
                       // the player opens with nothing playing: its source is cleared
                       "uiprocInput.setSignalSource(" + UiprocEnum.E_SIGNAL_VIDEO1 + ", -1, \"\")"]},
            {"tag": "still", "signal": UiprocEnum.E_SIGNAL_STILL, "url": "qrc:/MenuForm_Material.qml", "calls": []},
            {"tag": "NDI", "signal": UiprocEnum.E_SIGNAL_NDI, "url": "qrc:/MenuForm_Material.qml",
             "calls": ["uiprocInput.setSignalSource(" + UiprocEnum.E_SIGNAL_MEDIA + ", " + UiprocEnum.E_SIGNAL_NDI + ")"]},
            {"tag": "audio", "signal": UiprocEnum.E_SIGNAL_AUDIO, "url": "qrc:/MenuForm_AudioPlayer.qml",
             "calls": ["uiprocInput.setSignalSource(" + UiprocEnum.E_SIGNAL_AUDIO + ", -1, \"\")"]},
            {"tag": "replay", "signal": UiprocEnum.E_SIGNAL_REPLAY, "url": "qrc:/MenuForm_VideoReplay.qml", "calls": []}
        ]
    }

    function test_material_pages_of_the_sources(data) {
        f_window()
        window.publicForm.f_loadMaterialForm(data.signal)
        verify(window.loaderBackground.visible)
        compare(String(window.loaderBackground.source), data.url)
        compare(f_callsOf("uiprocInput.setSignalSource"), data.calls)
    }

    function test_form_change_clears_after_400_ms() {
        f_window()
        window.gIsFormChanging = true
        wait(200)
        verify(window.gIsFormChanging)
        tryCompare(window, "gIsFormChanging", false, 2000)
    }
}
