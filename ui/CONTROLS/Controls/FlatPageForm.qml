import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/Public/JoystickLib.js" as Joystick

// Base of every page: dispatches the panel's events to one overridable
// handler per key group. A handler does nothing unless the page overrides it.
Rectangle {
    id: page

    color: "transparent"

    property int currentPageIndex: 0
    property int maxPageCount: 8
    property int menuKnobType: 0
    property var pageForm: page
    // A slider under knob control takes the menu knob's detents in full.
    property bool isKeyItemSlider: false
    // Time between two menu-knob steps that pass.
    property int knobStepMs: 200
    property double lastKnobStepTime: 0

    // Key events: one handler per key group.
    function f_dealKeyPress_btn(key, type) {
        if (isWaiting || gIsFactoryTest)
            return
        if (key >= UiprocEnum.E_KEY_LAYER_1 && key <= UiprocEnum.E_KEY_LAYER_6)
            f_btnLayerClicked(key, type)
        else if (key >= UiprocEnum.E_KEY_AUDIO_MUTE_1 && key <= UiprocEnum.E_KEY_AUDIO_MUTE_6)
            f_btnAudio_Mute_Clicked(key, type)
        else if (key >= UiprocEnum.E_KEY_AUDIO_MONITOR_1 && key <= UiprocEnum.E_KEY_AUDIO_MONITOR_6)
            f_btnAudio_Monitor_Clicked(key, type)
        else if (key >= UiprocEnum.E_KEY_F1 && key <= UiprocEnum.E_KEY_F8)
            f_btnF_Clicked(key, type)
        else if (key === UiprocEnum.E_KEY_UP)
            f_btnUPClicked(type)
        else if (key === UiprocEnum.E_KEY_DOWN)
            f_btnDownClicked(type)
        else if (key === UiprocEnum.E_KEY_ONAIR)
            f_btnOnairClicked(type)
        else if (key === UiprocEnum.E_KEY_MENU)
            f_btnMenulicked(type)
        else if (key === UiprocEnum.E_KEY_TBAR_TOP)
            f_btnTbar_Top_Clicked(type)
        else if (key === UiprocEnum.E_KEY_TBAR_BOTTOM)
            f_btnTbar_Bottom_Clicked(type)
        else if (key >= UiprocEnum.E_KEY_HDMI_1 && key <= UiprocEnum.E_KEY_HDMI_4)
            f_btnHDMIClicked(key, type)
        else if (key === UiprocEnum.E_KEY_ZOOM_OUT)
            f_btnZOOM_OUT_Clicked(type)
        else if (key === UiprocEnum.E_KEY_ZOOM_IN)
            f_btnZOOM_IN_Clicked(type)
        else if (key === UiprocEnum.E_KEY_ENTER)
            f_btnEnterClicked(type)
        else if (key >= UiprocEnum.E_KEY_AFV_1 && key <= UiprocEnum.E_KEY_AFV_4)
            f_btnAFVClicked(key, type)
        else if (key >= UiprocEnum.E_KEY_VIEW_1 && key <= UiprocEnum.E_KEY_VIEW_SET)
            f_btnViewClicked(key, type)
        else if (key >= UiprocEnum.E_KEY_PIP_1 && key <= UiprocEnum.E_KEY_PIP_7)
            f_btnPIPClicked(key, type)
        else if (key === UiprocEnum.E_KEY_CHROMA)
            f_btnChromaClicked(type)
        else if (key === UiprocEnum.E_KEY_A)
            f_btnKeyAClicked(type)
        else if (key === UiprocEnum.E_KEY_B)
            f_btnKeyBClicked(type)
        else if (key >= UiprocEnum.E_KEY_CUSTOM_1 && key <= UiprocEnum.E_KEY_CUSTOM_10)
            f_btnCustomClicked(key, type)
        else if (key >= UiprocEnum.E_KEY_PGM_1 && key <= UiprocEnum.E_KEY_PGM_5)
            f_btnPGMClicked(key, type)
        else if (key === UiprocEnum.E_KEY_PGM_BG)
            f_btnPGM_BG_Clicked(type)
        else if (key === UiprocEnum.E_KEY_PGM_STILL)
            f_btnPGM_Still_Clicked(type)
        else if (key === UiprocEnum.E_KEY_PGM_LOGO)
            f_btnPGM_Logo_Clicked(type)
        else if (key === UiprocEnum.E_KEY_PGM_FTB)
            f_btnPGM_Ftb_Clicked(type)
        else if (key === UiprocEnum.E_KEY_CUT)
            f_btnCutClicked(type)
        else if (key === UiprocEnum.E_KEY_TAKE)
            f_btnTakeClicked(type)
        else if (key >= UiprocEnum.E_KEY_PST_1 && key <= UiprocEnum.E_KEY_PST_5)
            f_btnPSTClicked(key, type)
        else if (key === UiprocEnum.E_KEY_PST_BG)
            f_btnPST_BG_Clicked(type)
        else if (key === UiprocEnum.E_KEY_PST_STILL)
            f_btnPST_Still_Clicked(type)
        else if (key === UiprocEnum.E_KEY_PST_LOGO)
            f_btnPST_Logo_Clicked(type)
        else if (key === UiprocEnum.E_KEY_PST_FTB)
            f_btnPST_Ftb_Clicked(type)
        else if (key >= UiprocEnum.E_KEY_DURATION_1 && key <= UiprocEnum.E_KEY_DURATION_4)
            f_btnDurationClicked(key, type)
        else if (key >= UiprocEnum.E_KEY_EFFECT_1 && key <= UiprocEnum.E_KEY_EFFECT_4)
            f_btnEffectClicked(key, type)
        else if (key === UiprocEnum.E_KEY_RECORD)
            f_btnRecordClicked(type)
        else if (key === UiprocEnum.E_KEY_ENTER_FOCUS)
            f_btnEnter_FocusClicked(type)
        else if (key === UiprocEnum.E_KEY_ENTER_TISK)
            f_btnEnter_Tisk_Clicked(type)
    }

    // Menu knob (type 1 left, 0 right): one step at most every knobStepMs
    // unless a slider has the knob, which takes five or more detents double.
    function f_dealKnobMenu(type, value) {
        if (gIsFactoryTest || isWaiting)
            return
        menuKnobType = type
        if (!isKeyItemSlider) {
            var now = Date.now()
            if (now - lastKnobStepTime < knobStepMs)
                return
            lastKnobStepTime = now
            value = 1
        } else if (value >= 5) {
            value = value * 2
        }
        if (type === 1)
            f_knobMenuLeftClicked(value)
        else
            f_knobMenuRightClicked(value)
    }

    function f_dealKnobFocus(type, value) {
        if (gIsFactoryTest)
            return
        if (type === 1)
            f_knobFocusLeftClicked(value)
        else
            f_knobFocusRightClicked(value)
    }

    function f_dealBar(key, value) {
        if (!gIsFactoryTest)
            f_KnobAudioClicked(key, value)
    }

    function f_dealTbar(value) {
        if (!gIsFactoryTest)
            f_btnTbarClicked(value)
    }

    function f_dealBarXY(type, x, y) {
        if (!gIsFactoryTest)
            f_btn_Bar_XY_Clicked(type, x, y)
    }

    // Joystick on list pages: -1 for a pure up or left move (the previous
    // row), 1 for a pure down or right move (the next), 0 for a diagonal
    // move or while the 300 ms after the last row change run.
    property double joystickLockUntil: 0
    function f_joystickRowStep(type, x, y) {
        var step = Joystick.rowStep(type, x, y)
        if (step === 0 || Date.now() < joystickLockUntil)
            return 0
        joystickLockUntil = Date.now() + 300
        return step
    }

    function f_movePageIndex(delta) {
        var index = currentPageIndex + delta % maxPageCount
        currentPageIndex = Math.max(0, Math.min(maxPageCount - 1, index))
    }

    function f_knobMenuLeftClicked(value) { f_movePageIndex(-value) }
    function f_knobMenuRightClicked(value) { f_movePageIndex(value) }
    function f_knobFocusLeftClicked(value) { f_movePageIndex(-value) }
    function f_knobFocusRightClicked(value) { f_movePageIndex(value) }
    function f_KnobAudioClicked(key, value) {}
    function f_btnTbarClicked(value) {}
    function f_btn_Bar_XY_Clicked(type, x, y) {}

    function f_btnLayerClicked(key, type) {}
    function f_btnAudio_Mute_Clicked(key, type) {}
    function f_btnAudio_Monitor_Clicked(key, type) {}
    function f_btnF_Clicked(key, type) {}
    function f_btnUPClicked(type) {}
    function f_btnDownClicked(type) {}
    function f_btnOnairClicked(type) {}
    function f_btnMenulicked(type) {}
    function f_btnTbar_Top_Clicked(type) {}
    function f_btnTbar_Bottom_Clicked(type) {}
    function f_btnHDMIClicked(key, type) {}
    function f_btnZOOM_OUT_Clicked(type) {}
    function f_btnZOOM_IN_Clicked(type) {}
    function f_btnEnterClicked(type) {}
    function f_btnAFVClicked(key, type) {}
    function f_btnViewClicked(key, type) {}
    function f_btnPIPClicked(key, type) {}
    function f_btnChromaClicked(type) {}
    function f_btnKeyAClicked(type) {}
    function f_btnKeyBClicked(type) {}
    function f_btnCustomClicked(key, type) {}
    function f_btnPGMClicked(key, type) {}
    function f_btnPGM_BG_Clicked(type) {}
    function f_btnPGM_Still_Clicked(type) {}
    function f_btnPGM_Logo_Clicked(type) {}
    function f_btnPGM_Ftb_Clicked(type) {}
    function f_btnCutClicked(type) {}
    function f_btnTakeClicked(type) {}
    function f_btnPSTClicked(key, type) {}
    function f_btnPST_BG_Clicked(type) {}
    function f_btnPST_Still_Clicked(type) {}
    function f_btnPST_Logo_Clicked(type) {}
    function f_btnPST_Ftb_Clicked(type) {}
    function f_btnDurationClicked(key, type) {}
    function f_btnEffectClicked(key, type) {}
    function f_btnRecordClicked(type) {}
    function f_btnEnter_FocusClicked(type) {}
    function f_btnEnter_Tisk_Clicked(type) {}
}
