import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// A menu page holding one of each widget under test, in the window's context
// as the screens' widgets are; none overlaps another (some lie left of the
// menu loader).
FlatMenuForm {
    id: page

    property alias sliderBox: sliderBox
    property alias arc: arc
    property alias combo: combo
    property alias keyboard: keyboard
    property alias ipAddress: ipAddress
    property alias ipPart: ipPart
    property alias field: field
    property alias operRect: operRect
    property alias picLayer: picLayer

    FlatSliderBox {
        id: sliderBox
        y: 0
        mMin: 0
        mMax: 1000
        mStepSize: 1
        isSel: true
        repeatMs: 100000  // the test steps it
    }
    FlatCircularSlider {
        id: arc
        x: -500
        y: 0
        minValue: 0
        maxValue: 100
    }
    FlatComboBoxEx {
        id: combo
        y: 130
        cusmodel: ["HDMI", "SDI", "NDI"]
        enmodel: [{"dataEn": true}, {"dataEn": false}, {"dataEn": true}]
    }
    KeyboardNumber {
        id: keyboard
        x: -1100
        y: 0
        isIPSet: true
    }
    FlatTextFieldIpAddress {
        id: ipAddress
        y: 250
    }
    FlatTextField {
        id: ipPart
        y: 350
        isIpText: true
    }
    FlatTextField {
        id: field
        y: 450
        validator: IntValidator { bottom: 0; top: 255 }
    }
    FlatMutiOperRect {
        id: operRect
        y: 560
        width: 200
        height: 100
        maxW: 300
        minH: 50
    }
    FlatPicLayer {
        id: picLayer
        y: 700
        width: 200
        height: 100
    }
}
