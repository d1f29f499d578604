import QtQuick 2.15
import vesk_desktop 1.0

// The window's handling of the device's reports on the layers: the PIP
// model switching A and B on and off, their sources and programme states
// (the source report also ends a T-bar take, so the tally may go out
// again), the finished sets and takes that call for a fresh read, the
// picture layers' records (background, logo, overlay: on flags, picture
// indexes, key LEDs), a view another client loaded and the layers another
// client switched or chose. The layer list follows the picture layers' on
// flags.
Item {
    id: reports

    // True while the device's report of the layers' sources is being taken
    // (not a source the operator chose).
    property bool isReportingSources: false

    // The picture layers: their on flag's name, record field, picture index,
    // layer key and home-tile refresh.
    readonly property var pictureLayers: {
        var K = UiprocEnum
        var m = {}
        m[K.E_LAYER_BG] = {"flag": "isBackgroundOpen", "record": "layerBg", "index": "backgroundIndex",
                           "changing": "isBackgroundIndexChanging", "key": K.E_KEY_LAYER_1,
                           "signal": K.E_SIGNAL_BACKGROUND, "tile": "f_updateBG"}
        m[K.E_LAYER_LOGO] = {"flag": "isLogoOpen", "record": "layerLogo", "index": "logoIndex",
                             "changing": "isLogoIndexChanging", "key": K.E_KEY_LAYER_4, "signal": K.E_SIGNAL_LOGO,
                             "tile": "f_updateLogo"}
        m[K.E_LAYER_STILL] = {"flag": "isCaptionOpen", "record": "layerStill", "index": "captionIndex",
                              "changing": "isCaptionIndexChanging", "key": K.E_KEY_LAYER_5,
                              "signal": K.E_SIGNAL_STILL, "tile": "f_updateStill"}
        return m
    }

    // The selected layer A or B, or -1.
    function f_selectedAB() {
        var K = UiprocEnum
        return currentLayerIndex === K.E_LAYER_LAYERA || currentLayerIndex === K.E_LAYER_LAYERB ? currentLayerIndex : -1
    }

    // A picture layer's record as the device reports it.
    function f_pictureLayerInfo(layer, record) {
        var p = pictureLayers[layer]
        if (!p || publicForm.isBgMaterialForm)
            return
        var K = UiprocEnum
        var info = mLayerInfo
        info[p.record] = record
        mLayerInfo = info
        mainWindow[p.index] = record.selIndex
        kvuiproc.uiprocInput.setSignalSource(p.signal, record.selIndex + 1)
        if (mainWindow[p.changing]) {
            mainWindow[p.changing] = false
            keyBoardFunc.f_Key_F_ColorSet()
        } else {
            var on = record.onOff === 1
            mainWindow[p.flag] = on
            reports.f_setEntry(layer, on ? 1 : 0)
            kvuiproc.uiprocDealKeyBoard.setButtonColorByIndex(p.key, on ? "#00FF00" : "#FFFFFF")
        }
        if (publicForm.isMainForm && !isShowAllPreview && currentMenuForm && currentMenuForm[p.tile])
            currentMenuForm[p.tile]()
        else if (currentLayerIndex === layer && isLayerScale)
            recPreview.f_updateLayer(record, true)
        if (isShowAllPreview && loaderBackground.item && loaderBackground.item.f_updateLayerA && currentLayerIndex === layer)
            loaderBackground.item.f_updateLayerA(record, true)
    }

    // Layer `layer` on (1) or off (0); a selected layer stays selected when on.
    function f_setEntry(layer, state) {
        var list = layerList.slice()
        var next = state === 0 ? 0 : list[layer] === 2 ? 2 : 1
        if (list[layer] === next)
            return
        list[layer] = next
        if (next === 0 && currentLayerIndex === layer)
            currentLayerIndex = -1
        layerList = list
    }

    // Layer `layer` becomes the selected one; the one selected before stays on.
    function f_selectEntry(layer) {
        var list = layerList.map(function (state) { return state === 2 ? 1 : state })
        list[layer] = 2
        currentLayerIndex = layer
        layerList = list
    }

    // A picture layer's on flag changed: the layer list follows, except
    // during a layer key's click (the click sets it) unless an FTB key was
    // pressed.
    function f_onFlagChanged(layer) {
        if (isLayerClickIng && !isFTBClick)
            return
        var on = mainWindow[pictureLayers[layer].flag]
        if (on && isOpenLayer) {
            isOpenLayer = false
            reports.f_selectEntry(layer)
        } else {
            reports.f_setEntry(layer, on ? 1 : 0)
        }
        if (layer === UiprocEnum.E_LAYER_LOGO)
            isFTBClick = false
    }

    // Taken once the change's own handling ended: a layer click that sets a
    // flag then sets the list itself.
    function f_backgroundFlagChanged() { reports.f_onFlagChanged(UiprocEnum.E_LAYER_BG) }
    function f_logoFlagChanged() { reports.f_onFlagChanged(UiprocEnum.E_LAYER_LOGO) }
    function f_captionFlagChanged() { reports.f_onFlagChanged(UiprocEnum.E_LAYER_STILL) }

    Connections {
        target: mainWindow
        function onIsBackgroundOpenChanged() { Qt.callLater(reports.f_backgroundFlagChanged) }
        function onIsLogoOpenChanged() { Qt.callLater(reports.f_logoFlagChanged) }
        function onIsCaptionOpenChanged() { Qt.callLater(reports.f_captionFlagChanged) }
    }

    // The layers as the device has them now: after a take, a source change,
    // a view load.
    function f_readLayers() {
        isFirstReadLayer = true
        kvuiproc.uiprocSwitch.getPIPmodel()
        kvuiproc.uiprocScene.getAllPstLayerParam()
    }

    // A view another client loaded (the window's own loads set loadViewIndex
    // first): the window follows it as its own load.
    function f_followViewLoad(index) {
        loadViewIndex = index
        isEdited = false
        keyBoardFunc.f_setBrelPresetColor()
        isLoadSceneing = true
        reports.f_readLayers()
        if (!publicForm.isBgMaterialForm)
            kvuiproc.uiprocScene.getAllMediaLayerParam()
        kvuiproc.uiprocScene.getDskPara()
    }

    Connections {
        target: kvuiproc.uiprocScene
        function onSigLayerInfo(layer, record) { reports.f_pictureLayerInfo(layer, record) }
        // The window's own loads set the view first.
        function onUpdateLoadSenceFinish(index) {
            if (loadViewIndex !== index)
                reports.f_followViewLoad(index)
        }
    }

    // A layer another client changed. The Tisk panel's own client selects
    // layers so: the layer becomes the selected one (not on the chroma key
    // page, which selects layer B itself). Otherwise the window follows
    // the device and leaves the picture layers' selection to the operator:
    // layers A and B are read again (the one the preset acts on is the
    // selected one), a picture layer's record is read (its on flag, its
    // picture and its key's LED).
    function f_followLayer(index) {
        var K = UiprocEnum
        if (gIsTisk) {
            if (!publicForm.isCutoutForm)
                mainformLayerBar.f_updateSelLayer(index)
        } else if (index === K.E_LAYER_LAYERA || index === K.E_LAYER_LAYERB) {
            reports.f_readLayers()
        } else if (pictureLayers[index]) {
            kvuiproc.uiprocScene.getLayerParam(index)
        }
    }

    Connections {
        target: kvuiproc.uiprocInput
        function onUpdateInputFormat(format, port) {
            var K = UiprocEnum
            var sel = reports.f_selectedAB()
            if (sel >= 0 && port === (sel === K.E_LAYER_LAYERA ? layerPstA : layerPstB))
                kvuiproc.uiprocScene.getLayerParam(sel)
        }
        function onSigTestChangeSourceIndex(source) {
            if (gIsTestVersion)
                mainformLayerBar.f_changeLayerSource(source)
        }
        function onSigUpdateSelectLayerIndex(index) { reports.f_followLayer(index) }
    }

    // Layer entries after PIP model `model`: A and B on or off, a selected
    // layer stays selected. When the layers are read again (after a take, a
    // T-bar or a view load) the model is the device's whole answer: a
    // selected layer it switches off goes off.
    function f_layersForModel(list, model, reread) {
        var K = UiprocEnum
        var aOn = model === 16 || model === 18 || (model !== 0 && (model < 16 || model > 19))
        var bOn = model === 17 || model === 18 || (model !== 0 && (model < 16 || model > 19))
        var next = list.slice()
        var entry = function (state, on) { return state === 2 && (on || !reread) ? 2 : on ? 1 : 0 }
        next[K.E_LAYER_LAYERA] = entry(next[K.E_LAYER_LAYERA], aOn)
        next[K.E_LAYER_LAYERB] = entry(next[K.E_LAYER_LAYERB], bOn)
        return next
    }

    // Layer entries when the device names layer `currentPst` (0 A, 1 B) as the
    // one the preset acts on: that layer is selected if it is on, the other not.
    function f_layersForCurrent(list, currentPst) {
        var K = UiprocEnum
        var next = list.map(function (state) { return state === 2 ? 1 : state })
        var chosen = currentPst === 0 ? K.E_LAYER_LAYERA : K.E_LAYER_LAYERB
        if (next[chosen] > 0)
            next[chosen] = 2
        return next
    }

    Connections {
        target: kvuiproc.uiprocSwitch
        function onUpdatePIPModel(model) {
            var sw = kvuiproc.uiprocSwitch
            if (model !== 0) {
                sw.setPIPmodelConfig(model)
                if (model < 16 || model > 19)
                    lastPIPMode = model
            }
            layerPIPCheck = model !== 0
            layerList = reports.f_layersForModel(layerList, model, isFirstReadLayer)
            if (currentLayerIndex >= 0 && layerList[currentLayerIndex] !== 2)
                currentLayerIndex = -1
            sw.getLayerABInputInfo()
        }
        function onUpdatePstOrPgmPort(pstA, pstB, pgmA, pgmB, currentPst, currentPgm, isPgmAOpen, isPgmBOpen,
                                      isPstPIP, isPgmPIP) {
            reports.isReportingSources = true
            layerPstA = pstA
            layerPstB = pstB
            reports.isReportingSources = false
            layerPgmA = pgmA
            layerPgmB = pgmB
            isLayerPgmAOpen = isPgmAOpen
            isLayerPgmBOpen = isPgmBOpen
            layerCurrentPst = currentPst
            if (isFirstReadLayer && (currentPst === 0 || currentPst === 1)) {
                var list = reports.f_layersForCurrent(layerList, currentPst)
                currentLayerIndex = list.indexOf(2)
                if (gIsTisk && currentLayerIndex < 0)
                    recPreview.f_setLayerVisible(false)
                // The selected layer's frame over the preset picture, from
                // its record as the re-read layers reported it.
                var at = currentLayerIndex === UiprocEnum.E_LAYER_LAYERA ? 0
                       : currentLayerIndex === UiprocEnum.E_LAYER_LAYERB ? 1 : -1
                if (at >= 0 && mLayerInfo.layerPstArr[at])
                    recPreview.f_updateLayer(mLayerInfo.layerPstArr[at], true)
                layerList = list
            }
            isTbarTake = false
            isTbarTakeFin = false
            isFirstReadLayer = false
            if (publicForm.isMainForm)
                keyBoardFunc.f_Key_F_ColorSet()
        }
        // Layer A (0) or B (1) switched on or off by another client: its
        // entry and key follow; a selected layer that goes off leaves the
        // preset view's frame. The sources are read again.
        function onUpdatePIPOnOff(index, onoff) {
            var K = UiprocEnum
            var layer = index === 0 ? K.E_LAYER_LAYERA : index === 1 ? K.E_LAYER_LAYERB : -1
            if (layer >= 0) {
                var wasSelected = currentLayerIndex === layer
                reports.f_setEntry(layer, onoff ? 1 : 0)
                if (wasSelected && currentLayerIndex !== layer)
                    recPreview.f_setLayerVisible(false)
            }
            kvuiproc.uiprocSwitch.getLayerABInputInfo()
        }
        function onUpdateSetPIPModelFinish(model) {
            if (!publicForm.isPipSettingForm)
                kvuiproc.uiprocScene.getAllPstLayerParam()
        }
        // A source set, by this window or by another client (the web page, a
        // remote client of the switcher): the sources are read again, so that
        // the F keys and the tally follow one this window did not choose.
        // The answer names a layer's source, not always the layer that changed.
        function onUpdateSetPstInputInfoFinish(channel, index) {
            kvuiproc.uiprocSwitch.getLayerABInputInfo()
            var sel = reports.f_selectedAB()
            if (sel >= 0)
                kvuiproc.uiprocScene.getLayerParam(sel)
        }
        function onUpdateSwitchMode() { windowKeys.f_restartTbarRead() }
        function onUpdateCurrentLayerFull(aFull, bFull) {
            layerAFull = aFull
            layerBFull = bFull
        }
    }
}
