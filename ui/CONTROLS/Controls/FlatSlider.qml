import "qrc:/Element/Element"
import QtQuick 2.15

// The slider of the pages. f_setSliderValue moves it by n steps (the knob);
// sliderKnobPress follows 300 ms after the last such step. With showArrows
// an arrow button stands at each end: a press reports reducePress or
// addPress at once, again 300 ms later and then every 100 ms while held
// (arrowRepeats counts the repeats), and arrowReleased when the finger
// lifts or slides off the button.
CSlider {
    id: slider

    property int size: 6
    property var lmScale: []
    property int knobSettleMs: 300
    property bool showArrows: false
    property int arrowSize: 50
    property int arrowRepeats: 0
    property int arrowFirstMs: 300
    property int arrowRepeatMs: 100
    readonly property bool arrowHeld: arrowRepeat.running

    signal sliderKnobPress()
    signal reducePress()
    signal addPress()
    signal arrowReleased()

    grooveSize: size

    function f_setSliderValue(isAdd, n) {
        var next = value + (isAdd ? n : -n) * stepSize
        value = Math.max(minimumValue, Math.min(maximumValue, next))
        knobSettle.restart()
    }

    function f_arrowPress(isAdd) {
        arrowRepeat.isAdd = isAdd
        arrowRepeats = 0
        arrowRepeat.interval = arrowFirstMs
        arrowRepeat.restart()
        isAdd ? addPress() : reducePress()
    }

    function f_arrowRelease() {
        if (!arrowRepeat.running)
            return
        arrowRepeat.stop()
        arrowReleased()
    }

    Timer {
        id: knobSettle
        interval: slider.knobSettleMs
        onTriggered: slider.sliderKnobPress()
    }

    Timer {
        id: arrowRepeat
        property bool isAdd: true
        repeat: true
        onTriggered: {
            interval = slider.arrowRepeatMs
            slider.arrowRepeats += 1
            isAdd ? slider.addPress() : slider.reducePress()
        }
    }

    FlatButton {
        objectName: "reduceArrow"
        visible: slider.showArrows
        x: -width - 10
        anchors.verticalCenter: parent.verticalCenter
        width: slider.arrowSize
        height: slider.arrowSize
        butText: "<"
        onPress: slider.f_arrowPress(false)
        onRelease: slider.f_arrowRelease()
    }
    FlatButton {
        objectName: "addArrow"
        visible: slider.showArrows
        x: slider.width + 10
        anchors.verticalCenter: parent.verticalCenter
        width: slider.arrowSize
        height: slider.arrowSize
        butText: ">"
        onPress: slider.f_arrowPress(true)
        onRelease: slider.f_arrowRelease()
    }

    // Tick labels under the groove.
    Repeater {
        model: slider.lmScale
        FlatText {
            y: slider.height
            x: (slider.width - width) * index / Math.max(1, slider.lmScale.length - 1)
            text: modelData
            font.pixelSize: 20
        }
    }
}
