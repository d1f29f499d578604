import QtQuick 2.15
import vesk_desktop 1.0

// The window's key functions: layer keys, the F-key LEDs with the cameras'
// tally, the shortcut keys and standby, and the scene keys.
// Each reports the request it received.
Item {
    id: keyboardFunc

    // name: the function called; args: its arguments.
    signal requested(string name, var args)

    property alias shortcuts: shortcutKeys

    // Layer bar: a click on layer `index` (closeAble: the click may close it).
    function f_layerBtnClick(index, closeAble) {
        requested("f_layerBtnClick", [index, closeAble])
        mainformLayerBar.f_layerClick(index, closeAble)
    }

    // Layer bar: a long press of a layer key (LAYER_1-6, PST_BG, PST_STILL, PST_LOGO).
    function f_layerBtnLongClick(key) {
        requested("f_layerBtnLongClick", [key])
        var K = UiprocEnum
        var layer = key >= K.E_KEY_LAYER_1 && key <= K.E_KEY_LAYER_6 ? 6 - key
                  : key === K.E_KEY_PST_BG ? K.E_LAYER_BG : key === K.E_KEY_PST_STILL ? K.E_LAYER_STILL
                  : key === K.E_KEY_PST_LOGO ? K.E_LAYER_LOGO : -1
        if (layer < 0)
            return
        if (layerList[layer] !== 2)
            mainformLayerBar.f_layerClick(layer, true)
        isShowAllPreview = false
        windowNav.f_closeDialogs()
        if (layer === K.E_LAYER_BG) {
            if (!publicForm.isBgMaterialForm)
                publicForm.f_loadMaterialForm(K.E_SIGNAL_BACKGROUND)
        } else if (gIsTisk && (layer === K.E_LAYER_STILL || layer === K.E_LAYER_LOGO)) {
            publicForm.f_loadMaterialForm(layer === K.E_LAYER_STILL ? K.E_SIGNAL_STILL : K.E_SIGNAL_LOGO)
        } else {
            windowNav.f_loadMenu("qrc:/MenuForm_PIP.qml")
        }
    }

    // A refresh of the F keys was asked before start-up tick 2, which runs it.
    property bool fKeysAsked: false

    // Key LEDs: the F keys by the selected layer's sources, and the tally.
    function f_Key_F_ColorSet() {
        requested("f_Key_F_ColorSet", [])
        if (workTime < 2) {
            fKeysAsked = true
            return
        }
        fKeysAsked = false
        timerUpdateFKeyLight.restart()
        if (publicForm.isMainForm)
            windowNav.f_restartAutoReturn()
    }

    // A camera's tally: red on programme, green on preset, else off.
    function f_tallyOf(camera) {
        var K = UiprocEnum
        var aOn = layerList[K.E_LAYER_LAYERA] > 0, bOn = layerList[K.E_LAYER_LAYERB] > 0
        if ((camera === layerPgmA && isLayerPgmAOpen) || (camera === layerPgmB && isLayerPgmBOpen))
            return ptz_TALLY_LED_RED_ON
        if ((camera === layerPstA && aOn) || (camera === layerPstB && bOn))
            return ptz_TALLY_LED_GREEN_ON
        return ptz_TALLY_LED_OFF
    }

    function f_updateFKeyLight() {
        var K = UiprocEnum
        var kb = kvuiproc.uiprocDealKeyBoard
        var sel = currentLayerIndex
        if (sel === K.E_LAYER_BG || sel === K.E_LAYER_STILL || sel === K.E_LAYER_LOGO || sel === K.E_LAYER_TEXT) {
            // Each slot's state, and the slot shown in red (none while the
            // layer shows no user's slot, -1).
            var picture = sel === K.E_LAYER_BG ? backgroundIndex : sel === K.E_LAYER_STILL ? captionIndex
                        : sel === K.E_LAYER_LOGO ? logoIndex : 0
            var states = kvuiproc.uiprocInput.getSignalLightStateByLayerType(sel)
            for (var slot = 0; slot < 8; ++slot)
                kb.setButtonColorByState(K.E_KEY_F1 + slot, states["state" + (slot + 1)])
            if (picture >= 0 && picture < 8)
                kb.setButtonColorAndTypeByIndex(K.E_KEY_F1 + picture, "#FF0000", K.E_LED_LIGHT_RED, false)
        } else {
            for (var key = K.E_KEY_F1; key <= K.E_KEY_F8; ++key)
                kb.setButtonColor(key, 255, 255, 255)
            if (!(isTbarTake && !isTbarTakeFin)) {
                var tally = []
                for (var i = 0; i < ptzIpList.length; ++i) {
                    var state = f_tallyOf(i)
                    kvuiproc.uiprocCommu.setCameraIndex(i)
                    kvuiproc.uiprocCommu.setCameraColor(i, state, ptzIpList[i])
                    tally.push(state)
                }
                ptzTallyList = tally
            }
            if (layerList[K.E_LAYER_LAYERA] === 2)
                kb.setButtonColor(K.E_KEY_F1 + layerPstA, 0, 255, 0)
            else if (layerList[K.E_LAYER_LAYERB] === 2)
                kb.setButtonColor(K.E_KEY_F1 + layerPstB, 0, 255, 0)
            if (isLayerPgmAOpen)
                kb.setButtonColor(K.E_KEY_F1 + layerPgmA, 255, 0, 0)
            if (isLayerPgmBOpen)
                kb.setButtonColor(K.E_KEY_F1 + layerPgmB, 255, 0, 0)
        }
        kb.setButtonColor(255, 255, 255, 255, true)
    }

    Timer {
        id: timerUpdateFKeyLight
        interval: 200
        onTriggered: keyboardFunc.f_updateFKeyLight()
    }
    // Key LEDs: the scene keys of the Tisk panel.
    function f_setBrelPresetColor() {
        requested("f_setBrelPresetColor", [])
        sceneKeys.f_setBrelPresetColor()
    }
    // Scene keys: VIEW key `view` held long asks to store the scene.
    function f_saveSceneByKey(view) {
        requested("f_saveSceneByKey", [view])
        sceneKeys.f_saveSceneByKey(view)
    }
    // Shortcut keys: CUSTOM key released.
    function f_dealShortcutKey(key) {
        requested("f_dealShortcutKey", [key])
        shortcutKeys.f_dealShortcutKey(key)
    }
    // Shortcut keys: the backup-signal key's LED goes off.
    function f_closeBackupSignalLed() {
        requested("f_closeBackupSignalLed", [])
        shortcutKeys.f_closeBackupSignalLed()
    }
    // Standby on or off.
    function f_dealStandbyFunc() {
        requested("f_dealStandbyFunc", [])
        shortcutKeys.f_dealStandbyFunc()
    }

    PublicShortcutKeys {
        id: shortcutKeys
    }

    PublicSceneKeys {
        id: sceneKeys
    }
}
