import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// A long operation's hint over the whole window: two lines and a turning
// progress picture; with an error, the warning picture and its text instead.
Rectangle {
    id: hint

    property string line1: ""
    property string line2: ""
    property bool running: false
    property string errorText: ""
    property int frame: 1
    property int frameMs: 450

    width: 1920
    height: 1080
    color: "black"

    Timer {
        interval: hint.frameMs
        repeat: true
        running: hint.running && hint.errorText === ""
        onTriggered: hint.frame = hint.frame % 6 + 1
    }

    Column {
        anchors.centerIn: parent
        visible: hint.errorText === ""
        spacing: 5
        FlatText {
            objectName: "hintLine1"
            anchors.horizontalCenter: parent.horizontalCenter
            text: hint.line1
            font.pixelSize: 52
        }
        FlatText {
            objectName: "hintLine2"
            anchors.horizontalCenter: parent.horizontalCenter
            text: hint.line2
            font.pixelSize: 52
        }
        Item {
            width: 1
            height: 90
        }
        Image {
            objectName: "progressPicture"
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/pic/pic/indeterminate" + hint.frame + ".png"
        }
    }

    Column {
        anchors.centerIn: parent
        visible: hint.errorText !== ""
        spacing: 100
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/pic/pic/test_waring.png"
        }
        FlatText {
            objectName: "hintError"
            anchors.horizontalCenter: parent.horizontalCenter
            text: hint.errorText
            font.pixelSize: 52
        }
    }
}
