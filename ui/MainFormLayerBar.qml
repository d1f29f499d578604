import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public"
import "qrc:/Public/JoystickLib.js" as Joystick

// The layer bar: switches the six layers on and off and selects the one the
// operator edits; the selected layer takes source changes, joystick moves
// and ZOOM steps, and is sent to the device.
Item {
    id: bar
    objectName: "MainFormLayerBar"

    width: 274
    height: rows.height

    readonly property color colourOn: "#00B578"
    readonly property color colourSelected: "#0000FF"
    readonly property color colourOff: "#FF303437"
    // The PTZ joystick: the same direction again within this time sends nothing.
    property int ptzRepeatMs: 200
    property int ptzStopMs: 200
    property int lastPtzDirection: 0
    property var lastPtzTime: 0
    // 200 ms steps of a continuous joystick or ZOOM change (up to 20): the
    // ZOOM step grows with them.
    property int pressZoomTimes: 0
    property int stepMs: 200
    // A joystick change ends this long after its last event.
    property int endMs: 360
    // The picture layer the "Goto MediaForm?" question was asked for, -1 none.
    property int askedMaterialLayer: -1

    PublicLayerMap {
        id: layerMap
    }

    // Buttons from the top, by layer index.
    readonly property var buttons: [
        {"layer": UiprocEnum.E_LAYER_TEXT, "text": qsTr("TEXT"), "pic": "main_layer_text_dis.png"},
        {"layer": UiprocEnum.E_LAYER_STILL, "text": qsTr("OVERLAY"), "pic": "main_layer_overlay.png"},
        {"layer": UiprocEnum.E_LAYER_LOGO, "text": qsTr("LOGO"), "pic": "main_layer_logo.png"},
        {"layer": UiprocEnum.E_LAYER_LAYERB, "text": qsTr("LAYER B"), "pic": "main_layer_b.png"},
        {"layer": UiprocEnum.E_LAYER_LAYERA, "text": qsTr("LAYER A"), "pic": "main_layer_a.png"},
        {"layer": UiprocEnum.E_LAYER_BG, "text": qsTr("BACKGROUND"), "pic": "main_layer_bg.png"}
    ]

    function f_colour(state) {
        return state === 2 ? colourSelected : state === 1 ? colourOn : colourOff
    }

    function f_setEntry(list, index, state) {
        list[index] = state
    }

    function f_isAB(index) {
        return index === UiprocEnum.E_LAYER_LAYERA || index === UiprocEnum.E_LAYER_LAYERB
    }

    // A layer's device record ({scaleX.., onOff, selIndex}).
    function f_record(index) {
        var K = UiprocEnum
        var info = mLayerInfo
        if (index === K.E_LAYER_LAYERA)
            return info.layerPstArr[0] || f_newLayerRecord()
        if (index === K.E_LAYER_LAYERB)
            return info.layerPstArr[1] || f_newLayerRecord()
        return index === K.E_LAYER_LOGO ? info.layerLogo : index === K.E_LAYER_STILL ? info.layerStill : info.layerBg
    }

    // The selected layer A or B, -1 when another (or none) is selected.
    function f_selectedAB() {
        var K = UiprocEnum
        return layerList[K.E_LAYER_LAYERA] === 2 ? K.E_LAYER_LAYERA
             : layerList[K.E_LAYER_LAYERB] === 2 ? K.E_LAYER_LAYERB : -1
    }

    function f_isPicture(index) {
        return index === UiprocEnum.E_LAYER_LOGO || index === UiprocEnum.E_LAYER_STILL || index === UiprocEnum.E_LAYER_BG
    }

    // The picture slot a background, logo or overlay shows (0-based; -1 for
    // none of the user's slots and for other layers).
    function f_pictureIndex(index) {
        var K = UiprocEnum
        return index === K.E_LAYER_BG ? backgroundIndex : index === K.E_LAYER_LOGO ? logoIndex
             : index === K.E_LAYER_STILL ? captionIndex : -1
    }

    // Layer A's or B's rectangle, or its working copy.
    function f_rect(isA, working) {
        if (working)
            return isA ? {"x": tlayerAX, "y": tlayerAY, "w": tlayerAW, "h": tlayerAH}
                       : {"x": tlayerBX, "y": tlayerBY, "w": tlayerBW, "h": tlayerBH}
        return isA ? {"x": layerAX, "y": layerAY, "w": layerAW, "h": layerAH}
                   : {"x": layerBX, "y": layerBY, "w": layerBW, "h": layerBH}
    }

    function f_setWorking(isA, r) {
        if (isA) {
            tlayerAX = r.x; tlayerAY = r.y; tlayerAW = r.w; tlayerAH = r.h
        } else {
            tlayerBX = r.x; tlayerBY = r.y; tlayerBW = r.w; tlayerBH = r.h
        }
    }

    // Both the rectangle and its working copy.
    function f_setRect(isA, r) {
        f_setWorking(isA, r)
        if (isA) {
            layerAX = r.x; layerAY = r.y; layerAW = r.w; layerAH = r.h
        } else {
            layerBX = r.x; layerBY = r.y; layerBW = r.w; layerBH = r.h
        }
    }

    // After an enlarged programme: direct transitions from the next layer click on.
    function f_directSwitch() {
        if (!isPGMFirstClick)
            return
        var trans = kvuiproc.uiprocTrans
        trans.setEffectModeConfig(effectMode)
        trans.setEffectTimeConfig(effectTime)
        trans.setWorkModel(0)
        trans.setEffectTime(0)
        realEffectMode = 0
        isPGMFirstClick = false
    }

    function f_layerClick(index, closeAble, isYarroControl) {
        var K = UiprocEnum
        var sw = kvuiproc.uiprocSwitch, logo = kvuiproc.uiprocLogo
        closeAble = closeAble === undefined ? true : closeAble
        isLayerClick = true
        isLayerPTZControl = false
        windowNav.f_restartAutoReturn()
        f_directSwitch()
        var list = layerList.slice()
        if (list[index] === 2) {
            if (isYarroControl === true)
                return
            if (!closeAble) {
                layerList = list
                return
            }
            var aOn = list[K.E_LAYER_LAYERA] > 0, bOn = list[K.E_LAYER_LAYERB] > 0
            if (index === K.E_LAYER_LAYERB && aOn)
                list[K.E_LAYER_LAYERA] = 2
            if (index === K.E_LAYER_LAYERA && bOn)
                list[K.E_LAYER_LAYERB] = 2
            list[index] = 0
            if (index === K.E_LAYER_LOGO) {
                isLogoOpen = false
                kvuiproc.uiprocDealKeyBoard.setButtonColorByIndex(K.E_KEY_LAYER_4, "#FFFFFF")
                logo.setLogoOnoff(0, false)
            } else if (index === K.E_LAYER_STILL) {
                isCaptionOpen = false
                kvuiproc.uiprocDealKeyBoard.setButtonColorByIndex(K.E_KEY_LAYER_5, "#FFFFFF")
                logo.setStillOnoff(0, false)
            } else if (index === K.E_LAYER_LAYERB) {
                if (aOn) {
                    sw.setPIPLayer(0)
                    sw.setPIPmodel(16)
                } else {
                    sw.setPIPmodel(19)
                }
            } else if (index === K.E_LAYER_LAYERA) {
                if (bOn) {
                    sw.setPIPLayer(1)
                    sw.setPIPmodel(17)
                } else {
                    sw.setPIPmodel(19)
                }
            } else if (index === K.E_LAYER_BG) {
                isBackgroundOpen = false
                kvuiproc.uiprocDealKeyBoard.setButtonColorByIndex(K.E_KEY_LAYER_1, "#FFFFFF")
                logo.setBackGroundOnoff(0, false)
            }
            recPreview.f_setLayerVisible(false)
            currentLayerIndex = list.indexOf(2)
            layerList = list
            return
        }
        var rec = kvuiproc.uiprocScene.getLayerParamFromModel(index)
        if (f_isPicture(index)) {
            // Never set up: no window, and no slot or the first.
            if (rec.selIndex <= 0 && rec.scaleW === 0 && !publicForm.isBgMaterialForm) {
                if (!gIsTisk) {
                    askedMaterialLayer = index
                    messageBox.f_messageText(messageBox.no_show_material, qsTr("Tips"), qsTr("Goto MediaForm?"))
                }
            } else {
                if (rec.onOff === 0) {
                    if (index === K.E_LAYER_LOGO) {
                        logo.setLogoOnoff(0, true)
                        isLogoOpen = true
                    } else if (index === K.E_LAYER_STILL) {
                        logo.setStillOnoff(0, true)
                        isCaptionOpen = true
                    } else {
                        logo.setBackGroundOnoff(0, true)
                        isBackgroundOpen = true
                    }
                }
                recPreview.f_updateLayer(rec, true)
            }
        } else if (index === K.E_LAYER_LAYERB && list[index] === 0) {
            sw.setPIPmodel(list[K.E_LAYER_LAYERA] > 0 ? 18 : 17)
        } else if (index === K.E_LAYER_LAYERA && list[index] === 0) {
            sw.setPIPmodel(list[K.E_LAYER_LAYERB] > 0 ? 18 : 16)
        } else if (f_isAB(index)) {
            recPreview.f_updateLayer(rec, true)
        }
        if (index === K.E_LAYER_LAYERA)
            sw.setPIPLayer(0)
        else if (index === K.E_LAYER_LAYERB)
            sw.setPIPLayer(1)
        for (var key = K.E_KEY_F1; key <= K.E_KEY_F8; ++key)
            kvuiproc.uiprocDealKeyBoard.setButtonColor(key, 255, 255, 255)
        for (var i = 0; i < list.length; ++i) {
            if (list[i] === 2)
                list[i] = 1
        }
        list[index] = 2
        currentLayerIndex = index
        layerList = list
    }

    // F keys and home tiles: the selected layer's source.
    function f_changeLayerSource(source) {
        var K = UiprocEnum
        var sel = currentLayerIndex
        if (f_isAB(sel)) {
            if (source >= 5)
                return false
            f_directSwitch()
            kvuiproc.uiprocSwitch.setPstInputInfo(0, source)
            if (sel === K.E_LAYER_LAYERA) {
                layerPstA = source
                if (realEffectMode === 0)
                    layerPgmA = source
            } else {
                layerPstB = source
                if (realEffectMode === 0)
                    layerPgmB = source
            }
            isLayerClick = true
            isLayerPTZControl = false
            return true
        }
        if (!f_isPicture(sel) || publicForm.isBgMaterialForm)
            return false
        if (!kvuiproc.uiprocInput.isSignalChangeEnable(sel, source + 1) || source === f_pictureIndex(sel))
            return false
        var logo = kvuiproc.uiprocLogo
        if (sel === K.E_LAYER_BG) {
            isBackgroundIndexChanging = true
            logo.setBackGroundStyle(0, source + 1, true)
        } else if (sel === K.E_LAYER_STILL) {
            isCaptionIndexChanging = true
            logo.setStillStyle(0, source + 1, true)
        } else {
            isLogoIndexChanging = true
            logo.setLogoStyle(0, source + 1, true)
        }
        kvuiproc.uiprocScene.getLayerParam(sel)
        return true
    }

    // The selected layer to the device: layer A or B's window; the logo's or
    // overlay's position as the preset view's frame shows it.
    function f_sendPstLayerToDevice() {
        var K = UiprocEnum
        var sel = currentLayerIndex
        var info = mLayerInfo
        var rec
        if (f_isAB(sel)) {
            var a = sel === K.E_LAYER_LAYERA
            var out = layerMap.f_screenToRecord(f_rect(a, false), layerMap.f_windowArea(mainWindow))
            rec = info.layerPstArr[a ? 0 : 1] || f_newLayerRecord()
            for (var f in out)
                rec[f] = out[f]
            info.layerPstArr[a ? 0 : 1] = rec
            mLayerInfo = info
            if (isLayerScale)
                recPreview.f_updateLayer(rec, true)
            kvuiproc.uiprocScene.setLayerParam(sel, rec)
            return
        }
        if ((sel !== K.E_LAYER_LOGO && sel !== K.E_LAYER_STILL) || !isLayerScale || !recPreview.layerRecord)
            return
        var frame = recPreview.f_getLayerParam()
        var sent = kvuiproc.uiprocScene.getLayerParamFromModel(sel)
        var logo = kvuiproc.uiprocLogo
        var isLogo = sel === K.E_LAYER_LOGO
        if (frame.scaleX !== sent.scaleX)
            isLogo ? logo.setLogoPosX(0, frame.scaleX) : logo.setStillPosX(0, frame.scaleX)
        if (frame.scaleY !== sent.scaleY)
            isLogo ? logo.setLogoPosY(1, frame.scaleY) : logo.setStillPosY(1, frame.scaleY)
        if (frame.scaleX !== sent.scaleX || frame.scaleY !== sent.scaleY)
            f_layerEdited()
        rec = f_record(sel)
        for (var g in frame)
            rec[g] = frame[g]
        mLayerInfo = info
        kvuiproc.uiprocScene.setLayerParam(sel, rec)
    }

    // A device report of layer A (0) or B (1): drawn where it is sent back from.
    function f_dealLayerReport(record, layer) {
        var K = UiprocEnum
        var info = mLayerInfo
        info.layerPstArr[layer] = record
        mLayerInfo = info
        f_setRect(layer === 0, layerMap.f_recordToScreen(record, layerMap.f_windowArea(mainWindow)))
        var sel = currentLayerIndex
        if (isLayerScale && ((layer === 0 && sel === K.E_LAYER_LAYERA) || (layer === 1 && sel === K.E_LAYER_LAYERB)))
            recPreview.f_updateLayer(record, true)
    }

    // Joystick (JoystickLib): layer A or B moves its working copy, the logo
    // or overlay the preset view's frame; the step timer sends the change
    // while it goes on.
    function f_dealBarXY(type, x, y) {
        var K = UiprocEnum
        if (lockFlag || !key_TBar_Moving || gIsFactoryTest || gIsShowReplayBank || !isLayerScale)
            return
        var dir = Joystick.direction(type, x, y)
        if (isLayerClick) {
            f_directSwitch()
            windowNav.f_stopAutoReturn()
            var sel = currentLayerIndex
            if (dir === 0)
                return
            if (f_isAB(sel)) {
                var a = sel === K.E_LAYER_LAYERA
                f_setWorking(a, layerMap.f_joystickMove(f_rect(a, true), dir, layerMap.f_windowArea(mainWindow)))
            } else if (sel === K.E_LAYER_LOGO || sel === K.E_LAYER_STILL) {
                if (dir === 1)
                    recPreview.f_layerMovetoRight()
                else if (dir === 2)
                    recPreview.f_layerMovetoTop()
                else if (dir === 3)
                    recPreview.f_layerMovetoLeft()
                else if (dir === 4)
                    recPreview.f_layerMovetoBottom()
            } else {
                return
            }
            stepTimer.start()
            endTimer.restart()
        } else if (isLayerPTZControl) {
            var now = Date.now()
            if (dir !== 0 && !(dir === lastPtzDirection && now - lastPtzTime < ptzRepeatMs))
                f_sendSite(layerMap.f_ptzSite(dir))
            lastPtzDirection = dir
            lastPtzTime = now
            ptzStopTimer.restart()
        }
    }

    // ZOOM keys: with a layer clicked, held ZOOM_OUT / ZOOM_IN grow or shrink
    // layer A or B by a step that grows with the time held; the step timer
    // sends it while held and the release sends the last. With a camera
    // chosen, they zoom the camera while held.
    function f_dealZoom(zoomOut, type) {
        var K = UiprocEnum
        if (lockFlag || !key_TBar_Moving || gIsFactoryTest || gIsShowReplayBank || isWaiting)
            return
        var sel = currentLayerIndex
        if (isLayerClick) {
            if (type === windowKeys.typeRelease) {
                windowNav.f_restartAutoReturn()
                if (f_isAB(sel)) {
                    f_stopStepping()
                    f_sendPstLayerToDevice()
                }
                return
            }
            if (!isLayerScale)
                return
            windowNav.f_stopAutoReturn()
            if (!f_isAB(sel))
                return
            var a = sel === K.E_LAYER_LAYERA
            f_setWorking(a, layerMap.f_zoom(f_rect(a, true), zoomOut, layerMap.f_zoomStepSize(pressZoomTimes),
                                            layerMap.f_windowArea(mainWindow)))
            stepTimer.start()
        } else if (isLayerPTZControl && isLayerScale) {
            f_sendZoom(type === windowKeys.typeRelease ? 0 : zoomOut ? 2 : 3)
        }
    }

    // ENTER released: on the Tisk panel the PTZ page; otherwise the clicked
    // layer A or B fills the layer area. With a camera chosen, a press opens
    // the PTZ page.
    function f_dealEnter(type) {
        var K = UiprocEnum
        if (lockFlag || !key_TBar_Moving || gIsFactoryTest || gIsShowReplayBank || isWaiting)
            return
        var sel = currentLayerIndex
        if (isLayerClick) {
            if (type !== windowKeys.typeRelease) {
                if (isLayerScale)
                    windowNav.f_stopAutoReturn()
                return
            }
            windowNav.f_restartAutoReturn()
            if (gIsTisk) {
                f_openPtzPage()
            } else if (f_isAB(sel)) {
                f_setRect(sel === K.E_LAYER_LAYERA, {"x": resolution_MinX, "y": resolution_MinY, "w": resolution_MaxW,
                                                    "h": resolution_MaxH})
                f_sendPstLayerToDevice()
            }
        } else if (isLayerPTZControl && isLayerScale && type === windowKeys.typePress) {
            f_openPtzPage()
        }
    }

    function f_openPtzPage() {
        if (!publicForm.isPTZForm)
            windowNav.f_loadMenu("qrc:/MenuForm_PTZ.qml")
    }

    // One 200 ms step of a continuous change: the working copy of layer A or
    // B becomes its rectangle and goes out when it moved; the logo or overlay
    // goes out each step.
    function f_step() {
        var K = UiprocEnum
        pressZoomTimes = Math.min(20, pressZoomTimes + 1)
        var sel = currentLayerIndex
        var changed = true
        if (f_isAB(sel)) {
            var a = sel === K.E_LAYER_LAYERA
            var r = f_rect(a, true), was = f_rect(a, false)
            changed = r.x !== was.x || r.y !== was.y || r.w !== was.w || r.h !== was.h
            f_setRect(a, r)
        }
        if (changed)
            f_sendPstLayerToDevice()
        if (isShowAllPreview && loaderBackground.item && loaderBackground.item.f_tlayerInfoSync)
            loaderBackground.item.f_tlayerInfoSync()
    }

    // The change is over: both rectangles take their working copies.
    function f_stopStepping() {
        stepTimer.stop()
        pressZoomTimes = 0
        f_setRect(true, f_rect(true, true))
        f_setRect(false, f_rect(false, true))
    }

    // YES to "Goto MediaForm?": the media library of that layer's pictures;
    // the first picture applied there also switches the layer on.
    Connections {
        target: messageBox
        function onMessageYes(id) {
            if (id !== messageBox.no_show_material || bar.askedMaterialLayer < 0)
                return
            var K = UiprocEnum
            var layer = bar.askedMaterialLayer
            bar.askedMaterialLayer = -1
            gIsFirstShowMaterial = true
            isShowAllPreview = false
            publicForm.f_loadMaterialForm(layer === K.E_LAYER_BG ? K.E_SIGNAL_BACKGROUND
                                          : layer === K.E_LAYER_STILL ? K.E_SIGNAL_STILL : K.E_SIGNAL_LOGO)
        }
        function onMessageNo(id) {
            if (id === messageBox.no_show_material)
                bar.askedMaterialLayer = -1
        }
    }

    function f_sendZoom(action) {
        var source = currentSource
        var speed = kvuiproc.uiprocSys.getPTZSpeedByIndex(source)
        kvuiproc.uiprocCommu.setCameraIndex(source)
        kvuiproc.uiprocCommu.setCameraZoom(0, action, Math.floor(speed / 17 * 7), ptzIpList[source] || "")
    }

    function f_sendSite(site) {
        var source = currentSource
        kvuiproc.uiprocCommu.setCameraIndex(source)
        kvuiproc.uiprocCommu.setCameraSite(0, site, kvuiproc.uiprocSys.getPTZSpeedByIndex(source),
                                           ptzIpList[source] || "")
    }

    function setSourceCameraSite(site) {
        f_sendSite(site)
    }

    Timer {
        id: stepTimer
        interval: bar.stepMs
        repeat: true
        onTriggered: bar.f_step()
    }

    Timer {
        id: endTimer
        interval: bar.endMs
        onTriggered: {
            bar.f_stopStepping()
            bar.f_sendPstLayerToDevice()
            windowNav.f_restartAutoReturn()
        }
    }

    // The camera stops after the last joystick event: sent twice.
    Timer {
        id: ptzStopTimer
        interval: bar.ptzStopMs
        onTriggered: {
            bar.f_sendSite(10)
            bar.f_sendSite(10)
            bar.lastPtzDirection = 0
        }
    }

    // The layer keys' lamps by the layer list; then the F keys' on the home
    // page (or when `fKeys`), elsewhere the table goes as it is.
    function f_showLayerLamps(fKeys) {
        var K = UiprocEnum
        var kb = kvuiproc.uiprocDealKeyBoard
        for (var i = 0; i < 6; ++i) {
            var key = K.E_KEY_LAYER_1 + (5 - i)
            var state = layerList[i]
            if (state === 0) {
                kb.setButtonColor(key, 255, 255, 255)
            } else if (state === 1) {
                kb.setButtonColor(key, 0, 255, 0)
                kb.setButtonColorAndTypeByIndex(key, "#00FF00", K.E_LED_LIGHT_ON, false)
            } else {
                kb.setButtonColor(key, 0, 0, 255)
                kb.setButtonColorAndTypeByIndex(key, "#0000FF", K.E_LED_LIGHT_FLASH2, false)
                currentLayerIndex = i
            }
        }
        if (publicForm.isMainForm || fKeys)
            keyBoardFunc.f_Key_F_ColorSet()
        else
            kb.setButtonColor(255, 255, 255, 255, true)
    }

    // The window's handling of a changed layer list: layer key LEDs. Start-up
    // tick 2 shows the list as it is then.
    Connections {
        target: mainWindow
        function onLayerListChanged() {
            if (workTime < 2)
                return
            bar.f_showLayerLamps(false)
            bar.f_layerEdited()
            kvuiproc.uiprocSwitch.setLayerConfig(layerList)
        }
    }

    // The layer another client selected (Tisk variant): layers A and B are
    // read again; a picture layer is read and becomes the selected one, and
    // after an FTB key the picture layers' on flags are asked again.
    function f_updateSelLayer(index) {
        if (f_isAB(index)) {
            windowLayerReports.f_readLayers()
            return
        }
        if (!f_isPicture(index))
            return
        kvuiproc.uiprocScene.getLayerParam(index)
        windowLayerReports.f_selectEntry(index)
        if (isFTBClick) {
            var logo = kvuiproc.uiprocLogo
            logo.getStillOnoff(0)
            logo.getBackGroundOnoff(0)
            logo.getLogoOnoff(0)
        }
    }

    // A new preset source of the selected layer on the home page: its camera
    // for the joystick, and the F-key LEDs with the tally. Under the
    // multiview only a source the operator chose does that: the device's
    // reports there (at start, after a view or a take) leave the camera the
    // PTZ page has.
    function f_presetSourceChanged(layer, source) {
        f_layerEdited()
        if (!publicForm.isMainForm || layerList[layer] !== 2)
            return
        if (isShowAllPreview && windowLayerReports.isReportingSources)
            return
        kvuiproc.uiprocSys.setPTZConfig(source + 1, ptzIpList)
        keyBoardFunc.f_Key_F_ColorSet()
    }

    Connections {
        target: mainWindow
        function onLayerPstAChanged() { bar.f_presetSourceChanged(UiprocEnum.E_LAYER_LAYERA, layerPstA) }
        function onLayerPstBChanged() { bar.f_presetSourceChanged(UiprocEnum.E_LAYER_LAYERB, layerPstB) }
    }

    // A layer switched, moved, resized or given another source: the view
    // taken last no longer shows what the preset does, so choosing another
    // view first offers to save.
    function f_layerEdited() {
        if (!isLoadSceneing)
            isEdited = true
    }

    Connections {
        target: mainWindow
        function onLayerAXChanged() { bar.f_layerEdited() }
        function onLayerAYChanged() { bar.f_layerEdited() }
        function onLayerAWChanged() { bar.f_layerEdited() }
        function onLayerAHChanged() { bar.f_layerEdited() }
        function onLayerBXChanged() { bar.f_layerEdited() }
        function onLayerBYChanged() { bar.f_layerEdited() }
        function onLayerBWChanged() { bar.f_layerEdited() }
        function onLayerBHChanged() { bar.f_layerEdited() }
    }

    Connections {
        target: kvuiproc.uiprocScene
        function onUpdateLayerInfo(record, layer) {
            bar.f_dealLayerReport(record, layer)
            if (isShowAllPreview && loaderBackground.item && loaderBackground.item.f_initLayerParam)
                loaderBackground.item.f_initLayerParam()
        }
    }

    Column {
        id: rows
        Repeater {
            model: bar.buttons
            Item {
                width: 274
                height: gIsTisk ? 176 : 148
                visible: !(gIsTisk && modelData.layer === UiprocEnum.E_LAYER_TEXT)
                FlatButton {
                    objectName: "layerButton" + modelData.layer
                    anchors.centerIn: parent
                    width: 234
                    height: 90
                    showModel: 2
                    imagePath: "qrc:/pic/pic/mainform/" + modelData.pic
                    butText: modelData.text
                    enabled: modelData.layer !== UiprocEnum.E_LAYER_TEXT
                    backColor: bar.f_colour(layerList[modelData.layer])
                    onClick: bar.f_layerClick(modelData.layer, true)
                }
            }
        }
    }
}
