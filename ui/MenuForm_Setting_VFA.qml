import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public/SettingsLib.js" as SettingsLib

// Video follows audio: the switch, the two times and the way to the rule
// table. The switcher runs the rules; the page reads them on opening and
// keeps nothing once left. The detection time is in tenths of a second
// (0-1 s) and the switcher counts it in ms; the live time in whole seconds.
FlatMenuForm {
    id: form
    objectName: "MenuForm_Setting_VFA"

    property bool vfaOn: false
    property int detection: 0   // tenths of a second
    property int live: 0        // seconds
    property int selectedRow: 0 // 0 detection, 1 live: the row the ZOOM keys change
    property int pressTimes: 0
    property int valueSpace: 1
    property bool zoomUp: true
    readonly property int sendDelayMs: 300

    Component.onCompleted: kvuiproc.uiprocScene.getVFASceneInfo()

    Connections {
        target: kvuiproc.uiprocScene
        function onUpdateVFABaseInfo(info) {
            if (info.vfaOnoff !== undefined)
                form.vfaOn = info.vfaOnoff === 1
            if (info.stableTime !== undefined)
                form.detection = form.f_clamp(Math.floor(info.stableTime / 100))
            if (info.maintainTime !== undefined)
                form.live = form.f_clamp(Math.floor(info.maintainTime / 1000))
        }
    }

    function f_clamp(v) { return Math.max(0, Math.min(10, v)) }

    function f_setRow(row, v) {
        if (row === 0)
            detection = f_clamp(v)
        else
            live = f_clamp(v)
    }

    function f_rowValue(row) { return row === 0 ? detection : live }

    function f_send(row) {
        valueSpace = 1
        pressTimes = 0
        if (row === 0)
            kvuiproc.uiprocScene.setVFASceneBaseInfo({"stableTime": detection * 100})
        else
            kvuiproc.uiprocScene.setVFASceneBaseInfo({"maintainTime": live * 1000})
    }

    function f_switch(on) {
        vfaOn = on
        kvuiproc.uiprocScene.setVFASceneBaseInfo({"vfaOnoff": on ? 1 : 0})
    }

    // ZOOM OUT raises, ZOOM IN lowers the selected time: a step at once, then
    // every 100 ms after 300 ms, in larger steps the longer the key is held;
    // the value goes out 300 ms after the release.
    function f_step(up, type) {
        if (!vfaOn)
            return
        if (type === 1) {
            sendTimer.stop()
            zoomUp = up
            pressTimes = 0
            valueSpace = 1
            f_setRow(selectedRow, f_rowValue(selectedRow) + (up ? 1 : -1))
            repeatTimer.interval = 300
            repeatTimer.restart()
        } else if (type === 2 && repeatTimer.running) {
            repeatTimer.stop()
            sendTimer.restart()
        }
    }
    function f_btnZOOM_OUT_Clicked(type) { f_step(true, type) }
    function f_btnZOOM_IN_Clicked(type) { f_step(false, type) }

    // A pure up or left joystick move selects the row above, down or right the one below.
    function f_btn_Bar_XY_Clicked(type, x, y) {
        var step = f_joystickRowStep(type, x, y)
        if (step !== 0)
            selectedRow = Math.max(0, Math.min(1, selectedRow + step))
    }

    Timer {
        id: repeatTimer
        repeat: true
        onTriggered: {
            interval = 100
            form.pressTimes = Math.min(15, form.pressTimes + 1)
            form.valueSpace = form.pressTimes <= 8 ? 1 : (form.pressTimes <= 14 ? 2 : 5)
            var row = form.selectedRow
            form.f_setRow(row, form.f_rowValue(row) + (form.zoomUp ? form.valueSpace : -form.valueSpace))
        }
    }

    Timer {
        id: sendTimer
        interval: form.sendDelayMs
        onTriggered: form.f_send(form.selectedRow)
    }

    Column {
        spacing: 15
        FlatRectangle {
            width: 748
            height: 120
            radius: 10
            color: "#FF23292B"
            FlatText { x: 20; y: 30; text: "1"; color: publicColor.mainMenuEffectColor }
            FlatText { x: 60; y: 30; text: qsTr("VFA(Video Follow Audio)") }
            FlatSwitch {
                objectName: "vfaSwitch"
                x: 600
                y: 30
                checked: form.vfaOn
                onClicked: form.f_switch(!form.vfaOn)
            }
        }
        Repeater {
            model: [{"title": qsTr("Min Detection Time(sec)"), "labels": ["0", "1"]},
                    {"title": qsTr("Min Live/pgm Time(sec)"), "labels": ["0", "10"]}]
            FlatRectangle {
                objectName: "timeRow" + index
                visible: form.vfaOn
                width: 748
                height: 180
                radius: 10
                color: "#FF23292B"
                border.width: form.selectedRow === index ? 2 : 0
                border.color: publicColor.mainMenuEffectColor
                FlatText { x: 20; y: 12; text: String(index + 2); color: publicColor.mainMenuEffectColor }
                FlatText { x: 60; y: 12; text: modelData.title }
                FlatText {
                    objectName: "timeText" + index
                    x: 600
                    y: 12
                    text: (index === 0 ? form.detection / 10 : form.live) + "s"
                }
                // The arrows select the row and step it, faster the longer
                // they are held; the time goes out when an arrow is let go.
                FlatSlider {
                    objectName: "timeSlider" + index
                    x: 120
                    y: 90
                    width: 500
                    minimumValue: 0
                    maximumValue: 10
                    stepSize: 1
                    value: form.f_rowValue(index)
                    lmScale: modelData.labels
                    showArrows: true
                    onValueChanged: form.f_setRow(index, Math.round(value))
                    onPressedChanged: {
                        form.selectedRow = index
                        if (!pressed)
                            form.f_send(index)
                    }
                    onReducePress: {
                        form.selectedRow = index
                        form.f_setRow(index, form.f_rowValue(index) - SettingsLib.repeatStep(arrowRepeats))
                    }
                    onAddPress: {
                        form.selectedRow = index
                        form.f_setRow(index, form.f_rowValue(index) + SettingsLib.repeatStep(arrowRepeats))
                    }
                    onArrowReleased: form.f_send(index)
                }
            }
        }
        FlatRectangle {
            objectName: "advancedRow"
            visible: form.vfaOn
            width: 748
            height: 120
            radius: 10
            color: "#FF23292B"
            FlatText { x: 20; y: 30; text: "4"; color: publicColor.mainMenuEffectColor }
            FlatText { x: 60; y: 30; text: qsTr("Advanced Settings") }
            FlatText { x: 690; y: 30; text: ">" }
            MouseArea {
                anchors.fill: parent
                onClicked: mainWindow.f_loadMenu("qrc:/MenuForm_VFA.qml")
            }
        }
    }
}
