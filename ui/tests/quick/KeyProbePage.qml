import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// A menu page that records which of its key handlers the panel reached.
FlatMenuForm {
    property var got: []

    function f_got(name, args) {
        var list = got.slice()
        list.push(name + "(" + Array.prototype.slice.call(args).join(", ") + ")")
        got = list
    }

    function f_btnLayerClicked(key, type) { f_got("f_btnLayerClicked", arguments) }
    function f_btnAudio_Mute_Clicked(key, type) { f_got("f_btnAudio_Mute_Clicked", arguments) }
    function f_btnAudio_Monitor_Clicked(key, type) { f_got("f_btnAudio_Monitor_Clicked", arguments) }
    function f_btnF_Clicked(key, type) { f_got("f_btnF_Clicked", arguments) }
    function f_btnUPClicked(type) { f_got("f_btnUPClicked", arguments) }
    function f_btnDownClicked(type) { f_got("f_btnDownClicked", arguments) }
    function f_btnOnairClicked(type) { f_got("f_btnOnairClicked", arguments) }
    function f_btnMenulicked(type) { f_got("f_btnMenulicked", arguments) }
    function f_btnTbar_Top_Clicked(type) { f_got("f_btnTbar_Top_Clicked", arguments) }
    function f_btnTbar_Bottom_Clicked(type) { f_got("f_btnTbar_Bottom_Clicked", arguments) }
    function f_btnHDMIClicked(key, type) { f_got("f_btnHDMIClicked", arguments) }
    function f_btnZOOM_OUT_Clicked(type) { f_got("f_btnZOOM_OUT_Clicked", arguments) }
    function f_btnZOOM_IN_Clicked(type) { f_got("f_btnZOOM_IN_Clicked", arguments) }
    function f_btnEnterClicked(type) { f_got("f_btnEnterClicked", arguments) }
    function f_btnAFVClicked(key, type) { f_got("f_btnAFVClicked", arguments) }
    function f_btnViewClicked(key, type) { f_got("f_btnViewClicked", arguments) }
    function f_btnPIPClicked(key, type) { f_got("f_btnPIPClicked", arguments) }
    function f_btnChromaClicked(type) { f_got("f_btnChromaClicked", arguments) }
    function f_btnKeyAClicked(type) { f_got("f_btnKeyAClicked", arguments) }
    function f_btnKeyBClicked(type) { f_got("f_btnKeyBClicked", arguments) }
    function f_btnCustomClicked(key, type) { f_got("f_btnCustomClicked", arguments) }
    function f_btnPGMClicked(key, type) { f_got("f_btnPGMClicked", arguments) }
    function f_btnPGM_BG_Clicked(type) { f_got("f_btnPGM_BG_Clicked", arguments) }
    function f_btnPGM_Still_Clicked(type) { f_got("f_btnPGM_Still_Clicked", arguments) }
    function f_btnPGM_Logo_Clicked(type) { f_got("f_btnPGM_Logo_Clicked", arguments) }
    function f_btnPGM_Ftb_Clicked(type) { f_got("f_btnPGM_Ftb_Clicked", arguments) }
    function f_btnCutClicked(type) { f_got("f_btnCutClicked", arguments) }
    function f_btnTakeClicked(type) { f_got("f_btnTakeClicked", arguments) }
    function f_btnPSTClicked(key, type) { f_got("f_btnPSTClicked", arguments) }
    function f_btnPST_BG_Clicked(type) { f_got("f_btnPST_BG_Clicked", arguments) }
    function f_btnPST_Still_Clicked(type) { f_got("f_btnPST_Still_Clicked", arguments) }
    function f_btnPST_Logo_Clicked(type) { f_got("f_btnPST_Logo_Clicked", arguments) }
    function f_btnPST_Ftb_Clicked(type) { f_got("f_btnPST_Ftb_Clicked", arguments) }
    function f_btnDurationClicked(key, type) { f_got("f_btnDurationClicked", arguments) }
    function f_btnEffectClicked(key, type) { f_got("f_btnEffectClicked", arguments) }
    function f_btnRecordClicked(type) { f_got("f_btnRecordClicked", arguments) }
    function f_btnEnter_FocusClicked(type) { f_got("f_btnEnter_FocusClicked", arguments) }
    function f_btnEnter_Tisk_Clicked(type) { f_got("f_btnEnter_Tisk_Clicked", arguments) }
    function f_KnobAudioClicked(key, value) { f_got("f_KnobAudioClicked", arguments) }
    function f_btnTbarClicked(value) { f_got("f_btnTbarClicked", arguments) }
    function f_knobMenuLeftClicked(value) { f_got("f_knobMenuLeftClicked", arguments) }
    function f_knobMenuRightClicked(value) { f_got("f_knobMenuRightClicked", arguments) }
}
