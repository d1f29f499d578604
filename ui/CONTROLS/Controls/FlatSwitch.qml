import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4

// Pill-shaped switch. isPressed becomes true on any change by the user, so
// screens can tell it from a change they made themselves.
Switch {
    id: control

    property bool isPressed: false
    property bool showLabels: false
    property color onColor: "#00B578"
    property color offColor: "#999999"

    implicitWidth: 120
    implicitHeight: 60

    onPressedChanged: if (pressed) isPressed = true

    style: SwitchStyle {
        groove: Rectangle {
            implicitWidth: control.implicitWidth
            implicitHeight: control.implicitHeight
            radius: height / 2
            color: control.checked ? control.onColor : control.offColor
            FlatText {
                visible: control.showLabels
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                horizontalAlignment: control.checked ? Text.AlignLeft : Text.AlignRight
                font.pixelSize: 20
                text: control.checked ? qsTr("ON") : qsTr("OFF")
            }
        }
        handle: Rectangle {
            implicitWidth: control.implicitHeight - 8
            implicitHeight: control.implicitHeight - 8
            radius: height / 2
            color: "white"
        }
    }

    // Extra touch strips left of the switch and under it.
    MouseArea {
        x: -60
        width: 60
        height: parent.height
        onClicked: { control.isPressed = true; control.checked = !control.checked }
    }
    MouseArea {
        y: parent.height
        width: parent.width
        height: 30
        onClicked: { control.isPressed = true; control.checked = !control.checked }
    }
}
