import QtQuick 2.15

// A named slider row with its unit. While selected (not in the Tisk variant)
// the ZOOM keys step it every 150 ms from the press: steps 1-6 move one
// mStepSize, steps 7-12 ten, later steps forty; the release reports the side.
FlatRectangle {
    id: box

    property string title: ""
    property string unit: ""
    property real mMin: 0
    property real mMax: 100
    property real mValue: 0
    property real mStepSize: 1
    property bool isSel: false
    property int repeatMs: 150
    property int zoomSteps: 0
    property bool zoomAdd: true

    signal reducePress()
    signal addPress()
    signal sliderKnobPress()

    width: 748
    height: 120
    color: isSel ? "#FF00B578" : "#FF303437"
    radius: 10

    function f_step(isAdd, count) {
        var next = mValue + (isAdd ? 1 : -1) * count * mStepSize
        mValue = Math.max(mMin, Math.min(mMax, next))
    }

    // One step of a held ZOOM key.
    function f_zoomStep() {
        zoomSteps += 1
        f_step(zoomAdd, zoomSteps <= 6 ? 1 : (zoomSteps <= 12 ? 10 : 40))
    }

    // ZOOM_OUT (isAdd) and ZOOM_IN events of the page: press starts, release ends.
    function f_dealZoomKey(isAdd, type) {
        if (!isSel || gIsTisk)
            return
        if (type === 1) {
            zoomAdd = isAdd
            zoomSteps = 0
            f_zoomStep()
            zoomRepeat.start()
        } else if (type === 2 && zoomRepeat.running) {
            zoomRepeat.stop()
            if (zoomAdd)
                addPress()
            else
                reducePress()
        }
    }

    Timer {
        id: zoomRepeat
        interval: box.repeatMs
        repeat: true
        onTriggered: box.f_zoomStep()
    }

    FlatText {
        x: 20
        width: 220
        height: parent.height
        text: box.title
    }
    FlatSlider {
        id: slider
        x: 250
        width: 330
        anchors.verticalCenter: parent.verticalCenter
        minimumValue: box.mMin
        maximumValue: box.mMax
        stepSize: box.mStepSize
        value: box.mValue
        onValueChanged: box.mValue = value
        onPressedChanged: if (!pressed) box.sliderKnobPress()
    }
    FlatText {
        x: 600
        width: 140
        height: parent.height
        text: box.mValue + box.unit
        horizontalAlignment: Text.AlignRight
    }
}
