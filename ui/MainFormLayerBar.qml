import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public"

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
    // ZOOM events while held: the step grows with them (up to 20).
    property int pressZoomTimes: 0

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
        var rec = f_record(index)
        if (index === K.E_LAYER_LOGO || index === K.E_LAYER_STILL || index === K.E_LAYER_BG) {
            if (rec.selIndex === 0 && rec.scaleW === 0 && !publicForm.isBgMaterialForm) {
                if (!gIsTisk)
                    messageBox.f_messageText(1001, qsTr("Tips"), qsTr("Goto MediaForm?"))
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
        return false
    }

    // The selected layer A or B's window to the device.
    function f_sendPstLayerToDevice() {
        var K = UiprocEnum
        var sel = currentLayerIndex
        if (!f_isAB(sel))
            return
        var a = sel === K.E_LAYER_LAYERA
        var r = a ? {"x": layerAX, "y": layerAY, "w": layerAW, "h": layerAH}
                  : {"x": layerBX, "y": layerBY, "w": layerBW, "h": layerBH}
        var out = layerMap.f_screenToRecord(r, layerMap.f_windowArea(mainWindow))
        var info = mLayerInfo
        var rec = info.layerPstArr[a ? 0 : 1] || f_newLayerRecord()
        for (var f in out)
            rec[f] = out[f]
        info.layerPstArr[a ? 0 : 1] = rec
        mLayerInfo = info
        if (isLayerScale)
            recPreview.f_updateLayer(rec, true)
        kvuiproc.uiprocScene.setLayerParam(sel, rec)
    }

    // A device report of layer A (0) or B (1): drawn where it is sent back from.
    function f_dealLayerReport(record, layer) {
        var K = UiprocEnum
        var info = mLayerInfo
        info.layerPstArr[layer] = record
        mLayerInfo = info
        var r = layerMap.f_recordToScreen(record, layerMap.f_windowArea(mainWindow))
        if (layer === 0) {
            layerAX = tlayerAX = r.x; layerAY = tlayerAY = r.y; layerAW = tlayerAW = r.w; layerAH = tlayerAH = r.h
        } else {
            layerBX = tlayerBX = r.x; layerBY = tlayerBY = r.y; layerBW = tlayerBW = r.w; layerBH = tlayerBH = r.h
        }
        var sel = currentLayerIndex
        if (isLayerScale && ((layer === 0 && sel === K.E_LAYER_LAYERA) || (layer === 1 && sel === K.E_LAYER_LAYERB)))
            recPreview.f_updateLayer(record, true)
    }

    // Joystick: signs by type (bit 0 x negative, bit 4 y negative); negative x is right.
    function f_dealBarXY(type, x, y) {
        var K = UiprocEnum
        if (lockFlag || !key_TBar_Moving || gIsFactoryTest || gIsShowReplayBank || !isLayerScale)
            return
        var tx = (type & 0x01) ? -x : x
        var ty = (type & 0x10) ? -y : y
        var dir = layerMap.f_joystickDirection(tx, ty)
        if (isLayerClick) {
            f_directSwitch()
            windowNav.f_stopAutoReturn()
            var sel = currentLayerIndex
            if (!f_isAB(sel) || dir === 0)
                return
            var a = sel === K.E_LAYER_LAYERA
            var r = a ? {"x": layerAX, "y": layerAY, "w": layerAW, "h": layerAH}
                      : {"x": layerBX, "y": layerBY, "w": layerBW, "h": layerBH}
            var m = layerMap.f_joystickMove(r, dir, layerMap.f_windowArea(mainWindow))
            if (a) {
                layerAX = tlayerAX = m.x; layerAY = tlayerAY = m.y
            } else {
                layerBX = tlayerBX = m.x; layerBY = tlayerBY = m.y
            }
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
    // layer A or B in growing steps and the release sends it; with a camera
    // chosen, they zoom the camera while held.
    function f_dealZoom(zoomOut, type) {
        var K = UiprocEnum
        if (lockFlag || !key_TBar_Moving || gIsFactoryTest || gIsShowReplayBank || isWaiting)
            return
        var sel = currentLayerIndex
        if (isLayerClick) {
            if (type === windowKeys.typeRelease) {
                windowNav.f_restartAutoReturn()
                pressZoomTimes = 0
                if (f_isAB(sel))
                    f_sendPstLayerToDevice()
                return
            }
            if (!isLayerScale)
                return
            windowNav.f_stopAutoReturn()
            if (!f_isAB(sel))
                return
            var a = sel === K.E_LAYER_LAYERA
            var r = a ? {"x": layerAX, "y": layerAY, "w": layerAW, "h": layerAH}
                      : {"x": layerBX, "y": layerBY, "w": layerBW, "h": layerBH}
            var m = layerMap.f_zoom(r, zoomOut, layerMap.f_zoomStepSize(pressZoomTimes), layerMap.f_windowArea(mainWindow))
            if (a) {
                layerAW = tlayerAW = m.w; layerAH = tlayerAH = m.h
            } else {
                layerBW = tlayerBW = m.w; layerBH = tlayerBH = m.h
            }
            pressZoomTimes = Math.min(20, pressZoomTimes + 1)
        } else if (isLayerPTZControl && isLayerScale) {
            f_sendZoom(type === windowKeys.typeRelease ? 0 : zoomOut ? 2 : 3)
        }
    }

    // ENTER: a released ENTER makes the clicked layer A or B fill the layer
    // area; with a camera chosen, a press opens the PTZ page.
    function f_dealEnter(type) {
        var K = UiprocEnum
        if (lockFlag || !key_TBar_Moving || gIsFactoryTest || gIsShowReplayBank || isWaiting)
            return
        var sel = currentLayerIndex
        if (isLayerClick) {
            if (type !== windowKeys.typeRelease || !f_isAB(sel))
                return
            windowNav.f_restartAutoReturn()
            if (sel === K.E_LAYER_LAYERA) {
                layerAX = tlayerAX = resolution_MinX; layerAY = tlayerAY = resolution_MinY
                layerAW = tlayerAW = resolution_MaxW; layerAH = tlayerAH = resolution_MaxH
            } else {
                layerBX = tlayerBX = resolution_MinX; layerBY = tlayerBY = resolution_MinY
                layerBW = tlayerBW = resolution_MaxW; layerBH = tlayerBH = resolution_MaxH
            }
            f_sendPstLayerToDevice()
        } else if (isLayerPTZControl && isLayerScale && type === windowKeys.typePress) {
            if (windowNav.menuSource !== "qrc:/MenuForm_PTZ.qml")
                windowNav.f_loadMenu("qrc:/MenuForm_PTZ.qml")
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
        id: endTimer
        interval: 360
        onTriggered: {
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

    // The window's handling of a changed layer list: layer key LEDs.
    Connections {
        target: mainWindow
        function onLayerListChanged() {
            if (workTime < 2)
                return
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
            if (publicForm.isMainForm)
                keyBoardFunc.f_Key_F_ColorSet()
            else
                kb.setButtonColor(255, 255, 255, 255, true)
            if (!isLoadSceneing)
                isEdited = true
            kvuiproc.uiprocSwitch.setLayerConfig(layerList)
        }
    }

    // A new preset source of the selected layer on the home page: its
    // camera for the joystick, and the F-key LEDs with the tally.
    function f_presetSourceChanged(layer, source) {
        if (!isLoadSceneing)
            isEdited = true
        if (!publicForm.isMainForm || isShowAllPreview || layerList[layer] !== 2)
            return
        kvuiproc.uiprocSys.setPTZConfig(source + 1, ptzIpList)
        keyBoardFunc.f_Key_F_ColorSet()
    }

    Connections {
        target: mainWindow
        function onLayerPstAChanged() { bar.f_presetSourceChanged(UiprocEnum.E_LAYER_LAYERA, layerPstA) }
        function onLayerPstBChanged() { bar.f_presetSourceChanged(UiprocEnum.E_LAYER_LAYERB, layerPstB) }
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
