import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public/SettingsLib.js" as SettingsLib

// Display: screen and key brightness 0-100. An arrow held steps by 1, then
// repeats after 300 ms and every 100 ms, by 2 from the 9th repeat and by 5
// from the 15th; the value is sent on release (ZOOM keys: 300 ms after).
FlatMenuForm {
    id: form
    objectName: "MenuForm_Setting_System"

    property int selRow: 0
    property var values: [screenBright, keyBright]
    property int heldRow: -1
    property int heldDelta: 0
    property int repeats: 0

    function f_value(row) { return values[row] }

    function f_step(row, delta) {
        var next = values.slice()
        next[row] = SettingsLib.clampPercent(next[row] + delta)
        values = next
    }

    function f_send(row) {
        var value = Math.round(values[row])
        if (row === 0) {
            screenBright = value
            kvuiproc.uiprocSys.setDisplayBrightness(value)
        } else {
            keyBright = value
            kvuiproc.uiprocDealKeyBoard.setButtonBrightness(value)
            kvuiproc.uiprocSys.setKeyBrightness(value)
        }
    }

    function f_arrowPress(row, direction) {
        selRow = row
        heldRow = row
        heldDelta = direction
        repeats = 0
        f_step(row, direction)
        repeatTimer.interval = 300
        repeatTimer.restart()
    }

    function f_arrowRelease(sendNow) {
        repeatTimer.stop()
        if (heldRow < 0)
            return
        if (sendNow)
            f_send(heldRow)
        else
            keySendTimer.restart()
        heldRow = -1
    }

    // ZOOM OUT raises, ZOOM IN lowers the selected row.
    function f_zoom(direction, type) {
        if (type === 1)
            f_arrowPress(selRow, direction)
        else if (type === 2)
            f_arrowRelease(false)
    }
    function f_btnZOOM_OUT_Clicked(type) { f_zoom(1, type) }
    function f_btnZOOM_IN_Clicked(type) { f_zoom(-1, type) }

    // The joystick (not Tisk): up or left selects the first row, down or right the second.
    function f_btn_Bar_XY_Clicked(type, x, y) {
        var step = gIsTisk ? 0 : f_joystickRowStep(type, x, y)
        if (step !== 0)
            selRow = Math.max(0, Math.min(1, selRow + step))
    }

    // Tisk: the knob moves the selected row by its detents (ten times as far
    // beyond 3 at once); the value goes out 300 ms after the last step.
    isKeyItemSlider: true
    function f_knobStep(delta, value) {
        if (!gIsTisk || loaderMenu.item !== form)
            return
        selRow = Math.max(0, Math.min(1, selRow))
        f_step(selRow, delta * (value > 3 ? value * 10 : value))
        keySendTimer.restart()
    }
    function f_knobMenuLeftClicked(value) { f_knobStep(-1, value) }
    function f_knobMenuRightClicked(value) { f_knobStep(1, value) }

    Timer {
        id: repeatTimer
        objectName: "repeatTimer"
        repeat: true
        onTriggered: {
            interval = 100
            form.repeats += 1
            form.f_step(form.heldRow, form.heldDelta * SettingsLib.repeatStep(form.repeats))
        }
    }
    Timer {
        id: keySendTimer
        objectName: "keySendTimer"
        interval: 300
        onTriggered: form.f_send(form.selRow)
    }

    Column {
        width: parent.width
        spacing: 10
        Repeater {
            model: [QT_TR_NOOP("Screen Brightness"), QT_TR_NOOP("Keyboard Brightness")]
            FlatRectangle {
                objectName: "displayRow" + (index + 1)
                width: parent.width
                height: 200
                radius: 10
                color: form.selRow === index ? "#FF3A4244" : "#FF23292B"
                FlatText { x: 24; y: 10; width: 60; height: 60; text: index + 1; color: "#a0a0a4" }
                FlatText {
                    x: 100; y: 10; width: 400; height: 60
                    horizontalAlignment: Text.AlignLeft
                    text: qsTr(modelData)
                }
                FlatText {
                    objectName: "displayValue" + (index + 1)
                    x: parent.width - 130; y: 10; width: 100; height: 60
                    text: Math.round(form.values[index])
                }
                FlatButton {
                    objectName: "displayDown" + (index + 1)
                    x: 20; y: 100; width: 80; height: 80
                    butText: "<"
                    onPress: form.f_arrowPress(index, -1)
                    onRelease: form.f_arrowRelease(true)
                }
                FlatText { x: 110; y: 100; width: 60; height: 80; text: "0"; color: "#a0a0a4" }
                Rectangle {
                    x: 180; y: 136; width: parent.width - 360; height: 8
                    color: "#FF303437"
                    Rectangle { width: parent.width * form.values[index] / 100; height: parent.height; color: "#FF00B578" }
                    MouseArea {
                        objectName: "displaySlider" + (index + 1)
                        anchors.fill: parent
                        anchors.margins: -30
                        function f_at(mx) {
                            var next = form.values.slice()
                            next[index] = SettingsLib.clampPercent(Math.round(100 * (mx - 30) / (width - 60)))
                            form.values = next
                        }
                        onPressed: { form.selRow = index; f_at(mouse.x) }
                        onPositionChanged: f_at(mouse.x)
                        onReleased: form.f_send(index)
                    }
                }
                FlatText { x: parent.width - 170; y: 100; width: 60; height: 80; text: "100"; color: "#a0a0a4" }
                FlatButton {
                    objectName: "displayUp" + (index + 1)
                    x: parent.width - 100; y: 100; width: 80; height: 80
                    butText: ">"
                    onPress: form.f_arrowPress(index, 1)
                    onRelease: form.f_arrowRelease(true)
                }
            }
        }
    }
}
