import QtQuick 2.15
import QtQuick.Controls.Styles 1.4

// A flat groove filled up to the value and a round handle.
SliderStyle {
    id: style

    property int grooveSize: 6
    property color grooveColor: "#44484C"
    property color fillColor: "#00B578"
    property color handleColor: "#FFFFFF"
    property int handleSize: 36

    groove: Rectangle {
        implicitWidth: 200
        implicitHeight: style.grooveSize
        radius: style.grooveSize / 2
        color: style.grooveColor
        Rectangle {
            width: styleData.handlePosition
            height: parent.height
            radius: parent.radius
            color: style.fillColor
        }
    }

    handle: Rectangle {
        implicitWidth: style.handleSize
        implicitHeight: style.handleSize
        radius: style.handleSize / 2
        color: style.handleColor
        border.color: control.pressed ? style.fillColor : "#303437"
        border.width: 2
    }
}
