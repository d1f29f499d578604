import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// The chroma key page: OFF and three colour presets, and the hue window
// (Max, Min, Margin). Every accepted change sends the whole key as ten
// numbers joined by "-"; Max is never sent below Min.
FlatMenuForm {
    id: form
    objectName: "MenuForm_Cutout"

    // Tile index 0 OFF, 1 orange, then blue and green (green and blue in the
    // Tisk variant); the index is the preset code sent.
    readonly property var presets: gIsTisk ? [null, [400, 176, 200], [1232, 560, 200], [1984, 1600, 200]]
                                           : [null, [400, 176, 200], [1984, 1600, 200], [1232, 560, 200]]
    readonly property var swatches: gIsTisk ? ["", "#FF8000", "#00C000", "#0060FF"]
                                            : ["", "#FF8000", "#0060FF", "#00C000"]
    readonly property var rowNames: [qsTr("Max"), qsTr("Min"), qsTr("Margin")]
    readonly property var rowMaxima: [2880, 2880, 1024]

    property bool dskOn: false
    property int currentIndex: 0
    property int configEdit1: 1232
    property int configEdit2: 560
    property int configEdit3: 200
    // The row the ZOOM keys move (non-Tisk).
    property int selectedRow: 0
    // "-"/"+" and ZOOM auto-repeat: the row, its direction and the repeats.
    property int repeatRow: -1
    property bool repeatUp: true
    property int repeatCount: 0
    // Tisk: the knob focus (currentPageIndex) runs over the two colour tiles,
    // the three rows and Reset; a row in slider mode follows the knob.
    readonly property int knobLast: 5
    property int sliderRow: -1

    Component.onCompleted: kvuiproc.uiprocScene.getDskPara()

    Connections {
        target: kvuiproc.uiprocScene
        function onUpdateDskInfo(args) { form.f_takeReport(args) }
    }

    function f_value(row) {
        return row === 0 ? configEdit1 : (row === 1 ? configEdit2 : configEdit3)
    }
    function f_setValue(row, v) {
        v = Math.max(0, Math.min(rowMaxima[row], Math.round(v)))
        if (row === 0)
            configEdit1 = v
        else if (row === 1)
            configEdit2 = v
        else
            configEdit3 = v
    }

    function f_text() {
        return [dskOn ? 1 : 0, currentIndex, 0, 0, configEdit1, 0, configEdit2, 0, configEdit3, 0].join("-")
    }

    // Sends the key unless Max lies below Min; then makes layer B the edited layer.
    function f_send() {
        if (configEdit1 < configEdit2)
            return false
        kvuiproc.uiprocScene.setDskPara(f_text())
        if (layerList[UiprocEnum.E_LAYER_LAYERB] !== 2)
            gKeyBoardFunc.f_layerBtnClick(UiprocEnum.E_LAYER_LAYERB, false)
        return true
    }

    function f_applyPreset() {
        var p = presets[currentIndex]
        if (!p)
            return
        configEdit1 = p[0]
        configEdit2 = p[1]
        configEdit3 = p[2]
    }

    function f_chooseTile(index) {
        currentIndex = index
        dskOn = index !== 0
        f_applyPreset()
        f_send()
    }

    function f_reset() {
        f_applyPreset()
        f_send()
    }

    function f_takeReport(args) {
        var f = String(args).split("-").map(function (t) { return parseInt(t, 10) })
        if (f.length < 10 || f.some(isNaN))
            return
        dskOn = f[0] === 1
        currentIndex = dskOn ? Math.max(0, Math.min(3, f[1])) : 0
        configEdit1 = uiProc.combineTwoByte(f[5], f[4])
        configEdit2 = uiProc.combineTwoByte(f[7], f[6])
        configEdit3 = uiProc.combineTwoByte(f[9], f[8])
        if (gIsTisk)
            currentPageIndex = Math.max(0, currentIndex - 2)
    }

    // One step of a held "-"/"+" (or ZOOM key): 1 for the first six, 10 to
    // the twelfth, 40 after. Min stops at Max while it rises.
    function f_repeatStep() {
        repeatCount += 1
        var step = repeatCount <= 6 ? 1 : (repeatCount <= 12 ? 10 : 40)
        var next = f_value(repeatRow) + (repeatUp ? step : -step)
        if (repeatRow === 1 && repeatUp)
            next = Math.min(next, configEdit1)
        f_setValue(repeatRow, next)
    }
    function f_startRepeat(row, up) {
        repeatRow = row
        repeatUp = up
        repeatCount = 0
        f_repeatStep()
        stepRepeat.start()
    }
    function f_endRepeat() {
        if (repeatRow < 0)
            return
        stepRepeat.stop()
        repeatRow = -1
        f_send()
    }

    Timer {
        id: stepRepeat
        interval: 150
        repeat: true
        onTriggered: form.f_repeatStep()
    }

    function f_knobStep(delta, value) {
        if (!gIsTisk || loaderMenu.item !== form)
            return
        if (sliderRow < 0) {
            currentPageIndex = Math.max(0, Math.min(knobLast, currentPageIndex + delta))
            return
        }
        var steps = value > 3 ? value * 10 : value
        f_setValue(sliderRow, f_value(sliderRow) + delta * steps)
        knobSettle.restart()
    }
    function f_knobMenuLeftClicked(value) { f_knobStep(-1, value) }
    function f_knobMenuRightClicked(value) { f_knobStep(1, value) }
    function f_btnEnter_Tisk_Clicked(type) {
        if (!gIsTisk || type !== 2 || gIsFormChanging)
            return
        var at = currentPageIndex
        if (at <= 1) {
            f_chooseTile(at + 2)
        } else if (at === knobLast) {
            f_reset()
        } else {
            if (knobSettle.running) {
                knobSettle.stop()
                f_send()
            }
            sliderRow = sliderRow === at - 2 ? -1 : at - 2
        }
    }

    // The knob's value goes out 300 ms after its last step.
    Timer {
        id: knobSettle
        interval: 300
        onTriggered: form.f_send()
    }

    function f_btnF_Clicked(key, type) {
        if (type !== 1)
            return
        var n = key - UiprocEnum.E_KEY_F1
        if (n === 0) {
            f_chooseTile(0)
        } else if (n <= 3) {
            f_chooseTile(n)
        } else if (n <= 6) {
            selectedRow = n - 4
            if (currentIndex === 0)
                return
            dskOn = true
            f_reset()
        } else {
            f_reset()
        }
    }

    function f_btnZOOM_OUT_Clicked(type) { f_zoom(true, type) }
    function f_btnZOOM_IN_Clicked(type) { f_zoom(false, type) }
    function f_zoom(up, type) {
        if (gIsTisk)
            return
        if (type === 1)
            f_startRepeat(selectedRow, up)
        else if (type === 2)
            f_endRepeat()
    }

    function f_btnChromaClicked(type) {
        if (type === 1)
            kvuiproc.uiprocScene.getDskPara()
    }

    // Joystick: a pure up (y negative) or left move selects the previous
    // row, a pure down or right move the next; then 300 ms of rest.
    function f_btn_Bar_XY_Clicked(type, x, y) {
        var step = gIsTisk ? 0 : f_joystickRowStep(type, x, y)
        if (step !== 0)
            selectedRow = Math.max(0, Math.min(2, selectedRow + step))
    }

    Column {
        spacing: 15
        Row {
            spacing: 16
            Repeater {
                model: 4
                FlatRectangle {
                    objectName: "cutoutTile" + index
                    width: 175
                    height: 200
                    radius: 10
                    visible: !gIsTisk || index >= 2
                    color: form.currentIndex === index ? publicColor.chromaKeyItemSelColor
                                                       : publicColor.chromaKeyItemColor
                    border.width: gIsTisk && form.currentPageIndex === index - 2 ? 8 : 0
                    FlatText {
                        x: 14
                        y: 8
                        text: gIsTisk ? index - 1 : index + 1
                        font.pixelSize: 28
                    }
                    Image {
                        visible: index === 0
                        anchors.centerIn: parent
                        source: "qrc:/pic/pic/cutout_power.png"
                    }
                    Rectangle {
                        visible: index !== 0
                        anchors.centerIn: parent
                        width: 80
                        height: 80
                        radius: 40
                        color: form.swatches[index] || "transparent"
                    }
                    FlatText {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: index === 0 ? qsTr("OFF") : (form.swatches[index] === "#FF8000" ? qsTr("orange")
                                                          : (form.swatches[index] === "#0060FF" ? qsTr("blue")
                                                                                                : qsTr("green")))
                    }
                    MouseArea {
                        anchors.fill: parent
                        onReleased: if (containsMouse) form.f_chooseTile(index)
                    }
                }
            }
        }
        Repeater {
            model: 3
            FlatRectangle {
                id: row
                objectName: "cutoutRow" + index
                width: 748
                height: 120
                radius: 10
                color: gIsTisk ? (form.sliderRow === index ? "#FF845ACB"
                                                           : form.currentPageIndex === index + 2 ? "#FF3A4044"
                                                                                                   : "#FF303437")
                               : form.selectedRow === index ? publicColor.chromaKeySubItemSelColor : "#FF303437"
                FlatText { x: 14; y: 8; text: (gIsTisk ? 3 : 5) + index; font.pixelSize: 24 }
                FlatText { x: 50; width: 140; height: parent.height; text: form.rowNames[index] }
                FlatButton {
                    objectName: "minus" + index
                    x: 190
                    y: 30
                    width: 60
                    height: 60
                    butText: "-"
                    onPress: form.f_startRepeat(index, false)
                    onRelease: form.f_endRepeat()
                }
                FlatSlider {
                    objectName: "slider" + index
                    x: 270
                    width: 300
                    anchors.verticalCenter: parent.verticalCenter
                    minimumValue: 0
                    maximumValue: form.rowMaxima[index]
                    stepSize: 1
                    value: form.f_value(index)
                    onValueChanged: if (pressed) form.f_setValue(index, value)
                    onPressedChanged: {
                        if (pressed) {
                            form.selectedRow = index
                        } else {
                            form.f_setValue(index, value)
                            form.f_send()
                        }
                    }
                    onSliderKnobPress: {
                        form.f_setValue(index, value)
                        form.f_send()
                    }
                }
                FlatButton {
                    objectName: "plus" + index
                    x: 590
                    y: 30
                    width: 60
                    height: 60
                    butText: "+"
                    onPress: form.f_startRepeat(index, true)
                    onRelease: form.f_endRepeat()
                }
                FlatText {
                    objectName: "value" + index
                    x: 660
                    width: 80
                    height: parent.height
                    text: form.f_value(index)
                }
            }
        }
        FlatRectangle {
            objectName: "cutoutResetRow"
            width: 748
            height: 120
            radius: 10
            color: gIsTisk && form.currentPageIndex === form.knobLast ? "#FF3A4044" : "#FF303437"
            FlatText { x: 14; y: 8; text: gIsTisk ? 6 : 8; font.pixelSize: 24 }
            FlatText { x: 50; height: parent.height; text: qsTr("Reset") }
            FlatButton {
                objectName: "resetButton"
                x: 420
                y: 20
                width: 300
                height: 80
                butText: qsTr("Reset")
                onClick: form.f_reset()
            }
        }
    }
}
