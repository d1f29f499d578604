import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public/SettingsLib.js" as SettingsLib

// The scene loop page: the loop's switch and its spacing (5-60 s). The loop
// itself runs in the window (PublicScenes) and goes on when the page is left.
// On the Tisk panel the knob chooses the row; its push flips the switch on
// row 1 and puts row 2 in slider mode, where the knob steps the spacing,
// sent 300 ms after the last step.
FlatMenuForm {
    id: form
    objectName: "MenuForm_Setting_SceneLoop"

    readonly property int minSeconds: 5
    readonly property int maxSeconds: 60
    property int seconds: Math.max(minSeconds, Math.min(maxSeconds, sceneLoopTime))
    property int pressTimes: 0
    property int valueSpace: 1
    property bool zoomUp: true
    // Tisk: the row under the knob (0 switch, 1 spacing) and slider mode.
    property int knobRow: 0
    property bool sliderMode: false

    Component.onCompleted: {
        if (sceneLoopTime < minSeconds)
            f_sendSeconds()
        if (gIsTisk) {
            keyItemArray = [switchRow, spacingRow]
            f_focusKeyItem()
        }
    }
    // The row under the knob shows the knob's focus.
    onKnobRowChanged: keyItemIndex = knobRow

    function f_setSeconds(value) {
        seconds = Math.max(minSeconds, Math.min(maxSeconds, value))
    }

    function f_sendSeconds() {
        sceneLoopTime = seconds
        kvuiproc.uiprocScene.setSceneControlTime(seconds)
    }

    // ZOOM keys: a step at once, then every 100 ms after 300 ms,
    // larger steps the longer it is held; the value is sent on release.
    function f_step(up, type) {
        if (type === 1) {
            zoomUp = up
            pressTimes = 0
            valueSpace = 1
            f_setSeconds(seconds + (up ? 1 : -1))
            repeatTimer.interval = 300
            repeatTimer.restart()
        } else if (type === 2 && repeatTimer.running) {
            repeatTimer.stop()
            f_sendSeconds()
        }
    }
    // The ZOOM keys change the spacing; on the Tisk panel only on its row.
    function f_btnZOOM_OUT_Clicked(type) {
        if (!gIsTisk || knobRow === 1)
            f_step(true, type)
    }
    function f_btnZOOM_IN_Clicked(type) {
        if (!gIsTisk || knobRow === 1)
            f_step(false, type)
    }

    function f_knobMenuLeftClicked(value) { f_knob(-1) }
    function f_knobMenuRightClicked(value) { f_knob(1) }
    function f_knob(delta) {
        if (!gIsTisk)
            return
        if (sliderMode) {
            f_setSeconds(seconds + delta)
            knobSendTimer.restart()
        } else {
            knobRow = Math.max(0, Math.min(1, knobRow + delta))
        }
    }

    function f_btnEnter_Tisk_Clicked(type) {
        if (!gIsTisk || type !== 2)
            return
        if (knobRow === 0) {
            windowScenes.f_switch(!sceneLoopFlag)
            return
        }
        sliderMode = !sliderMode
        // Leaving slider mode sends a value still waiting at once.
        if (!sliderMode && knobSendTimer.running) {
            knobSendTimer.stop()
            f_sendSeconds()
        }
    }

    Timer {
        id: knobSendTimer
        interval: 300
        onTriggered: form.f_sendSeconds()
    }

    Timer {
        id: repeatTimer
        repeat: true
        onTriggered: {
            interval = 100
            form.pressTimes = Math.min(15, form.pressTimes + 1)
            form.valueSpace = form.pressTimes <= 8 ? 1 : (form.pressTimes <= 14 ? 2 : 5)
            form.f_setSeconds(form.seconds + (form.zoomUp ? form.valueSpace : -form.valueSpace))
        }
    }

    Column {
        spacing: 15
        FlatRectangle {
            id: switchRow
            objectName: "loopSwitchRow"
            width: 748
            height: 120
            radius: 10
            color: "#FF23292B"
            FlatText { x: 20; y: 30; text: "1"; color: publicColor.mainMenuEffectColor }
            FlatText { x: 60; y: 30; text: qsTr("Scene Loop") }
            FlatSwitch {
                objectName: "loopSwitch"
                x: 600
                y: 30
                checked: sceneLoopFlag
                onClicked: windowScenes.f_switch(checked)
            }
        }
        FlatRectangle {
            id: spacingRow
            objectName: "loopSpacingRow"
            width: 748
            height: 180
            radius: 10
            color: "#FF23292B"
            FlatText { x: 20; y: 12; text: "2"; color: publicColor.mainMenuEffectColor }
            FlatText { x: 60; y: 12; text: qsTr("Loop spacing") }
            FlatText {
                objectName: "secondsText"
                x: 600
                y: 12
                text: form.seconds + "s"
            }
            // The arrows step by 1, then faster the longer they are held;
            // the spacing goes out when an arrow is let go.
            FlatSlider {
                objectName: "secondsSlider"
                x: 120
                y: 90
                width: 500
                minimumValue: form.minSeconds
                maximumValue: form.maxSeconds
                stepSize: 1
                value: form.seconds
                lmScale: ["5S", "60S"]
                showArrows: true
                onValueChanged: form.f_setSeconds(Math.round(value))
                onPressedChanged: if (!pressed) form.f_sendSeconds()
                onReducePress: form.f_setSeconds(form.seconds - SettingsLib.repeatStep(arrowRepeats))
                onAddPress: form.f_setSeconds(form.seconds + SettingsLib.repeatStep(arrowRepeats))
                onArrowReleased: form.f_sendSeconds()
            }
        }
    }
}
