import QtQuick 2.15
import vesk_desktop 1.0

// The window's handling of the device's reports on layers A and B: the PIP
// model switching them on and off, and their sources and programme states.
// The source report also ends a T-bar take, so the tally may go out again.
// Reports that a setting took make the window ask for the layers again.
Item {
    id: reports

    // Layer entries after PIP model `model`: A and B on or off, a selected
    // layer stays selected.
    function f_layersForModel(list, model) {
        var K = UiprocEnum
        var aOn = model === 16 || model === 18 || (model !== 0 && (model < 16 || model > 19))
        var bOn = model === 17 || model === 18 || (model !== 0 && (model < 16 || model > 19))
        var next = list.slice()
        next[K.E_LAYER_LAYERA] = next[K.E_LAYER_LAYERA] === 2 ? 2 : aOn ? 1 : 0
        next[K.E_LAYER_LAYERB] = next[K.E_LAYER_LAYERB] === 2 ? 2 : bOn ? 1 : 0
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
            layerList = reports.f_layersForModel(layerList, model)
            sw.getLayerABInputInfo()
        }
        function onUpdatePstOrPgmPort(pstA, pstB, pgmA, pgmB, currentPst, currentPgm, isPgmAOpen, isPgmBOpen,
                                      isPstPIP, isPgmPIP) {
            layerPstA = pstA
            layerPstB = pstB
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
        function onUpdatePIPOnOff(index, onoff) { kvuiproc.uiprocSwitch.getLayerABInputInfo() }
        function onUpdateSetPIPModelFinish(model) {
            if (!publicForm.isPipSettingForm)
                kvuiproc.uiprocScene.getAllPstLayerParam()
        }
        function onUpdateSetPstInputInfoFinish(channel, index) {
            var layer = mainformLayerBar.f_selectedAB()
            if (layer >= 0)
                kvuiproc.uiprocScene.getLayerParam(layer)
        }
        function onUpdateSwitchMode() { windowKeys.f_restartTbarDelay() }
        function onUpdateCurrentLayerFull(aFull, bFull) {
            layerAFull = aFull
            layerBFull = bFull
        }
    }

    Connections {
        target: kvuiproc.uiprocInput
        // A new format on the selected layer's preset source changes its window.
        function onUpdateInputFormat(format, port) {
            var layer = mainformLayerBar.f_selectedAB()
            if (layer >= 0 && port === (layer === UiprocEnum.E_LAYER_LAYERA ? layerPstA : layerPstB))
                kvuiproc.uiprocScene.getLayerParam(layer)
        }
        function onSigTestChangeSourceIndex(source) {
            if (gIsTestVersion)
                mainformLayerBar.f_changeLayerSource(source)
        }
    }
}
