import QtQuick 2.15
import vesk_desktop 1.0

// The panel as the window handles it: the global key handler with the lock
// and the T-bar hold, the routing of panel events to the page that has the
// panel, the audio bars, the T-bar, and the record and stream toggles.
Item {
    id: keys

    // Times, as the screens use them.
    property int menuFlashMs: gIsTisk ? 3500 : 2400
    property int tbarDelayMs: 250
    property int layerInfoSyncMs: 200
    // The layers' read-back after a take or a view load (views pages follow it).
    property alias tbarReadTimer: timerTBarDelay
    // The colour MENU flashed in, restored when the flash ends.
    property string flashColour: "#FFFFFF"

    readonly property int typePress: 1
    readonly property int typeRelease: 2
    readonly property int typeHeld: 4
    readonly property int typeHeldLong: 8
    readonly property int typeHeldVeryLong: 16

    // The library reports a held key again and again while it stays down, of
    // type 8 from the long press on: the long press acts on the first of
    // them. Keys whose long press this hold has had, and whether the panel
    // event being routed is such a repeat (pages that take type 8 as a long
    // press read it).
    property var longPressedKeys: ({})
    property bool isLongPressRepeat: false

    function f_isLongPressRepeat(key, type) {
        if (type === typePress || type === typeRelease)
            delete longPressedKeys[key]
        if (type !== typeHeldLong)
            return false
        var repeat = longPressedKeys[key] === true
        longPressedKeys[key] = true
        return repeat
    }

    // Audio keys: the mix flag each toggles (array name, entry).
    function f_muteFlag(key) {
        switch (key) {
        case UiprocEnum.E_KEY_AUDIO_MUTE_1: return ["valuesCheck1", 6]
        case UiprocEnum.E_KEY_AUDIO_MUTE_2: return ["valuesCheck1", gIsTisk ? 4 : 7]
        case UiprocEnum.E_KEY_AUDIO_MUTE_3: return ["valuesCheck1", 8]
        case UiprocEnum.E_KEY_AUDIO_MUTE_4: return ["valuesCheck1", 5]
        case UiprocEnum.E_KEY_AUDIO_MUTE_5: return ["valuesCheck0", 9]
        case UiprocEnum.E_KEY_AUDIO_MUTE_6: return ["valuesCheck0", 10]
        case UiprocEnum.E_KEY_AUDIO_MONITOR_1: return ["valuesCheck0", 6]
        case UiprocEnum.E_KEY_AUDIO_MONITOR_2: return ["valuesCheck0", 7]
        case UiprocEnum.E_KEY_AUDIO_MONITOR_3: return ["valuesCheck0", 8]
        case UiprocEnum.E_KEY_AUDIO_MONITOR_4: return ["valuesCheck0", 5]
        case UiprocEnum.E_KEY_AUDIO_MONITOR_5: return ["hdmiCheckArr", 1]
        case UiprocEnum.E_KEY_AUDIO_MONITOR_6: return ["hdmiCheckArr", 0]
        }
        return null
    }

    // Audio bars: the volume entry each sets.
    function f_barEntry(key) {
        if (key >= UiprocEnum.E_KEY_HDMIBAR_1 && key <= UiprocEnum.E_KEY_HDMIBAR_4)
            return key - UiprocEnum.E_KEY_HDMIBAR_1
        switch (key) {
        case UiprocEnum.E_KEY_AUDIOBAR_1: return 6
        case UiprocEnum.E_KEY_AUDIOBAR_2: return gIsTisk ? 4 : 7
        case UiprocEnum.E_KEY_AUDIOBAR_3: return 8
        case UiprocEnum.E_KEY_AUDIOBAR_4: return 5
        case UiprocEnum.E_KEY_AUDIOBAR_5: return 9
        case UiprocEnum.E_KEY_AUDIOBAR_6: return 10
        }
        return -1
    }

    function f_isLayerKey(key) {
        return key >= UiprocEnum.E_KEY_LAYER_1 && key <= UiprocEnum.E_KEY_LAYER_6
    }
    function f_isViewKey(key) {
        return key >= UiprocEnum.E_KEY_VIEW_1 && key <= UiprocEnum.E_KEY_VIEW_SET
    }
    function f_isPstPictureKey(key) {
        return key === UiprocEnum.E_KEY_PST_BG || key === UiprocEnum.E_KEY_PST_STILL || key === UiprocEnum.E_KEY_PST_LOGO
    }
    function f_isPipKey(key) {
        return key >= UiprocEnum.E_KEY_PIP_1 && key <= UiprocEnum.E_KEY_PIP_7
    }
    function f_isMuteKey(key) {
        return key >= UiprocEnum.E_KEY_AUDIO_MUTE_1 && key <= UiprocEnum.E_KEY_AUDIO_MUTE_6
    }
    function f_isAfvKey(key) {
        return key >= UiprocEnum.E_KEY_AFV_1 && key <= UiprocEnum.E_KEY_AFV_4
    }

    // The panel is held: locked, or the T-bar away from both ends.
    function f_panelHeld() {
        return lockFlag || !key_TBar_Moving
    }

    // A refused key (or a touch on the lock cover): MENU flashes and the
    // hint shows, unless a MENU long press was just handled.
    function f_refuseKey() {
        if (isMenuBtnLongClick) {
            isMenuBtnLongClick = false
            return
        }
        flashColour = lockFlag ? "#FF0000" : "#FFFFFF"
        kvuiproc.uiprocDealKeyBoard.setButtonColorAndTypeByIndex(UiprocEnum.E_KEY_MENU, flashColour,
                                                                 UiprocEnum.E_LED_LIGHT_FLASH1, true)
        if (lockFlag)
            lockFlagHint = true
        else
            lockTbarHint = true
        timerMenuFlash.restart()
    }

    Timer {
        id: timerMenuFlash
        interval: keys.menuFlashMs
        onTriggered: {
            lockFlagHint = false
            lockTbarHint = false
            kvuiproc.uiprocDealKeyBoard.setButtonColorAndTypeByIndex(UiprocEnum.E_KEY_MENU, keys.flashColour,
                                                                     UiprocEnum.E_LED_LIGHT_ON, true)
        }
    }

    // The global key handler. Returns whether the event passed the factory
    // test, replay bank and lock rules (then the page with the panel gets it).
    function f_dealBtnClick(key, type) {
        if (gIsFactoryTest || isOutputSetting)
            return false
        // In standby a key does nothing but wake the device, on its release.
        if (gIsStandBy) {
            if (type === typeRelease)
                keyBoardFunc.f_dealStandbyFunc()
            return false
        }
        if (gIsShowReplayBank && key !== UiprocEnum.E_KEY_MENU)
            return false
        var menuPasses = key === UiprocEnum.E_KEY_MENU
                && (type === typePress || type === typeHeld || type === typeHeldLong)
        if (f_panelHeld() && !menuPasses) {
            f_refuseKey()
            return false
        }
        if (isWaiting)
            return true
        if (type === typeRelease)
            f_dealRelease(key)
        else if (type === typeHeldLong && !isLongPressRepeat)
            f_dealLongPress(key)
        else if (type === typePress)
            f_dealPress(key)
        return true
    }

    function f_dealRelease(key) {
        if (f_isLayerKey(key)) {
            if (isLayerBtnLongClick)
                isLayerBtnLongClick = false
            else if (key !== UiprocEnum.E_KEY_LAYER_6)
                keyBoardFunc.f_layerBtnClick(6 - key, true)
        } else if (f_isPstPictureKey(key)) {
            isLayerBtnLongClick = false
        } else if (f_isViewKey(key)) {
            if (isViewBtnLongClick)
                isViewBtnLongClick = false
            else
                windowRemote.f_dealLoadScene(key - UiprocEnum.E_KEY_VIEW_1)
        } else if (key === UiprocEnum.E_KEY_MENU) {
            f_menuReleased()
        } else if (f_isPipKey(key)) {
            gIsBtnLayoutLongClick = false
        } else if (key === UiprocEnum.E_KEY_CHROMA) {
            kvuiproc.uiprocScene.getDskPara()
            gIsBtnLayoutLongClick = false
        } else if (f_isMuteKey(key)) {
            gIsBtnAudioLongClick = false
        } else if (f_isAfvKey(key)) {
            if (!publicForm.isAudioForm)
                kvuiproc.uiprocAudio.getAFVOnoff(key - UiprocEnum.E_KEY_AFV_1)
            gIsBtnAudioLongClick = false
        } else if (key >= UiprocEnum.E_KEY_CUSTOM_1 && key <= UiprocEnum.E_KEY_CUSTOM_10) {
            if (gIsTisk && kvuiproc.uiprocDealKeyBoard.getShortCutGroupMode() !== UiprocEnum.E_KEY_SC_NUMBER)
                keyBoardFunc.f_dealShortcutKey(key)
        } else if (key === UiprocEnum.E_KEY_TAKE || key === UiprocEnum.E_KEY_CUT) {
            keyBoardFunc.f_closeBackupSignalLed()
            kvuiproc.uiprocScene.getDskPara()
        }
        isLayerClickIng = false
    }

    function f_menuReleased() {
        if (gIsFormChanging || (gIsTisk && publicForm.isShowSubForm))
            return
        if (gIsShowReplayBank) {
            kvuiproc.uiprocSwitch.setSwitchMode(0, 1)
            kvuiproc.uiprocDealKeyBoard.setButtonColorAndTypeByIndex(UiprocEnum.E_KEY_MENU, "#FFFFFF",
                                                                     UiprocEnum.E_LED_LIGHT_OFF, true)
            kvuiproc.uiprocDealKeyBoard.setKeyBoardLock(false)
            gIsShowReplayBank = false
            return
        }
        if (isMenuBtnLongClick) {
            isMenuBtnLongClick = false
            return
        }
        if (publicForm.isMainForm || publicForm.isSceneForm || publicForm.isSceneSaveForm) {
            var onHome = publicForm.isMainForm
            windowNav.f_pop()
            if (isMainformStart && !isShowAllPreview) {
                if (gIsTisk && publicForm.isBgMaterialForm) {
                    windowNav.f_emptyBackground()
                    return
                }
                kvuiproc.uiprocSwitch.setPVWShowModel(0, 0)
                windowNav.f_showHomeWithMultiview()
            } else {
                if (onHome)
                    f_restoreTransition()
                isShowAllPreview = false
                windowNav.f_loadMenu(windowNav.menuUrl)
            }
        } else if (publicForm.isMenuForm) {
            windowNav.f_pop()
            windowNav.f_showHomeWithMultiview()
        } else if (isMainformStart) {
            windowNav.f_showHomeWithMultiview()
        } else {
            windowNav.f_menuClick(0)
        }
    }

    // The stored transition mode and time come back (unless a scene loop runs).
    function f_restoreTransition() {
        var trans = kvuiproc.uiprocTrans
        var mode = trans.getEffectModeConfig()
        if (mode !== -1 && mode !== realEffectMode && !sceneLoopFlag) {
            trans.setWorkModel(mode)
            realEffectMode = mode
        }
        var time = trans.getEffectTimeConfig()
        if (time !== -1 && !sceneLoopFlag)
            trans.setEffectTime(time * 100)
    }

    function f_dealLongPress(key) {
        if (key === UiprocEnum.E_KEY_MENU) {
            if (!(isShowAllPreview && publicForm.isMainForm)) {
                windowNav.f_pop()
                windowNav.f_showHomeWithMultiview()
            } else if (!isMenuBtnLongClick) {
                if (f_panelHeld()) {
                    lockFlag = false
                    messageBox.f_messageAutoCancelText(strTips, strAlreadyUnlocked)
                } else {
                    lockFlag = true
                }
                kvuiproc.uiprocDealKeyBoard.setButtonColorAndTypeByIndex(UiprocEnum.E_KEY_MENU,
                                                                         lockFlag ? "#FF0000" : "#FFFFFF",
                                                                         UiprocEnum.E_LED_LIGHT_ON, true)
            }
            isMenuBtnLongClick = true
        } else if (f_isLayerKey(key) || f_isPstPictureKey(key)) {
            isLayerBtnLongClick = true
            keyBoardFunc.f_layerBtnLongClick(key)
        } else if (f_isViewKey(key)) {
            isViewBtnLongClick = true
            keyBoardFunc.f_saveSceneByKey(key - UiprocEnum.E_KEY_VIEW_1)
        } else if (f_isPipKey(key) || key === UiprocEnum.E_KEY_CHROMA) {
            gIsBtnLayoutLongClick = true
            isShowAllPreview = false
            windowNav.f_closeDialogs()
            windowNav.f_loadMenu(key === UiprocEnum.E_KEY_CHROMA ? "qrc:/MenuForm_Cutout.qml" : "qrc:/MenuForm_PIP.qml")
        } else if (f_isMuteKey(key) || f_isAfvKey(key)) {
            gIsBtnAudioLongClick = true
            if (delayEnable && !publicForm.isVideoPlayerForm && !publicForm.isBgVideoPlayForm) {
                windowNav.f_closeDialogs()
                if (!publicForm.isAudioForm)
                    windowNav.f_loadMenu("qrc:/MenuForm_Audio.qml")
            }
        } else if (key === UiprocEnum.E_KEY_FACTORY_TEST) {
            testForm.visible = true
        }
    }

    function f_dealPress(key) {
        isLayerClickIng = true
        if (key === UiprocEnum.E_KEY_UP || key === UiprocEnum.E_KEY_DOWN) {
            if (!publicForm.isAudioForm)
                windowNav.f_menuClick(key === UiprocEnum.E_KEY_UP ? 0 : 1)
        } else if (key === UiprocEnum.E_KEY_ONAIR) {
            if (!publicForm.isStreamForm)
                f_StremBtnClick()
        } else if (key === UiprocEnum.E_KEY_RECORD) {
            if (!kvuiproc.uiprocDealSdk.td_getUdiskExist() || !kvuiproc.uiprocDealSdk.getUdiskEnough()) {
                messageBox.f_messageAutoCancelText(strTips, strUdiskMissing)
                if (recordCheck)
                    f_RecordBtnClick(false)
            } else {
                f_RecordBtnClick()
            }
        } else if (f_muteFlag(key) !== null) {
            if (!publicForm.isAudioForm) {
                var flag = f_muteFlag(key)
                var values = mainWindow[flag[0]].slice()
                values[flag[1]] = !values[flag[1]]
                mainWindow[flag[0]] = values
            }
        } else if (f_isPipKey(key)) {
            timerLayerInfoSync.restart()
        } else if (key === UiprocEnum.E_KEY_PST_FTB) {
            isFTBClick = true
        }
    }

    // After a PIP key: the selected layer's record, looked for in the order A, B, overlay, logo.
    Timer {
        id: timerLayerInfoSync
        interval: keys.layerInfoSyncMs
        onTriggered: {
            var order = [UiprocEnum.E_LAYER_LAYERA, UiprocEnum.E_LAYER_LAYERB, UiprocEnum.E_LAYER_STILL,
                         UiprocEnum.E_LAYER_LOGO]
            for (var i = 0; i < order.length; ++i) {
                if (layerList[order[i]] === 2) {
                    kvuiproc.uiprocScene.getLayerParam(order[i])
                    return
                }
            }
        }
    }

    // Record and stream toggles (also used by pages); without an argument they toggle.
    function f_RecordBtnClick(onoff) {
        recordCheck = onoff === undefined ? !recordCheck : onoff
        kvuiproc.uiprocDealSdk.setRecordEnable(recordCheck, resolution_W, resolution_H)
        if (recordCheck) {
            kvuiproc.uiprocDealRecord.startRecordTime()
        } else {
            kvuiproc.uiprocDealRecord.stopRecordTime(true)
        }
    }

    // The ONAIR lamp shows whether the stream is switched on, whichever
    // switch turned it (the window calls this on every change of streamCheck).
    function f_showStreamLamp() {
        kvuiproc.uiprocDealKeyBoard.setButtonColorByIndex(UiprocEnum.E_KEY_ONAIR, streamCheck ? "#FF0000" : "#FFFFFF")
    }

    function f_StremBtnClick(onoff) {
        streamCheck = onoff === undefined ? !streamCheck : onoff
        kvuiproc.uiprocDealSdk.setStreamEnable(streamCheck)
        if (streamCheck) {
            streamList = kvuiproc.uiprocSys.getUseStreamConfig()
            kvuiproc.uiprocDealStream.setStreamUrlList(streamList)
            kvuiproc.uiprocDealStream.startStreamTime()
        } else {
            var seconds = kvuiproc.uiprocDealStream.getStreamTime()
            kvuiproc.uiprocDealStream.stopStreamTime()
            if (gVersionType === UiprocEnum.E_VT_CUSTOM_VQX)
                mainWindow.f_showQRCodeDialog([seconds < 5])
        }
    }

    // Audio bars: the volume in percent of the bar's 1024.
    function f_dealBar(key, value) {
        if (gIsFactoryTest || gIsShowReplayBank)
            return
        var entry = f_barEntry(key)
        if (entry < 0)
            return
        var volumes = volumeNumArr.slice()
        volumes[entry] = Math.floor(value / 1024 * 100)
        volumeNumArr = volumes
    }

    // The T-bar: at an end it frees the panel, away from both it holds it.
    function f_dealTbar(value) {
        if (gIsFactoryTest || publicForm.isTbarCorrectForm || gIsShowReplayBank)
            return
        var top = value > tbarTop - 10
        var bottom = value < tbarBottom + 10
        if (top || bottom) {
            if (!isFirstReadLayer)
                timerTBarDelay.restart()
            key_TBar_Moving = true
            isTbarTake = true
        } else {
            key_TBar_Moving = false
        }
        if (top) {
            kvuiproc.uiprocDealKeyBoard.setButtonColorOpen(UiprocEnum.E_KEY_TBAR_TOP, true)
            kvuiproc.uiprocDealKeyBoard.setButtonColorOpen(UiprocEnum.E_KEY_TBAR_BOTTOM, false)
        } else if (bottom) {
            kvuiproc.uiprocDealKeyBoard.setButtonColorOpen(UiprocEnum.E_KEY_TBAR_TOP, false)
            kvuiproc.uiprocDealKeyBoard.setButtonColorOpen(UiprocEnum.E_KEY_TBAR_BOTTOM, true)
        }
    }

    Timer {
        id: timerTBarDelay
        interval: keys.tbarDelayMs
        onTriggered: {
            isFirstReadLayer = true
            kvuiproc.uiprocSwitch.getPIPmodel()
            kvuiproc.uiprocScene.getAllPstLayerParam()
            if (!publicForm.isBgMaterialForm)
                kvuiproc.uiprocScene.getAllMediaLayerParam()
            keyBoardFunc.f_closeBackupSignalLed()
        }
    }

    // The layers are read again 250 ms after the last take (or T-bar end).
    function f_restartTbarRead() {
        timerTBarDelay.restart()
    }

    function f_menuPageHasKeys() {
        return currentMenuForm !== null && (currentBgForm === null || publicForm.isBgShowAllPreviewForm)
    }

    // Routing of one panel event: the window first, then the page that has the panel.
    function f_routeKey(key, type) {
        isLongPressRepeat = f_isLongPressRepeat(key, type)
        f_routeToPages(key, type)
        isLongPressRepeat = false
    }

    function f_routeToPages(key, type) {
        if (!f_dealBtnClick(key, type))
            return
        if (currentBgForm && typeof currentBgForm.f_dealKeyPress_btn === "function")
            currentBgForm.f_dealKeyPress_btn(key, type)
        if (f_menuPageHasKeys() && typeof currentMenuForm.f_dealKeyPress_btn === "function")
            currentMenuForm.f_dealKeyPress_btn(key, type)
        if (!f_layerBarGets(f_menuPageHasKeys() ? currentMenuForm : currentBgForm))
            return
        if (key === UiprocEnum.E_KEY_ZOOM_OUT || key === UiprocEnum.E_KEY_ZOOM_IN)
            mainformLayerBar.f_dealZoom(key === UiprocEnum.E_KEY_ZOOM_OUT, type)
        else if (key === UiprocEnum.E_KEY_ENTER)
            mainformLayerBar.f_dealEnter(type)
    }

    // The joystick, ZOOM and ENTER edit the selected layer on the pages that
    // allow it (isLayerScale), whichever of them or the multiview has the
    // panel; the home page (`page` got the event) hands them on itself.
    function f_layerBarGets(page) {
        var multiviewOrNone = currentBgForm === null || publicForm.isBgShowAllPreviewForm
        return isLayerScale && multiviewOrNone && !(publicForm.isMainForm && page === currentMenuForm)
    }

    // The page for bar, knob, T-bar and joystick events.
    function f_eventPage() {
        if (currentBgForm)
            return typeof currentBgForm.f_dealBar === "function" ? currentBgForm : null
        return currentMenuForm && typeof currentMenuForm.f_dealBar === "function" ? currentMenuForm : null
    }

    function f_routeBar(key, value) {
        f_dealBar(key, value)
        var page = f_eventPage()
        if (page)
            page.f_dealBar(key, value)
    }

    function f_routeTbar(value) {
        f_dealTbar(value)
        var page = f_eventPage()
        if (page)
            page.f_dealTbar(value)
    }

    function f_routeKnob(menuKnob, type, value) {
        var page = f_eventPage()
        if (!page)
            return
        if (menuKnob)
            page.f_dealKnobMenu(type, value)
        else
            page.f_dealKnobFocus(type, value)
    }

    function f_routeBarXY(type, x, y) {
        var page = f_eventPage()
        if (page)
            page.f_dealBarXY(type, x, y)
        if (f_layerBarGets(page))
            mainformLayerBar.f_dealBarXY(type, x, y)
    }
}
