import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// "Home Page": after how long without use the home page gives way to the
// multiview (OFF, 15 s to 60 s in steps of 15). Every change is the
// window's waitTime and is stored at once. The ZOOM keys step it and repeat
// while held; the menu knob steps it per detent. On the Tisk panel the push
// knob selects the row first.
FlatMenuForm {
    id: form
    objectName: "MenuForm_Preview"

    readonly property int stepSeconds: 15
    readonly property int maxSeconds: 60
    // The value shown: under 15 s the return is off.
    readonly property int seconds: waitTime < stepSeconds ? 0 : Math.min(maxSeconds, waitTime)
    // Tisk: the row has taken the knob and the ZOOM keys.
    property bool rowSelected: false
    readonly property bool takesSteps: !gIsTisk || rowSelected
    // A held ZOOM key: its direction, the first repeat after this, then every repeatMs.
    property int heldDirection: 0
    property int firstRepeatMs: 300
    property int repeatMs: 100

    Component.onCompleted: {
        if (!gIsTisk)
            return
        keyItemArray = [row]
        keyItemIndex = 0
        f_focusKeyItem()
    }

    function f_text(value) {
        return value < stepSeconds ? qsTr("OFF") : value + "s"
    }

    function f_set(value) {
        var next = Math.max(0, Math.min(maxSeconds, Math.round(value / stepSeconds) * stepSeconds))
        if (next === waitTime)
            return
        waitTime = next
        kvuiproc.uiprocSys.setWaitTime(next)
    }

    function f_step(steps) {
        f_set(seconds + steps * stepSeconds)
    }

    // ZOOM_OUT raises, ZOOM_IN lowers: a step at once, repeated while held.
    function f_zoom(direction, type) {
        if (!takesSteps)
            return
        if (type === windowKeys.typePress) {
            heldDirection = direction
            f_step(direction)
            repeatTimer.interval = firstRepeatMs
            repeatTimer.restart()
        } else if (type === windowKeys.typeRelease) {
            repeatTimer.stop()
            heldDirection = 0
        }
    }
    function f_btnZOOM_OUT_Clicked(type) { f_zoom(1, type) }
    function f_btnZOOM_IN_Clicked(type) { f_zoom(-1, type) }

    // The knob: a step per detent, ten per detent when more than 3 come at once.
    isKeyItemSlider: takesSteps
    function f_knob(direction, value) {
        if (takesSteps)
            f_step(direction * (value > 3 ? value * 10 : value))
    }
    function f_knobMenuLeftClicked(value) { f_knob(-1, value) }
    function f_knobMenuRightClicked(value) { f_knob(1, value) }
    function f_btnEnter_Tisk_Clicked(type) {
        if (gIsTisk && type === windowKeys.typeRelease)
            rowSelected = !rowSelected
    }

    Timer {
        id: repeatTimer
        objectName: "repeatTimer"
        repeat: true
        onTriggered: {
            interval = form.repeatMs
            form.f_step(form.heldDirection)
        }
    }

    FlatRectangle {
        id: row
        objectName: "previewRow"
        width: 748
        height: 256
        radius: 10
        color: form.rowSelected ? "#FF3A4244" : "#FF23292B"
        function f_dealItemClicked() {
            form.f_btnEnter_Tisk_Clicked(windowKeys.typeRelease)
        }
        FlatText { x: 24; y: 20; width: 60; height: 60; text: "1"; color: "#a0a0a4" }
        FlatText {
            x: 100; y: 20; width: 480; height: 60
            horizontalAlignment: Text.AlignLeft
            text: qsTr("Jump to pre monitoring")
        }
        FlatText {
            objectName: "previewValue"
            x: parent.width - 150; y: 20; width: 120; height: 60
            text: form.f_text(form.seconds)
        }
        FlatButton {
            objectName: "previewDown"
            x: 20; y: 120; width: 80; height: 80
            butText: "◄"
            onClick: form.f_step(-1)
        }
        FlatSlider {
            objectName: "previewSlider"
            x: 130; y: 146
            width: parent.width - 260
            minimumValue: 0
            maximumValue: form.maxSeconds
            stepSize: form.stepSeconds
            value: form.seconds
            lmScale: [qsTr("OFF"), "15s", "30s", "45s", "60s"]
            onValueChanged: if (pressed) form.f_set(value)
            onPressedChanged: if (!pressed) form.f_set(value)
        }
        FlatButton {
            objectName: "previewUp"
            x: parent.width - 100; y: 120; width: 80; height: 80
            butText: "►"
            onClick: form.f_step(1)
        }
    }
}
