import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// The effects of the current analog input, each shown on or off, opening its
// screen. On the Tisk panel only MIC1's noise reduction is offered.
FlatBgForm {
    id: form
    objectName: "AudioAdvance"
    width: 1920
    height: 1080

    readonly property bool isActive: loaderBackground.item === form
    property int page: 0
    property int pageType: 0
    property var status: ({})
    readonly property var typeNames: [qsTr("Instrument"), qsTr("Dynamic"), qsTr("Condenser"), qsTr("Line-In")]
    // Two rows: noise reduction (not on LINE), equalizer and echo above,
    // reverb and voice change below.
    readonly property var allCards: [
        {"key": "noiseEnable", "text": qsTr("Noise Reduction"), "url": "qrc:/Audio/AudioNoiseReduction.qml", "row": 0},
        {"key": "eqEnable", "text": qsTr("Equalizer"), "url": "qrc:/Audio/AudioEqualizer.qml", "row": 0},
        {"key": "echoEnable", "text": qsTr("Echo"), "url": "qrc:/Audio/AudioEcho.qml", "row": 0},
        {"key": "reverbEnable", "text": qsTr("Reverb"), "url": "qrc:/Audio/AudioReverb.qml", "row": 1},
        {"key": "voiceEnable", "text": qsTr("VoiceChange"), "url": "qrc:/Audio/AudioVoiceChange.qml", "row": 1}]
    readonly property var cards: allCards.filter(function (c) {
        if (c.key === "noiseEnable")
            return gIsTisk ? page === 0 : page < 2
        return !gIsTisk
    })
    readonly property var effectKeys: ({1: "eqEnable", 2: "reverbEnable", 3: "echoEnable", 4: "voiceEnable"})

    function f_build() {
        if (!isActive)
            return
        var stored = kvuiproc.uiprocAudio.getSelPageAndType()
        page = stored.nPage
        pageType = stored.nType
        status = kvuiproc.uiprocAudio.getAudioAdvanceStatus(page, 0)
        if (gIsTisk) {
            if (page === 0)
                kvuiproc.uiprocAudio.getNoiseReductionFormDev(page)
            return
        }
        if (page < 2)
            kvuiproc.uiprocAudio.getNoiseReductionFormDev(page)
        var types = [1, 3, 2, 4]
        for (var i = 0; i < types.length; ++i)
            kvuiproc.uiprocAudio.getAudioEffectParams(page, types[i])
    }

    function f_setStatus(key, on) {
        var list = Object.assign({}, status)
        list[key] = on ? 1 : 0
        status = list
    }

    function f_turnPage(forward) {
        page = (page + (forward ? 1 : 2)) % 3
        kvuiproc.uiprocAudio.getAnalogType(page + 6)
        kvuiproc.uiprocAudio.setSelPageAndType(page, pageType)
    }

    Component.onCompleted: f_build()
    onIsActiveChanged: f_build()

    Connections {
        target: kvuiproc.uiprocAudio
        enabled: form.isActive
        function onSigAudioNoiseReducetion(index, onoff, level) {
            if (index === form.page)
                form.f_setStatus("noiseEnable", onoff === 1)
        }
        function onSigAudioEffectParams(index, type, record) {
            var key = form.effectKeys[type]
            if (index === form.page && key !== undefined)
                form.f_setStatus(key, record[key] === 1)
        }
        function onUpdateAnalogType(channel, type) {
            if (channel !== form.page + 6)
                return
            if (channel === 8 && type === 0) {
                type = 3
                kvuiproc.uiprocAudio.setAnalogType(8, 3)
            }
            kvuiproc.uiprocAudio.setSelPageAndType(form.page, type)
            form.f_build()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }
    FlatButton {
        objectName: "advanceBack"
        x: 40; y: 30; width: 160; height: 90
        butText: "<"
        onClick: mainWindow.f_menuClick(0)
    }
    FlatButton {
        objectName: "pageLeft"
        visible: !gIsTisk
        x: 560; y: 30; width: 120; height: 90
        butText: "◄"
        onClick: form.f_turnPage(false)
    }
    FlatText {
        objectName: "pageTitle"
        x: 720; y: 50; width: 480
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 44
        text: (form.page + 1) + "  " + (form.typeNames[form.pageType] || "")
    }
    AudioTypeIcon {
        objectName: "pageTypeIcon"
        x: 1200; y: 40
        type: form.pageType
    }
    AudioPageDots {
        x: 900; y: 140
        pages: gIsTisk ? [0] : [0, 1, 2]
        current: form.page
    }
    FlatButton {
        objectName: "pageRight"
        visible: !gIsTisk
        x: 1240; y: 30; width: 120; height: 90
        butText: "►"
        onClick: form.f_turnPage(true)
    }
    FlatButton {
        objectName: "advanceHome"
        x: 1720; y: 30; width: 160; height: 90
        butText: qsTr("Home")
        onClick: {
            pageList = []
            f_loadMenu("qrc:/MainForm.qml")
        }
    }
    Column {
        x: 160; y: 200
        spacing: 60
        Repeater {
            model: 2
            Row {
                readonly property int row: index
                spacing: 60
                Repeater {
                    model: form.cards.filter(function (c) { return c.row === row })
                    Rectangle {
                        objectName: "card_" + modelData.key
                        readonly property bool on: form.status[modelData.key] === 1
                        width: 460; height: 340; radius: 10
                        gradient: Gradient {
                            GradientStop { position: 0; color: on ? "#303437" : "#5A5A5A" }
                            GradientStop { position: 1; color: on ? "#303437" : "#2A2A2A" }
                        }
                        FlatText {
                            anchors.centerIn: parent
                            font.pixelSize: 40
                            text: modelData.text
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: f_loadMenu(modelData.url)
                        }
                    }
                }
            }
        }
    }
}
