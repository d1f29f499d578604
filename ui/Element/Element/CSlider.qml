import QtQuick 2.15
import QtQuick.Controls 1.4

// The slider of the widget library: Qt Quick Controls 1's Slider styled by
// CSliderStyle.
Slider {
    id: slider

    property int grooveSize: 6
    property color grooveColor: "#44484C"
    property color fillColor: "#00B578"
    property color handleColor: "#FFFFFF"
    property int handleSize: 36

    style: CSliderStyle {
        grooveSize: slider.grooveSize
        grooveColor: slider.grooveColor
        fillColor: slider.fillColor
        handleColor: slider.handleColor
        handleSize: slider.handleSize
    }
}
