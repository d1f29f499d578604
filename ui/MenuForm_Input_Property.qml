import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// The input property page: brightness, saturation, contrast and the colour
// gains of one HDMI input, and the switch of its colour adjustment. Every
// change sends all six values for the shown input.
FlatMenuForm {
    id: form
    objectName: "MenuForm_Input_Property"

    readonly property var rowNames: [qsTr("Brightness"), qsTr("Saturation"), qsTr("Contrast"), qsTr("Red"),
        qsTr("Green"), qsTr("Blue")]
    readonly property var rowMaxima: [100, 100, 100, 255, 255, 255]
    readonly property var resetValues: [50, 50, 50, 128, 128, 128]
    readonly property var recordKeys: ["brightness", "saturation", "contrast", "r", "g", "b"]
    property int currentInputIndex: 0
    property var values: [0, 0, 0, 0, 0, 0]
    property bool colorOn: false
    property int selectedRow: 0
    // Arrow auto-repeat and the ZOOM step.
    property int repeatRow: -1
    property int repeatDelta: 0
    property int zoomStep: 1
    property bool zoomUp: true
    // Tisk: the knob focus (currentPageIndex) runs over Input, Switch, the
    // six rows and Reset; a row in slider mode follows the knob.
    readonly property int knobLast: 8
    property int sliderRow: -1

    maxPageCount: 9

    Component.onCompleted: kvuiproc.uiprocInput.getInPropertyForDev(0)

    Connections {
        target: kvuiproc.uiprocInput
        function onSigInputProperty(nInputIndex, jsonObj) {
            if (nInputIndex !== form.currentInputIndex)
                return
            form.values = form.recordKeys.map(function (k, i) {
                return Math.max(0, Math.min(form.rowMaxima[i], parseInt(jsonObj[k], 10) || 0))
            })
            form.colorOn = parseInt(jsonObj.colorOnOff, 10) === 1
        }
    }
    Connections {
        target: cmbListView
        function onCurSelIndexChanged(parentId, index) {
            if (parentId === 0)
                form.f_showInput(index)
        }
    }

    function f_showInput(index) {
        if (index < 0 || index > 3)
            return
        currentInputIndex = index
        kvuiproc.uiprocInput.getInPropertyForDev(index)
    }

    function f_setValue(row, v) {
        var list = values.slice()
        list[row] = Math.max(0, Math.min(rowMaxima[row], Math.round(v)))
        values = list
    }

    function f_send() {
        var v = values
        kvuiproc.uiprocInput.setInPropetyInfo(currentInputIndex, v[0], v[1], v[2], v[3], v[4], v[5])
    }

    function f_reset() {
        values = resetValues.slice()
        f_send()
    }

    function f_toggleSwitch() {
        colorOn = !colorOn
        kvuiproc.uiprocInput.setInPropetyInfo(currentInputIndex, {"colorOnOff": colorOn ? 1 : 0})
    }

    function f_openChooser() {
        cmbListView.f_init(0, qsTr("Input"), ["HDMI1", "HDMI2", "HDMI3", "HDMI4"], currentInputIndex)
    }

    // Arrow buttons: one step at once, then every 100 ms after 300 ms; sent on release.
    function f_arrowPress(row, delta) {
        repeatRow = row
        repeatDelta = delta
        f_setValue(row, values[row] + delta)
        arrowRepeat.interval = 300
        arrowRepeat.restart()
    }
    function f_arrowRelease() {
        if (repeatRow < 0)
            return
        arrowRepeat.stop()
        repeatRow = -1
        f_send()
    }
    Timer {
        id: arrowRepeat
        repeat: true
        onTriggered: {
            interval = 100
            form.f_setValue(form.repeatRow, form.values[form.repeatRow] + form.repeatDelta)
        }
    }

    // ZOOM keys on the selected row: the step grows with each held report
    // (type 4, 8, 16) and the value goes out 300 ms after the release.
    function f_zoom(up, type) {
        if (gIsTisk)
            return
        if (type === 1) {
            zoomUp = up
            zoomSend.stop()
        } else if (type === 4 || type === 8 || type === 16) {
            zoomStep += type === 4 ? 5 : (type === 8 ? 10 : 20)
        } else if (type === 2) {
            zoomSend.restart()
            return
        } else {
            return
        }
        f_setValue(selectedRow, values[selectedRow] + (up ? zoomStep : -zoomStep))
    }
    function f_btnZOOM_OUT_Clicked(type) { f_zoom(true, type) }
    function f_btnZOOM_IN_Clicked(type) { f_zoom(false, type) }
    Timer {
        id: zoomSend
        interval: 300
        onTriggered: {
            form.zoomStep = 1
            form.f_send()
        }
    }

    function f_knobStep(delta, value) {
        if (!gIsTisk || loaderMenu.item !== form)
            return
        if (sliderRow < 0) {
            currentPageIndex = Math.max(0, Math.min(knobLast, currentPageIndex + delta))
            return
        }
        f_setValue(sliderRow, values[sliderRow] + delta * (value > 3 ? value * 10 : value))
        knobSend.restart()
    }
    function f_knobMenuLeftClicked(value) { f_knobStep(-1, value) }
    function f_knobMenuRightClicked(value) { f_knobStep(1, value) }
    function f_btnEnter_Tisk_Clicked(type) {
        if (!gIsTisk || type !== 2 || gIsFormChanging)
            return
        var at = currentPageIndex
        if (at === 0) {
            f_openChooser()
        } else if (at === 1) {
            f_toggleSwitch()
        } else if (at === knobLast) {
            f_reset()
        } else {
            if (knobSend.running) {
                knobSend.stop()
                f_send()
            }
            sliderRow = sliderRow === at - 2 ? -1 : at - 2
        }
    }
    // The knob's value goes out 300 ms after its last step.
    Timer {
        id: knobSend
        interval: 300
        onTriggered: form.f_send()
    }

    function f_btn_Bar_XY_Clicked(type, x, y) {
        var step = gIsTisk ? 0 : f_joystickRowStep(type, x, y)
        if (step !== 0)
            selectedRow = Math.max(0, Math.min(5, selectedRow + step))
    }

    Column {
        spacing: 12
        FlatRectangle {
            width: 748
            height: 90
            radius: 10
            color: gIsTisk && form.currentPageIndex === 0 ? "#FF3A4044" : "#FF23292B"
            FlatText { x: 20; y: 8; text: "1"; font.pixelSize: 24 }
            FlatText { x: 60; height: parent.height; text: qsTr("Input") }
            FlatText {
                objectName: "inputName"
                x: 400
                width: 280
                height: parent.height
                horizontalAlignment: Text.AlignRight
                text: "HDMI" + (form.currentInputIndex + 1)
            }
            FlatText { x: 700; height: parent.height; text: ">" }
            MouseArea {
                anchors.fill: parent
                onClicked: form.f_openChooser()
            }
        }
        FlatRectangle {
            width: 748
            height: 90
            radius: 10
            color: gIsTisk && form.currentPageIndex === 1 ? "#FF3A4044" : "#FF23292B"
            FlatText { x: 20; y: 8; text: "2"; font.pixelSize: 24 }
            FlatText { x: 60; height: parent.height; text: qsTr("Switch") }
            FlatSwitch {
                objectName: "colorSwitch"
                x: 600
                anchors.verticalCenter: parent.verticalCenter
                checked: form.colorOn
                onClicked: {
                    form.f_toggleSwitch()
                    checked = Qt.binding(function () { return form.colorOn })
                }
            }
        }
        Repeater {
            model: 6
            FlatRectangle {
                objectName: "propertyRow" + index
                width: 748
                height: 80
                radius: 10
                color: gIsTisk ? (form.sliderRow === index ? "#FF845ACB"
                                                           : form.currentPageIndex === index + 2 ? "#FF3A4044"
                                                                                                   : "#FF23292B")
                               : form.selectedRow === index ? "#FF3A4044" : "#FF23292B"
                FlatText { x: 20; y: 8; text: index + 3; font.pixelSize: 24 }
                FlatText { x: 60; width: 170; height: parent.height; text: form.rowNames[index] }
                FlatButton {
                    objectName: "down" + index
                    x: 235
                    y: 15
                    width: 50
                    height: 50
                    butText: "<"
                    onPress: form.f_arrowPress(index, -1)
                    onRelease: form.f_arrowRelease()
                }
                FlatSlider {
                    objectName: "slider" + index
                    x: 300
                    width: 280
                    anchors.verticalCenter: parent.verticalCenter
                    minimumValue: 0
                    maximumValue: form.rowMaxima[index]
                    stepSize: 1
                    value: form.values[index]
                    onPressedChanged: {
                        if (pressed) {
                            form.selectedRow = index
                        } else {
                            form.f_setValue(index, value)
                            form.f_send()
                        }
                    }
                }
                FlatButton {
                    objectName: "up" + index
                    x: 595
                    y: 15
                    width: 50
                    height: 50
                    butText: ">"
                    onPress: form.f_arrowPress(index, 1)
                    onRelease: form.f_arrowRelease()
                }
                FlatNumberField {
                    objectName: "value" + index
                    x: 660
                    width: 80
                    height: parent.height
                    maximum: form.rowMaxima[index]
                    value: form.values[index]
                    onEntered: {
                        form.selectedRow = index
                        form.f_setValue(index, value)
                        form.f_send()
                    }
                }
            }
        }
        FlatRectangle {
            width: 748
            height: 80
            radius: 10
            color: gIsTisk && form.currentPageIndex === form.knobLast ? "#FF3A4044" : "#FF23292B"
            FlatText { x: 20; y: 8; text: "9"; font.pixelSize: 24 }
            FlatButton {
                objectName: "resetButton"
                x: 60
                y: 8
                width: 620
                height: 64
                butText: qsTr("Reset")
                onClick: form.f_reset()
            }
        }
    }
}
