import QtQuick 2.15

// Full-window cover with a spinner (one turn a second) and a text. After
// timeout ms it hides the spinner and text only when held, else itself.
Rectangle {
    id: wait

    property string text: qsTr("Loading ...")
    property bool isHold: false

    width: 1920
    height: 1080
    color: "#99000000"
    visible: false

    function f_showDialog(timeout, colour, newText, hold) {
        color = colour
        if (newText)
            text = newText
        isHold = hold
        content.visible = true
        visible = true
        hideTimer.interval = timeout
        hideTimer.restart()
    }

    Timer {
        id: hideTimer
        onTriggered: {
            if (wait.isHold)
                content.visible = false
            else
                wait.visible = false
        }
    }

    MouseArea {
        anchors.fill: parent
    }

    Column {
        id: content
        anchors.centerIn: parent
        spacing: 30
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/pic/pic/control/wait_1.png"
            RotationAnimation on rotation {
                running: content.visible && wait.visible
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
            }
        }
        FlatText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: wait.text
            font.pixelSize: 40
        }
    }
}
