import QtQuick 2.15

// Vertical two-position switch.
Item {
    id: control

    property bool checked: false
    property bool isPressed: false

    width: 60
    height: 120

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: control.checked ? "#00B578" : "#999999"
        Rectangle {
            width: parent.width - 8
            height: width
            radius: width / 2
            x: 4
            y: control.checked ? 4 : parent.height - height - 4
            color: "white"
            Behavior on y {
                NumberAnimation { duration: 100 }
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: {
            control.isPressed = true
            control.checked = !control.checked
        }
    }
}
