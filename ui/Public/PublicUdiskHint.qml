import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// The record-saving hint: 8.55 s (19 changes of its picture), whatever
// records by then. Its touch blocker covers the window while it shows, so it
// must not outlive a stop that a new recording followed, nor its time on a
// window too busy to show every change.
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

    // The picture's change `to`; at the last one it stops and the hint ends.
    function f_change(to) {
        changes = Math.min(to, lastChange)
        frame = changes % 6 + 1
        if (changes < lastChange)
            return
        frameTimer.stop()
        endTimer.stop()
        if (!isUpgrading)
            loaderMaskHint.source = ""
    }

    Timer {
        id: frameTimer
        interval: hint.frameMs
        repeat: true
        running: true
        onTriggered: hint.f_change(hint.changes + 1)
    }
    // A busy window loses changes (a late tick is one tick): the last one
    // still comes on time.
    Timer {
        id: endTimer
        interval: hint.lastChange * hint.frameMs
        running: true
        onTriggered: hint.f_change(hint.lastChange)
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
