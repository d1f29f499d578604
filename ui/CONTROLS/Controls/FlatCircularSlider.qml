import QtQuick 2.15

// Arc slider with - and + buttons. The ZOOM keys (not in the Tisk variant)
// step it by valueSpace; each held stage (4, 8, 16) steps and then grows the
// step by 5, 10 or 20, until the slider is created again.
FlatRectangle {
    id: slider

    property real minValue: 0
    property real maxValue: 100
    property real value: 0
    property real valueSpace: 1
    property string typeName: "Hz"
    property bool isShowPercent: false
    property bool isShowDecimal: false
    property int repeatDelayMs: 300
    property int repeatMs: 100
    property bool repeatAdd: true
    // Text shown instead of the built-in value text when not empty.
    property string shownText: ""

    signal sliderChangedFinished()
    signal sliderClicked()

    width: 300
    height: 300
    radius: width / 2
    color: "transparent"

    function f_step(isAdd, amount) {
        value = Math.max(minValue, Math.min(maxValue, value + (isAdd ? amount : -amount)))
    }

    function f_dealZoomKey(isAdd, type) {
        if (gIsTisk)
            return
        if (type === 1) {
            f_step(isAdd, valueSpace)
        } else if (type === 4 || type === 8 || type === 16) {
            f_step(isAdd, valueSpace)
            valueSpace += type === 4 ? 5 : (type === 8 ? 10 : 20)
        }
    }

    // The knob: valueSpace per detent.
    function f_dealKnob(isAdd, detents) {
        f_step(isAdd, valueSpace * detents)
    }

    function f_displayText() {
        if (isShowPercent)
            return Math.round((value - minValue) * 100 / Math.max(1, maxValue - minValue)) + "%"
        return (isShowDecimal ? (value / 10).toFixed(1) : Math.round(value)) + typeName
    }

    onValueChanged: arc.requestPaint()

    Canvas {
        id: arc
        anchors.fill: parent
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            var r = width / 2 - 12
            var from = 0.75 * Math.PI, span = 1.5 * Math.PI
            var part = (slider.value - slider.minValue) / Math.max(1, slider.maxValue - slider.minValue)
            ctx.lineWidth = 16
            ctx.lineCap = "round"
            ctx.strokeStyle = "#44484C"
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, from, from + span)
            ctx.stroke()
            ctx.strokeStyle = "#00B578"
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, from, from + span * part)
            ctx.stroke()
        }
    }

    FlatText {
        anchors.centerIn: parent
        objectName: "valueText"
        text: slider.shownText !== "" ? slider.shownText : slider.f_displayText()
        font.pixelSize: 48
        horizontalAlignment: Text.AlignHCenter
    }

    MouseArea {
        anchors.centerIn: parent
        width: parent.width / 2
        height: parent.height / 2
        onClicked: slider.sliderClicked()
    }

    Timer {
        id: repeatTimer
        interval: slider.repeatDelayMs
        repeat: true
        onTriggered: {
            interval = slider.repeatMs
            slider.f_step(slider.repeatAdd, slider.valueSpace)
        }
    }

    function f_buttonPressed(isAdd) {
        repeatAdd = isAdd
        f_step(isAdd, valueSpace)
        repeatTimer.interval = repeatDelayMs
        repeatTimer.start()
    }

    function f_buttonReleased() {
        repeatTimer.stop()
        sliderChangedFinished()
    }

    FlatButton {
        objectName: "reduceButton"
        width: 80
        height: 80
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        butText: "-"
        butTextSize: 48
        onPress: slider.f_buttonPressed(false)
        onRelease: slider.f_buttonReleased()
    }
    FlatButton {
        objectName: "addButton"
        width: 80
        height: 80
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        butText: "+"
        butTextSize: 48
        onPress: slider.f_buttonPressed(true)
        onRelease: slider.f_buttonReleased()
    }
}
