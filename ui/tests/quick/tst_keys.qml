import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// Panel keys as the front panel reports them: routing to the page's handler
// per key group, the global handler's lock and T-bar hold, MENU, the audio
// bars and the mute and monitor keys.
WindowTestCase {
    name: "PanelKeys"

    SignalSpy {
        id: requests
        signalName: "requested"
    }

    function f_started(returns) {
        f_window(returns)
        requests.target = window.gKeyBoardFunc
        requests.clear()
        return window
    }

    function f_probePage() {
        window.f_loadMenu(Qt.resolvedUrl("KeyProbePage.qml"))
        verify(window.currentMenuForm !== null)
        f_clearCalls()
        return window.currentMenuForm
    }

    function f_requests() {
        var out = []
        for (var i = 0; i < requests.count; ++i)
            out.push(requests.signalArguments[i][0] + "(" + requests.signalArguments[i][1].join(", ") + ")")
        return out
    }

    function test_key_group_reaches_its_handler_data() {
        var K = UiprocEnum
        var rows = [[K.E_KEY_LAYER_1, "f_btnLayerClicked", true], [K.E_KEY_LAYER_6, "f_btnLayerClicked", true],
            [K.E_KEY_AUDIO_MUTE_1, "f_btnAudio_Mute_Clicked", true], [K.E_KEY_AUDIO_MUTE_6, "f_btnAudio_Mute_Clicked", true],
            [K.E_KEY_AUDIO_MONITOR_1, "f_btnAudio_Monitor_Clicked", true],
            [K.E_KEY_AUDIO_MONITOR_6, "f_btnAudio_Monitor_Clicked", true],
            [K.E_KEY_F1, "f_btnF_Clicked", true], [K.E_KEY_F8, "f_btnF_Clicked", true],
            [K.E_KEY_UP, "f_btnUPClicked", false], [K.E_KEY_DOWN, "f_btnDownClicked", false],
            [K.E_KEY_ONAIR, "f_btnOnairClicked", false], [K.E_KEY_MENU, "f_btnMenulicked", false],
            [K.E_KEY_TBAR_TOP, "f_btnTbar_Top_Clicked", false], [K.E_KEY_TBAR_BOTTOM, "f_btnTbar_Bottom_Clicked", false],
            [K.E_KEY_HDMI_1, "f_btnHDMIClicked", true], [K.E_KEY_HDMI_4, "f_btnHDMIClicked", true],
            [K.E_KEY_ZOOM_OUT, "f_btnZOOM_OUT_Clicked", false], [K.E_KEY_ZOOM_IN, "f_btnZOOM_IN_Clicked", false],
            [K.E_KEY_ENTER, "f_btnEnterClicked", false], [K.E_KEY_AFV_1, "f_btnAFVClicked", true],
            [K.E_KEY_AFV_4, "f_btnAFVClicked", true], [K.E_KEY_VIEW_1, "f_btnViewClicked", true],
            [K.E_KEY_VIEW_SET, "f_btnViewClicked", true], [K.E_KEY_PIP_1, "f_btnPIPClicked", true],
            [K.E_KEY_PIP_7, "f_btnPIPClicked", true], [K.E_KEY_CHROMA, "f_btnChromaClicked", false],
            [K.E_KEY_A, "f_btnKeyAClicked", false], [K.E_KEY_B, "f_btnKeyBClicked", false],
            [K.E_KEY_CUSTOM_1, "f_btnCustomClicked", true], [K.E_KEY_CUSTOM_10, "f_btnCustomClicked", true],
            [K.E_KEY_PGM_1, "f_btnPGMClicked", true], [K.E_KEY_PGM_5, "f_btnPGMClicked", true],
            [K.E_KEY_PGM_BG, "f_btnPGM_BG_Clicked", false], [K.E_KEY_PGM_STILL, "f_btnPGM_Still_Clicked", false],
            [K.E_KEY_PGM_LOGO, "f_btnPGM_Logo_Clicked", false], [K.E_KEY_PGM_FTB, "f_btnPGM_Ftb_Clicked", false],
            [K.E_KEY_CUT, "f_btnCutClicked", false], [K.E_KEY_TAKE, "f_btnTakeClicked", false],
            [K.E_KEY_PST_1, "f_btnPSTClicked", true], [K.E_KEY_PST_5, "f_btnPSTClicked", true],
            [K.E_KEY_PST_BG, "f_btnPST_BG_Clicked", false], [K.E_KEY_PST_STILL, "f_btnPST_Still_Clicked", false],
            [K.E_KEY_PST_LOGO, "f_btnPST_Logo_Clicked", false], [K.E_KEY_PST_FTB, "f_btnPST_Ftb_Clicked", false],
            [K.E_KEY_DURATION_1, "f_btnDurationClicked", true], [K.E_KEY_DURATION_4, "f_btnDurationClicked", true],
            [K.E_KEY_EFFECT_1, "f_btnEffectClicked", true], [K.E_KEY_EFFECT_4, "f_btnEffectClicked", true],
            [K.E_KEY_RECORD, "f_btnRecordClicked", false], [K.E_KEY_ENTER_FOCUS, "f_btnEnter_FocusClicked", false],
            [K.E_KEY_ENTER_TISK, "f_btnEnter_Tisk_Clicked", false]]
        return rows.map(function (r) { return {"tag": r[1] + " " + r[0], "key": r[0], "handler": r[1], "withKey": r[2]} })
    }

    // A held key (type 4) passes the window's handler without an action of its own.
    function test_key_group_reaches_its_handler(data) {
        f_started()
        var page = f_probePage()
        f_key(data.key, 4)
        compare(page.got, [data.handler + "(" + (data.withKey ? data.key + ", " : "") + "4)"])
    }

    function test_pages_hear_nothing_while_waiting_or_in_factory_test() {
        f_started()
        var page = f_probePage()
        window.isWaiting = true
        f_key(UiprocEnum.E_KEY_F1, 4)
        window.isWaiting = false
        window.gIsFactoryTest = true
        f_key(UiprocEnum.E_KEY_F2, 4)
        compare(page.got, [])
    }

    function test_bars_and_tbar_reach_the_page_too() {
        f_started()
        var page = f_probePage()
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonBar", [UiprocEnum.E_KEY_AUDIOBAR_1, 512]))
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateTBarValue", [1024]))
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonKnobMenu", [0, 3]))
        compare(page.got, ["f_KnobAudioClicked(" + UiprocEnum.E_KEY_AUDIOBAR_1 + ", 512)", "f_btnTbarClicked(1024)",
                           "f_knobMenuRightClicked(1)"])
    }

    readonly property string menuFlash: "uiprocDealKeyBoard.setButtonColorAndTypeByIndex(" + UiprocEnum.E_KEY_MENU

    // MENU held long (past its held-long stage, not to the very long one).
    function f_lock() {
        f_key(UiprocEnum.E_KEY_MENU, 1)
        f_key(UiprocEnum.E_KEY_MENU, 4)
        f_key(UiprocEnum.E_KEY_MENU, 8)
        f_key(UiprocEnum.E_KEY_MENU, 2)
    }

    // Locked, MENU passes pressed, held and held long; held very long it is
    // refused like any other key. A hold that locks and goes on to that stage
    // spends the long press on it, so its release flashes as refused too.
    function test_menu_held_very_long_is_refused_under_the_lock() {
        f_started()
        f_lock()
        verify(window.lockFlag)
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_MENU, 1)
        f_key(UiprocEnum.E_KEY_MENU, 4)
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndex"), [])
        verify(!window.lockFlagHint)
        f_key(UiprocEnum.E_KEY_MENU, 16)
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndex"), [menuFlash + ", \"#FF0000\", 2, true)"])
        verify(window.lockFlagHint)
        verify(window.lockFlag, "still locked")

        f_lock()
        verify(!window.lockFlag)
        f_lock()
        f_key(UiprocEnum.E_KEY_MENU, 1)
        f_key(UiprocEnum.E_KEY_MENU, 4)
        f_key(UiprocEnum.E_KEY_MENU, 8)
        verify(!window.lockFlag)
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_MENU, 16)
        f_key(UiprocEnum.E_KEY_MENU, 2)
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndex"), [], "unlocked: the very long stage passes")
    }

    function test_menu_held_long_on_the_multiview_locks_and_unlocks() {
        f_started()
        verify(window.isShowAllPreview && window.publicForm.isMainForm)
        f_lock()
        verify(window.lockFlag)
        verify(window.lockCover.visible)
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndex"),
                [menuFlash + ", \"#FF0000\", 1, true)"], "red, and the release after the long press flashes nothing")
        verify(!window.lockFlagHint)
        f_clearCalls()
        f_lock()
        verify(!window.lockFlag)
        verify(!window.lockCover.visible)
        verify(window.messageBox.visible)
        compare(window.messageBox.text, "Already unlocked")
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndex"), [menuFlash + ", \"#FFFFFF\", 1, true)"])
    }

    function test_locked_view_press_only_flashes_menu() {
        f_started({"CUiSystemSet_VESK_Desktop.getSceneImage": "file:///scene.png"})
        compare(window.windowKeys.menuFlashMs, 2400)
        f_lock()
        window.windowKeys.menuFlashMs = 100
        f_clearCalls()
        f_press(UiprocEnum.E_KEY_VIEW_2)
        verify(window.lockFlagHint)
        compare(f_callsOf("uiprocScene.setCurrSceneIndex"), [], "the scene does not change")
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndex"),
                [menuFlash + ", \"#FF0000\", 2, true)", menuFlash + ", \"#FF0000\", 2, true)"])
        tryCompare(window, "lockFlagHint", false, 2000)
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndex").slice(-1), [menuFlash + ", \"#FF0000\", 1, true)"])
        // Unlocked, the same key loads the scene.
        f_lock()
        f_clearCalls()
        f_press(UiprocEnum.E_KEY_VIEW_2)
        compare(f_callsOf("uiprocScene.setCurrSceneIndex"), ["uiprocScene.setCurrSceneIndex(1)"])
    }

    function test_flash_time_by_variant() {
        f_started({"CUiSystemSet_VESK_Desktop.getDevVersion": 1})
        compare(window.windowKeys.menuFlashMs, 3500)
    }

    function test_a_touch_on_the_lock_cover_is_a_refused_key() {
        f_started()
        f_lock()
        f_clearCalls()
        mouseClick(window.contentItem, 900, 500)
        verify(window.lockFlagHint)
        compare(f_callsOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndex"), [menuFlash + ", \"#FF0000\", 2, true)"])
    }

    function test_tbar_ends_data() {
        return [
            {"tag": "1014 of 1024 is away", "value": 1014, "held": true},
            {"tag": "1015 is the top end", "value": 1015, "held": false, "top": true},
            {"tag": "9 is the bottom end", "value": 9, "held": false, "top": false},
            {"tag": "10 is away", "value": 10, "held": true},
            {"tag": "500", "value": 500, "held": true},
            {"tag": "1024", "value": 1024, "held": false, "top": true},
            {"tag": "0", "value": 0, "held": false, "top": false}
        ]
    }

    function test_tbar_ends(data) {
        f_started()
        window.windowKeys.tbarDelayMs = 10
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateTBarValue", [data.value]))
        compare(window.key_TBar_Moving, !data.held)
        compare(window.lockCover.visible, data.held)
        var lamps = f_callsOf("uiprocDealKeyBoard.setButtonColorOpen")
        if (data.held) {
            compare(lamps, [])
            f_clearCalls()
            f_key(UiprocEnum.E_KEY_MENU, 1)
            f_key(UiprocEnum.E_KEY_MENU, 4)
            compare(f_calls(), [], "MENU press and held pass without a flash")
            f_key(UiprocEnum.E_KEY_F1, 1)
            verify(window.lockTbarHint)
            compare(f_callsOf("uiprocDealKeyBoard.setButtonColorAndTypeByIndex"), [menuFlash + ", \"#FFFFFF\", 2, true)"])
        } else {
            var top = UiprocEnum.E_KEY_TBAR_TOP, bottom = UiprocEnum.E_KEY_TBAR_BOTTOM
            compare(lamps, ["uiprocDealKeyBoard.setButtonColorOpen(" + top + ", " + data.top + ")",
                            "uiprocDealKeyBoard.setButtonColorOpen(" + bottom + ", " + !data.top + ")"])
            tryCompare(window, "isFirstReadLayer", true, 2000)
            compare(f_callsOf("uiprocScene.getAllPstLayerParam").length, 1)
        }
    }

    function test_tbar_back_at_an_end_frees_the_panel() {
        f_started()
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateTBarValue", [500]))
        f_press(UiprocEnum.E_KEY_LAYER_2)
        compare(f_requests(), [], "held: no layer click")
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateTBarValue", [1020]))
        f_press(UiprocEnum.E_KEY_LAYER_2)
        compare(f_requests(), ["f_layerBtnClick(" + UiprocEnum.E_LAYER_LAYERA + ", true)"])
    }

    function test_menu_held_long_on_a_menu_page_opens_the_multiview() {
        f_started()
        window.windowNav.f_settingsClicked()
        verify(window.publicForm.isMenuForm)
        verify(!window.isShowAllPreview)
        f_lock()
        verify(window.isShowAllPreview)
        verify(window.publicForm.isMainForm)
        verify(!window.lockFlag, "the lock does not change")
    }

    function test_layer_keys() {
        f_started()
        f_press(UiprocEnum.E_KEY_LAYER_6)
        compare(f_requests(), [], "LAYER_6 acts only on a long press")
        f_press(UiprocEnum.E_KEY_LAYER_3)
        f_key(UiprocEnum.E_KEY_LAYER_1, 1)
        f_key(UiprocEnum.E_KEY_LAYER_1, 8)
        f_key(UiprocEnum.E_KEY_LAYER_1, 2)
        compare(f_requests(), ["f_layerBtnClick(" + UiprocEnum.E_LAYER_LAYERB + ", true)",
                               "f_layerBtnLongClick(" + UiprocEnum.E_KEY_LAYER_1 + ")"])
    }

    // A key held is reported again and again while it stays down: its long
    // press acts on the first report of type 8 of each hold only.
    function test_long_press_acts_once_a_hold() {
        f_started()
        var hold = [1, 4, 4, 8, 8, 8, 16, 16, 2]
        for (var round = 0; round < 2; ++round)
            for (var i = 0; i < hold.length; ++i)
                f_key(UiprocEnum.E_KEY_LAYER_1, hold[i])
        var longClick = "f_layerBtnLongClick(" + UiprocEnum.E_KEY_LAYER_1 + ")"
        compare(f_requests(), [longClick, longClick])
        verify(!window.windowKeys.isLongPressRepeat, "only while a report is routed")
    }

    function test_bar_map_data() {
        var K = UiprocEnum
        return [{"tag": "HDMI 1", "key": K.E_KEY_HDMIBAR_1, "entry": 0}, {"tag": "HDMI 4", "key": K.E_KEY_HDMIBAR_4, "entry": 3},
                {"tag": "audio 1", "key": K.E_KEY_AUDIOBAR_1, "entry": 6}, {"tag": "audio 2", "key": K.E_KEY_AUDIOBAR_2, "entry": 7},
                {"tag": "audio 2 Tisk", "key": K.E_KEY_AUDIOBAR_2, "entry": 4, "tisk": true},
                {"tag": "audio 3", "key": K.E_KEY_AUDIOBAR_3, "entry": 8}, {"tag": "audio 4", "key": K.E_KEY_AUDIOBAR_4, "entry": 5},
                {"tag": "audio 5", "key": K.E_KEY_AUDIOBAR_5, "entry": 9}, {"tag": "audio 6", "key": K.E_KEY_AUDIOBAR_6, "entry": 10}]
    }

    function test_bar_map(data) {
        f_started(data.tisk ? {"CUiSystemSet_VESK_Desktop.getDevVersion": 1} : {})
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonBar", [data.key, 700]))
        var expected = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]
        expected[data.entry] = 68  // int(700 / 1024 * 100)
        compare(window.volumeNumArr, expected)
    }

    function test_mute_map_data() {
        var K = UiprocEnum
        return [
            {"tag": "mute 1", "key": K.E_KEY_AUDIO_MUTE_1, "array": "valuesCheck1", "entry": 6},
            {"tag": "mute 2", "key": K.E_KEY_AUDIO_MUTE_2, "array": "valuesCheck1", "entry": 7},
            {"tag": "mute 2 Tisk", "key": K.E_KEY_AUDIO_MUTE_2, "array": "valuesCheck1", "entry": 4, "tisk": true},
            {"tag": "mute 3", "key": K.E_KEY_AUDIO_MUTE_3, "array": "valuesCheck1", "entry": 8},
            {"tag": "mute 4", "key": K.E_KEY_AUDIO_MUTE_4, "array": "valuesCheck1", "entry": 5},
            {"tag": "mute 5", "key": K.E_KEY_AUDIO_MUTE_5, "array": "valuesCheck0", "entry": 9},
            {"tag": "mute 6", "key": K.E_KEY_AUDIO_MUTE_6, "array": "valuesCheck0", "entry": 10},
            {"tag": "monitor 1", "key": K.E_KEY_AUDIO_MONITOR_1, "array": "valuesCheck0", "entry": 6},
            {"tag": "monitor 2", "key": K.E_KEY_AUDIO_MONITOR_2, "array": "valuesCheck0", "entry": 7},
            {"tag": "monitor 3", "key": K.E_KEY_AUDIO_MONITOR_3, "array": "valuesCheck0", "entry": 8},
            {"tag": "monitor 4", "key": K.E_KEY_AUDIO_MONITOR_4, "array": "valuesCheck0", "entry": 5},
            {"tag": "monitor 5", "key": K.E_KEY_AUDIO_MONITOR_5, "array": "hdmiCheckArr", "entry": 1},
            {"tag": "monitor 6", "key": K.E_KEY_AUDIO_MONITOR_6, "array": "hdmiCheckArr", "entry": 0}]
    }

    function test_mute_map(data) {
        f_started(data.tisk ? {"CUiSystemSet_VESK_Desktop.getDevVersion": 1} : {})
        var before = window[data.array].slice()
        f_key(data.key, 1)
        var after = window[data.array]
        for (var i = 0; i < before.length; ++i)
            compare(after[i], i === data.entry ? !before[i] : before[i], data.array + "[" + i + "]")
        f_key(data.key, 1)
        compare(window[data.array], before, "a second press toggles back")
    }

    function test_menu_release_goes_between_multiview_and_main_menu() {
        f_started()
        f_press(UiprocEnum.E_KEY_MENU)
        verify(window.publicForm.isMenuForm)
        verify(!window.isShowAllPreview)
        tryVerify(function () { return !window.gIsFormChanging }, 5000)  // the form change settles
        f_press(UiprocEnum.E_KEY_MENU)
        verify(window.publicForm.isMainForm)
        verify(window.isShowAllPreview)
    }

    function test_menu_release_brings_back_the_stored_transition() {
        f_started({"CUiTransSet_VESK_Desktop.getEffectModeConfig": 2, "CUiTransSet_VESK_Desktop.getEffectTimeConfig": 15})
        f_press(UiprocEnum.E_KEY_MENU)
        compare(f_callsOf("uiprocTrans.setWorkModel"), ["uiprocTrans.setWorkModel(2)"])
        compare(f_callsOf("uiprocTrans.setEffectTime"), ["uiprocTrans.setEffectTime(1500)"])
    }

    function test_record_key_without_a_disk_only_tells() {
        f_started()
        f_key(UiprocEnum.E_KEY_RECORD, 1)
        verify(window.messageBox.visible)
        compare(window.messageBox.text, "UDisk can't find or no enough!")
        compare(f_callsOf("uiprocDealSdk.setRecordEnable"), [])
        verify(!window.recordCheck)
    }

    function test_record_key_with_a_disk_toggles_recording() {
        f_started({"UiprocDealSdk.td_getUdiskExist": true, "UiprocDealSdk.getUdiskEnough": true})
        f_key(UiprocEnum.E_KEY_RECORD, 1)
        verify(window.recordCheck)
        compare(f_callsOf("uiprocDealSdk.setRecordEnable"), ["uiprocDealSdk.setRecordEnable(true, 1920, 1080)"])
        compare(f_callsOf("uiprocDealRecord.startRecordTime").length, 1)
    }

    function test_up_and_down_go_back_and_next() {
        f_started()
        window.f_loadMenu("qrc:/MenuForm_Output.qml")
        window.f_loadMenu("qrc:/MenuForm_Output_Stream.qml")
        f_key(UiprocEnum.E_KEY_UP, 1)
        verify(window.publicForm.isOutputForm)
    }
}
