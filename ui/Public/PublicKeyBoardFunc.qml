import QtQuick 2.15

// The window's key functions that the layer bar, the key LEDs, the shortcut
// keys and standby carry out. Placeholders until those screens are built:
// each reports the request it received.
Item {
    id: keyboardFunc

    // name: the function called; args: its arguments.
    signal requested(string name, var args)

    // Layer bar: a click on layer `index` (closeAble: the click may close it).
    function f_layerBtnClick(index, closeAble) { requested("f_layerBtnClick", [index, closeAble]) }
    // Layer bar: a long press of a layer key (LAYER_1-6, PST_BG, PST_STILL, PST_LOGO).
    function f_layerBtnLongClick(key) { requested("f_layerBtnLongClick", [key]) }
    // Key LEDs: the F keys by the selected layer's sources.
    function f_Key_F_ColorSet() { requested("f_Key_F_ColorSet", []) }
    // Key LEDs: the scene keys of the Tisk panel.
    function f_setBrelPresetColor() { requested("f_setBrelPresetColor", []) }
    // Scene keys: VIEW key `view` held long asks to store the scene.
    function f_saveSceneByKey(view) { requested("f_saveSceneByKey", [view]) }
    // Shortcut keys: CUSTOM key released.
    function f_dealShortcutKey(key) { requested("f_dealShortcutKey", [key]) }
    // Shortcut keys: the backup-signal key's LED goes off.
    function f_closeBackupSignalLed() { requested("f_closeBackupSignalLed", []) }
    // Standby on or off.
    function f_dealStandbyFunc() { requested("f_dealStandbyFunc", []) }
}
