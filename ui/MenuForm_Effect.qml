import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// The switch mode page: operation mode (direct or T-bar) and the transition
// time. The time is kept in tenths of a second so that what is sent is whole.
FlatMenuForm {
    id: form
    objectName: "MenuForm_Effect"

    readonly property int maxTenths: 50
    property int timeTenths: 0
    property int currentIndexSub: -1
    // ZOOM auto-repeat: repeats counted (stays at 15) and the step in tenths.
    property int pressTimes: 0
    property int valueSpace: 1
    property bool zoomUp: true
    // Tisk: the knob focus over [Mode, Time] and slider editing on Time.
    property int focusRow: 0
    property bool sliderEditing: false

    Component.onCompleted: {
        kvuiproc.uiprocTrans.getEffectTime()
        kvuiproc.uiprocTrans.getWorkModel()
    }

    Connections {
        target: kvuiproc.uiprocTrans
        function onUpdateEffectTime(value) {
            form.timeTenths = Math.max(0, Math.min(form.maxTenths, value))
            effectTime = value
        }
        function onUpdateWorkModel(index) { effectMode = index }
    }

    function f_setMode(mode) {
        publicFunc.f_dealChangeOperationMode(mode)
    }

    function f_setTenths(tenths) {
        timeTenths = Math.max(0, Math.min(maxTenths, tenths))
    }

    function f_sendTime() {
        effectTime = timeTenths
        kvuiproc.uiprocTrans.setEffectTimeConfig(timeTenths)
        kvuiproc.uiprocTrans.setEffectTime(timeTenths * 100)
    }

    function f_btnF_Clicked(key, type) {
        if (key === UiprocEnum.E_KEY_F1 && type === 1)
            f_setMode(1 - effectMode)
    }

    function f_zoom(up, type) {
        if (gIsTisk && focusRow !== 1)
            return
        if (type === 1) {
            zoomUp = up
            pressTimes = 0
            valueSpace = 1
            f_setTenths(timeTenths + (up ? 1 : -1))
            zoomRepeat.interval = 300
            zoomRepeat.restart()
        } else if (type === 2 && zoomRepeat.running) {
            zoomRepeat.stop()
            f_sendTime()
        }
    }
    function f_btnZOOM_OUT_Clicked(type) { f_zoom(true, type) }
    function f_btnZOOM_IN_Clicked(type) { f_zoom(false, type) }

    Timer {
        id: zoomRepeat
        objectName: "zoomRepeat"
        repeat: true
        onTriggered: {
            interval = 100
            form.pressTimes = Math.min(15, form.pressTimes + 1)
            form.valueSpace = form.pressTimes <= 8 ? 1 : (form.pressTimes <= 14 ? 2 : 5)
            form.f_setTenths(form.timeTenths + (form.zoomUp ? form.valueSpace : -form.valueSpace))
        }
    }

    // Tisk: the knob moves the focus, or the slider while it is edited.
    function f_knobStep(delta, value) {
        if (!gIsTisk || !loaderMenu.item || loaderMenu.item !== form)
            return
        if (sliderEditing) {
            timeSlider.f_setSliderValue(delta > 0, value > 3 ? value * 10 : value)
            return
        }
        focusRow = Math.max(0, Math.min(1, focusRow + delta))
    }
    function f_knobMenuLeftClicked(value) { f_knobStep(-1, value) }
    function f_knobMenuRightClicked(value) { f_knobStep(1, value) }
    function f_btnEnter_Tisk_Clicked(type) {
        if (!gIsTisk || type !== 2 || gIsFormChanging)
            return
        if (currentIndexSub === focusRow) {
            currentIndexSub = -1
            sliderEditing = false
            return
        }
        currentIndexSub = focusRow
        if (focusRow === 0)
            f_setMode(1 - effectMode)
        else
            sliderEditing = true
    }

    Column {
        spacing: 15
        FlatRectangle {
            width: 748
            height: 150
            radius: 10
            color: gIsTisk && form.focusRow === 0 ? "#FF3A4044" : "#FF23292B"
            FlatText { x: 20; y: 12; text: "1"; color: publicColor.mainMenuEffectColor }
            FlatText { x: 60; y: 12; text: qsTr("Mode") }
            Row {
                x: 60
                y: 70
                spacing: 20
                Repeater {
                    model: [qsTr("Fast"), qsTr("T-Bar")]
                    FlatButton {
                        objectName: "modeButton" + index
                        width: 300
                        height: 64
                        butText: modelData
                        backColor: effectMode === index ? "#00B578" : "#FF303437"
                        onClick: form.f_setMode(index)
                    }
                }
            }
        }
        FlatRectangle {
            width: 748
            height: 180
            radius: 10
            color: gIsTisk && form.focusRow === 1 ? "#FF3A4044" : "#FF23292B"
            FlatText { x: 20; y: 12; text: "2"; color: publicColor.mainMenuEffectColor }
            FlatText { x: 60; y: 12; text: qsTr("Time") }
            FlatText {
                objectName: "timeText"
                x: 600
                y: 12
                text: (form.timeTenths / 10).toFixed(1) + "s"
            }
            FlatSlider {
                id: timeSlider
                objectName: "timeSlider"
                x: 60
                y: 90
                width: 620
                minimumValue: 0
                maximumValue: 5
                stepSize: 0.1
                value: form.timeTenths / 10
                lmScale: ["0", "1", "2", "3", "4", "5"]
                onValueChanged: form.timeTenths = Math.round(value * 10)
                onPressedChanged: if (!pressed) form.f_sendTime()
                onSliderKnobPress: form.f_sendTime()
            }
        }
    }
}
