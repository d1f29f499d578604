import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// The record-saving hint. A recording file is readable only once the engine
// has closed it, so the hint stays from 8.55 s until the engine reports the
// recording ended, and at most 60 s.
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
    // 19 frame changes (8.55 s) at the least, 60 s at the most.
    readonly property int minChanges: 19
    property int maxMs: 60000
    readonly property int maxChanges: Math.ceil(maxMs / frameMs)
    readonly property string strSaving: qsTr("The recording file is saving ....")
    readonly property string strKeepDisk: qsTr("Keep the UDisk connected!")

    function f_close() {
        timer.stop()
        if (!isUpgrading)
            loaderMaskHint.source = ""
    }

    Timer {
        id: timer
        interval: hint.frameMs
        repeat: true
        running: true
        onTriggered: {
            hint.frame = hint.frame % 6 + 1
            hint.changes += 1
            if (hint.changes >= hint.minChanges
                    && (!kvuiproc.uiprocDealSdk.getRecordEnable() || hint.changes >= hint.maxChanges))
                hint.f_close()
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
