import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// An effect's switch between the texts "ON" above and "OFF" below. The
// screen flips it (a touch or the knob's push emits `toggled`), so that an
// answer and a touch show alike.
FlatRectangle {
    id: box

    property bool checked: false

    signal toggled()

    width: 120
    height: 240
    radius: 10

    function f_dealItemClicked() { toggled() }

    Column {
        anchors.centerIn: parent
        spacing: 6
        FlatText {
            objectName: "onText"
            width: 60; height: 50
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("ON")
        }
        FlatSwitchV {
            objectName: "switchV"
            checked: box.checked
        }
        FlatText {
            objectName: "offText"
            width: 60; height: 50
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("OFF")
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: box.toggled()
    }
}
