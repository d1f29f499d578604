import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// The record-saving hint: 8.55 s (19 changes of its picture), whatever
// records by then. Its touch blocker covers the window while it shows, so it
// must not outlive a stop that a new recording followed.
Rectangle {
    id: hint
    objectName: "PublicUdiskHint"
    width: 800
    height: 450
    radius: 15
    color: "#99000000"

    property int frame: 1
    property int frameMs: 450
    property int changes: 0
    readonly property int lastChange: 19
    readonly property string strSaving: qsTr("The recording file is saving ....")
    readonly property string strKeepDisk: qsTr("Keep the UDisk connected!")

    Timer {
        id: timer
        interval: hint.frameMs
        repeat: true
        running: true
        onTriggered: {
            hint.frame = hint.frame % 6 + 1
            hint.changes += 1
            if (hint.changes < hint.lastChange)
                return
            stop()
            if (!isUpgrading)
                loaderMaskHint.source = ""
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 15
        FlatText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: hint.strSaving
            font.pixelSize: 42
        }
        FlatText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: hint.strKeepDisk
            font.pixelSize: 42
        }
        Item {
            width: 1
            height: 30
        }
        Image {
            objectName: "progressPicture"
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/pic/pic/indeterminate" + hint.frame + ".png"
        }
    }
}
