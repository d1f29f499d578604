import "qrc:/Element/Element"
import QtQuick 2.15

// The slider of the pages. f_setSliderValue moves it by n steps (the knob);
// sliderKnobPress follows 300 ms after the last such step.
CSlider {
    id: slider

    property int size: 6
    property var lmScale: []
    property int knobSettleMs: 300

    signal sliderKnobPress()
    signal reducePress()
    signal addPress()

    grooveSize: size

    function f_setSliderValue(isAdd, n) {
        var next = value + (isAdd ? n : -n) * stepSize
        value = Math.max(minimumValue, Math.min(maximumValue, next))
        knobSettle.restart()
    }

    Timer {
        id: knobSettle
        interval: slider.knobSettleMs
        onTriggered: slider.sliderKnobPress()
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
