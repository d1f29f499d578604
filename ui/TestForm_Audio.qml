import QtQuick 2.15
import "qrc:/CONTROLS/Controls"
import "qrc:/Public/FactoryTestLib.js" as TestLib

// Audio page: each channel's volume by "-" and "+" (held: every 150 ms, by 1
// for six steps, then by 5) and its switch: the programme mix for the
// inputs and HDMI, the device's own switch for the outputs. Complete once a
// volume and a switch were changed.
TestBaseForm {
    id: page
    objectName: "TestForm_Audio"

    // name, channel, whether the switch is an output's (on/off) or the programme mix
    readonly property var channels: [
        {"name": "MIC1", "channel": 6, "output": false}, {"name": "MIC2", "channel": 7, "output": false},
        {"name": "LINE", "channel": 8, "output": false}, {"name": "BlueTooth", "channel": 5, "output": false},
        {"name": "HDMI1", "channel": 0, "output": false}, {"name": "HDMI2", "channel": 1, "output": false},
        {"name": "HDMI3", "channel": 2, "output": false}, {"name": "HDMI4", "channel": 3, "output": false},
        {"name": "PVW", "channel": 9, "output": true}, {"name": "OUTPUT", "channel": 10, "output": true}]
    property var volumes: volumeNumArr.slice()
    property bool volumeDone: false
    property bool switchDone: false
    property int heldChannel: -1
    property bool heldUp: true
    property int heldSteps: 0

    title: qsTr("Audio")
    complete: volumeDone && switchDone

    function f_step() {
        ++heldSteps
        var v = volumes.slice()
        v[heldChannel] = TestLib.volumeStep(v[heldChannel], heldSteps, heldUp)
        volumes = v
    }
    function f_press(channel, up) {
        heldChannel = channel
        heldUp = up
        heldSteps = 0
        f_step()
        repeatTimer.restart()
    }
    function f_release() {
        repeatTimer.stop()
        if (heldChannel < 0)
            return
        var channel = heldChannel === 3 && isBar4Use ? 4 : heldChannel
        kvuiproc.uiprocAudio.setAudioVolumn(channel, volumes[heldChannel])
        heldChannel = -1
        volumeDone = true
    }
    function f_flag(row) {
        return row.output ? valuesCheck0[row.channel] : valuesCheck1[row.channel]
    }
    function f_switch(row) {
        if (row.output) {
            var flags0 = valuesCheck0.slice()
            flags0[row.channel] = !flags0[row.channel]
            valuesCheck0 = flags0
            kvuiproc.uiprocAudio.setAudioOnOff(row.channel, flags0[row.channel] ? 1 : 0)
        } else {
            var flags1 = valuesCheck1.slice()
            flags1[row.channel] = !flags1[row.channel]
            valuesCheck1 = flags1
            var mix = TestLib.mixMasks(flags1)
            kvuiproc.uiprocAudio.setAudioMixChannel(1, mix.mask, mix.mask2)
        }
        switchDone = true
    }

    Timer {
        id: repeatTimer
        interval: 150
        repeat: true
        onTriggered: page.f_step()
    }

    Grid {
        columns: 2
        columnSpacing: 60
        rowSpacing: 14
        Repeater {
            model: page.channels
            Row {
                spacing: 16
                FlatText { width: 170; height: 70; text: modelData.name }
                FlatButton {
                    objectName: "volumeMinus" + modelData.channel
                    width: 80; height: 70
                    butText: "-"
                    onPress: page.f_press(modelData.channel, false)
                    onRelease: page.f_release()
                }
                FlatText {
                    objectName: "volume" + modelData.channel
                    width: 90; height: 70
                    horizontalAlignment: Text.AlignHCenter
                    text: String(page.volumes[modelData.channel])
                }
                FlatButton {
                    objectName: "volumePlus" + modelData.channel
                    width: 80; height: 70
                    butText: "+"
                    onPress: page.f_press(modelData.channel, true)
                    onRelease: page.f_release()
                }
                FlatButton {
                    objectName: "switch" + modelData.channel
                    width: 140; height: 70
                    butText: page.f_flag(modelData) ? qsTr("ON") : qsTr("OFF")
                    onClick: page.f_switch(modelData)
                }
            }
        }
    }
}
