import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// Noise reduction of the current microphone input: a switch between "ON"
// and "OFF" and a level in steps of 20, usable while the switch is on. Answers set the controls
// without sending; the operator's changes go out at once. On the Tisk panel
// the knob moves over back, the switch, the level and the default; a pushed
// level takes the knob, its value going out once the knob settles.
FlatBgForm {
    id: form
    objectName: "AudioNoiseReduction"
    width: 1920
    height: 1080

    readonly property bool isActive: loaderBackground.item === form
    property int page: 0
    property int pageType: 0
    property bool noiseOn: false
    property int level: 50

    function f_send() {
        kvuiproc.uiprocAudio.setNoiseReduction(page, {"OnOff": noiseOn ? 1 : 0, "Level": level})
    }

    function f_open() {
        if (!isActive)
            return
        var selected = kvuiproc.uiprocAudio.getSelPageAndType()
        page = selected.nPage
        pageType = selected.nType
        kvuiproc.uiprocAudio.getNoiseReductionFormDev(page)
        if (gIsTisk) {
            keyItemArray = [backButton, switchButton, levelSlider, defaultButton]
            keyItemIndex = 0
            isKeyItemSlider = false
            f_focusKeyItem()
        }
    }

    function f_btnEnter_Tisk_Clicked(type) {
        if (type !== 2 || gIsFormChanging || !keyItemObj)
            return
        if (keyItemObj === levelSlider)
            isKeyItemSlider = levelSlider.enabled && !isKeyItemSlider
        else
            keyItemObj.f_dealItemClicked()
    }

    // A pushed level moves by the knob's count in steps of 20, ten times
    // that when more than three detents come at once.
    function f_dealKnobMenu(type, value) {
        if (gIsFactoryTest || isWaiting)
            return
        if (isKeyItemSlider && keyItemObj === levelSlider) {
            levelSlider.f_setSliderValue(type !== 1, value > 3 ? value * 10 : value)
            return
        }
        var now = Date.now()
        if (now - lastKnobStepTime < knobStepMs)
            return
        lastKnobStepTime = now
        f_dialogKnob(type === 1 ? -1 : 1)
    }

    Component.onCompleted: f_open()
    onIsActiveChanged: f_open()

    Connections {
        target: kvuiproc.uiprocAudio
        enabled: form.isActive
        function onSigAudioNoiseReducetion(index, onoff, level) {
            if (index !== form.page)
                return
            form.noiseOn = onoff === 1
            form.level = level
            levelSlider.value = level
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }
    FlatButton {
        id: backButton
        objectName: "effectBack"
        x: 40; y: 30; width: 160; height: 90
        butText: "<"
        onClick: mainWindow.f_menuClick(0)
    }
    FlatText {
        x: 260; y: 50
        font.pixelSize: 44
        text: qsTr("Noise Reduction") + "   " + (form.page + 1)
    }
    AudioTypeIcon {
        objectName: "effectTypeIcon"
        x: 1520; y: 40
        type: form.pageType
    }
    FlatButton {
        id: defaultButton
        objectName: "effectDefault"
        x: 1640; y: 30; width: 240; height: 90
        butText: qsTr("Default")
        onClick: {
            form.noiseOn = false
            form.level = 20
            levelSlider.value = 20
            form.f_send()
        }
    }
    AudioOnOffSwitch {
        id: switchButton
        objectName: "noiseSwitch"
        x: 160; y: 230
        checked: form.noiseOn
        onToggled: {
            form.noiseOn = !form.noiseOn
            form.f_send()
        }
    }
    FlatText {
        x: 460; y: 240
        font.pixelSize: 36
        text: qsTr("LEVEL")
    }
    FlatSlider {
        id: levelSlider
        objectName: "noiseLevel"
        x: 460; y: 320; width: 1200; height: 60
        enabled: form.noiseOn
        minimumValue: 0
        maximumValue: 100
        stepSize: 20
        value: 50
        onPressedChanged: {
            form.level = Math.round(value)
            form.f_send()
        }
        onSliderKnobPress: {
            form.level = Math.round(value)
            form.f_send()
        }
    }
    Row {
        x: 460; y: 400
        spacing: 1200 / 5 - 60
        Repeater {
            model: ["0", "20", "40", "60", "80", "100"]
            FlatText { width: 60; text: modelData; horizontalAlignment: Text.AlignHCenter }
        }
    }
}
