import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Audio"

// The analog inputs of the audio board: page 0 MIC1 (channel 6), 1 MIC2 (7),
// 2 LINE (8). Each page picks the input type and sets the input level; the
// shown level is the stored one plus the board's offset. Acts only while it
// sits in the full-screen loader.
FlatBgForm {
    id: form
    objectName: "MenuForm_Analog_Audio"
    width: 1920
    height: 1080

    readonly property bool isActive: loaderBackground.item === form
    readonly property bool isSdiVariant: gVersionType === UiprocEnum.E_VT_CUSTOM_SDI
                                         || gVersionType === UiprocEnum.E_VT_CUSTOM_NO_SDI
    // Audio board: 0 and 1 the first boards, 2 the board with effects.
    property int version: 0
    property int currentPage: 0
    readonly property int currentChannel: currentPage + 6
    property int currentType: 1
    property var typeList: [1, 1, 3]
    property real currentDb: 0
    property int step: 1
    property int repeatCount: 0
    property var meters: []
    readonly property var typeNames: [qsTr("Instrument"), qsTr("Dynamic"), qsTr("Condenser"), qsTr("Line-In")]

    // Per version 0, 1, 2; any other version takes the last column.
    readonly property var offsetTable: [[15, 17, 0, 0], [36, 33, 0, 0], [0, 4, 0, 0]]
    readonly property var maximumTable: [[25, 25, 15, 25], [30, 30, 15, 30], [20, 20, 12, 20]]
    readonly property int versionColumn: version >= 0 && version <= 2 ? version : 3
    readonly property bool isGainPage: version === 2 && currentPage === 2
    readonly property real offset: offsetTable[currentPage][versionColumn]
    readonly property real maximum: maximumTable[currentPage][versionColumn]
    readonly property real lowerLimit: version === 2 ? (currentPage === 2 ? -60 : 0) : -64
    readonly property int factor: isSdiVariant && currentPage < 2 ? 3 : 1
    readonly property real shownLevel: (currentDb + offset) * factor
    readonly property var cards: f_cards(currentPage)
    readonly property bool showAdvance: gIsTisk ? currentPage === 0 : isSdiVariant

    // The type cards of a page, in display order.
    function f_cards(page) {
        if (page === 0)
            return [2, 1, 0]
        if (page === 1)
            return isSdiVariant && !gIsTisk ? [2, 1, 0] : [1, 0]
        return [3]
    }

    // The board's byte for a level: half-dB steps on the first boards.
    function f_encode(level) {
        if (version === 0 || version === 1)
            return level >= 0 ? Math.round(2 * level) : Math.round(-2 * level + 127)
        return Math.round(level)
    }

    function f_decode(value) {
        if (version === 0 || version === 1)
            return value < 128 ? value / 2 : (127 - value) / 2
        return value
    }

    function f_askLevel() {
        if (isGainPage)
            kvuiproc.uiprocAudio.getAudioEffectParams(2, 0)
        else
            kvuiproc.uiprocAudio.getAnalogDb(currentChannel)
    }

    function f_open() {
        if (!isActive)
            return
        version = kvuiproc.uiprocSys.getDevVersionFromAudio()
        var stored = kvuiproc.uiprocAudio.getSelPageAndType()
        currentPage = Math.max(0, Math.min(2, stored.nPage))
        for (var channel = 6; channel <= 8; ++channel)
            kvuiproc.uiprocAudio.getAnalogType(channel)
        currentType = typeList[currentPage]
        f_askLevel()
        if (version === 2) {
            // Primes the advanced menu's noise reduction state.
            kvuiproc.uiprocAudio.getNoiseReductionFormDev(0)
            if (!gIsTisk)
                kvuiproc.uiprocAudio.getNoiseReductionFormDev(1)
        }
        if (version === 2 && !gIsTisk) {
            for (var type = 1; type <= 4; ++type)
                kvuiproc.uiprocAudio.getAudioEffectParams(currentPage, type)
        }
        knobListTimer.restart()
    }

    // The Tisk knob: back, the arrows, home, the shown type cards, - and +,
    // and "Advance set" when shown. The focused control keeps the focus when
    // the list is rebuilt.
    function f_buildKnobList() {
        if (!gIsTisk || !isActive)
            return
        var focused = keyItemObj
        var list = [backButton, leftButton, rightButton, homeButton]
        for (var i = 0; i < cardRepeater.count; ++i)
            list.push(cardRepeater.itemAt(i))
        list.push(downButton, upButton)
        if (showAdvance)
            list.push(advanceButton)
        keyItemArray = list
        keyItemIndex = Math.max(0, list.indexOf(focused))
        f_focusKeyItem()
    }

    // A push on - or + is one step, sent at once.
    function f_btnEnter_Tisk_Clicked(type) {
        if (type !== 2 || gIsFormChanging || !keyItemObj)
            return
        if (keyItemObj === downButton || keyItemObj === upButton) {
            f_pressLevel(keyItemObj === upButton)
            f_releaseLevel(keyItemObj === upButton)
        } else {
            keyItemObj.f_dealItemClicked()
        }
    }

    onCardsChanged: knobListTimer.restart()

    function f_turnPage(forward) {
        var stride = gIsTisk ? 2 : 1
        var page = currentPage + (forward ? stride : -stride)
        if (page < 0)
            page = 2
        else if (page > 2)
            page = 0
        currentPage = page
        currentType = typeList[page]
        kvuiproc.uiprocAudio.getAnalogType(currentChannel)
        f_askLevel()
    }

    function f_pickType(type) {
        var list = typeList.slice()
        list[currentPage] = type
        typeList = list
        currentType = type
        kvuiproc.uiprocAudio.setAnalogType(currentChannel, type)
        if (version !== 2)
            return
        kvuiproc.uiprocAudio.setAudioMicPowerOnoff(currentChannel, type === 2 ? 1 : 0)
        kvuiproc.uiprocAudio.setAudioMicCannonMode(currentChannel, type === 0 ? 0 : 2)
        if (type === 0)
            kvuiproc.uiprocAudio.setAudioMicBiasPowerOnoff(currentChannel, 1)
    }

    // One level step; + stops where the shown level would pass the page's
    // maximum, - at the lower limit of the stored level.
    function f_stepLevel(up) {
        if (up)
            currentDb = Math.min(currentDb + step, maximum - offset)
        else
            currentDb = Math.max(currentDb - step, lowerLimit)
    }

    function f_repeat(timer) {
        ++repeatCount
        step = repeatCount <= 5 ? 1 : repeatCount <= 10 ? 2 : repeatCount <= 15 ? 4 : 6
        timer.interval = 200
        f_stepLevel(timer === levelUpTimer)
    }

    function f_pressLevel(up) {
        step = 1
        repeatCount = 0
        f_stepLevel(up)
        var timer = up ? levelUpTimer : levelDownTimer
        timer.interval = 400
        timer.restart()
    }

    function f_releaseLevel(up) {
        var timer = up ? levelUpTimer : levelDownTimer
        if (!timer.running)
            return
        timer.stop()
        step = 1
        repeatCount = 0
        if (isGainPage)
            kvuiproc.uiprocAudio.setAudioEffectParams(2, 0, {"gainEnable": 1, "gainMute": 0, "gainGain": currentDb})
        else
            kvuiproc.uiprocAudio.setAnalogDb(currentChannel, f_encode(currentDb))
    }

    function f_openAdvance() {
        kvuiproc.uiprocAudio.setSelPageAndType(currentPage, currentType)
        f_loadMenu("qrc:/Audio/AudioAdvance.qml")
    }

    Component.onCompleted: f_open()
    onIsActiveChanged: f_open()

    Connections {
        target: kvuiproc.uiprocAudio
        enabled: form.isActive
        function onUpdateAnalogType(channel, type) {
            if (channel < 6 || channel > 8)
                return
            if (channel === 8 && type === 0) {
                // The LINE input has no other type.
                type = 3
                kvuiproc.uiprocAudio.setAnalogType(8, 3)
            }
            var list = form.typeList.slice()
            list[channel - 6] = type
            form.typeList = list
            if (channel === form.currentChannel)
                form.currentType = type
        }
        function onUpdateAnalogTypeFin(channel) {
            kvuiproc.uiprocAudio.getAnalogDb(channel)
        }
        function onUpdateAnalogDb(channel, value) {
            if (channel === form.currentChannel && !form.isGainPage)
                form.currentDb = form.f_decode(value)
        }
        function onSigAudioEffectParams(page, type, record) {
            if (type === 0 && page === 2 && form.isGainPage && record.gainGain !== undefined)
                form.currentDb = record.gainGain / 100
        }
        function onUpdateVolumeActive(listInfo) { form.meters = listInfo }
    }

    Timer {
        objectName: "meterPoll"
        interval: 200
        repeat: true
        running: form.isActive
        onTriggered: kvuiproc.uiprocAudio.getVolumeActive()
    }
    Timer {
        id: knobListTimer
        objectName: "knobListTimer"
        interval: 200
        onTriggered: form.f_buildKnobList()
    }
    Timer {
        id: levelDownTimer
        objectName: "levelDownTimer"
        repeat: true
        onTriggered: form.f_repeat(levelDownTimer)
    }
    Timer {
        id: levelUpTimer
        objectName: "levelUpTimer"
        repeat: true
        onTriggered: form.f_repeat(levelUpTimer)
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    // Header: back, the page with its type, the arrows, home.
    FlatButton {
        id: backButton
        objectName: "analogBack"
        x: 40; y: 30; width: 160; height: 90
        butText: "<"
        onClick: mainWindow.f_menuClick(0)
    }
    FlatButton {
        id: leftButton
        objectName: "pageLeft"
        x: 560; y: 30; width: 120; height: 90
        butText: "◄"
        onClick: form.f_turnPage(false)
    }
    FlatText {
        objectName: "pageTitle"
        x: 720; y: 50; width: 480
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 44
        text: (gIsTisk && form.currentPage === 2 ? 2 : form.currentPage + 1) + "  " + form.typeNames[form.currentType]
    }
    FlatButton {
        id: rightButton
        objectName: "pageRight"
        x: 1240; y: 30; width: 120; height: 90
        butText: "►"
        onClick: form.f_turnPage(true)
    }
    FlatButton {
        id: homeButton
        objectName: "analogHome"
        x: 1720; y: 30; width: 160; height: 90
        butText: qsTr("Home")
        onClick: {
            pageList = []
            f_loadMenu("qrc:/MainForm.qml")
        }
    }
    AudioPageDots {
        x: 900; y: 140
        pages: gIsTisk ? [0, 2] : [0, 1, 2]
        current: form.currentPage
    }
    AudioTypeIcon {
        objectName: "pageTypeIcon"
        x: 1200; y: 40
        type: form.currentType
    }

    Row {
        x: 160; y: 220
        spacing: 60
        Repeater {
            id: cardRepeater
            model: form.cards
            FlatButton {
                objectName: "typeCard" + modelData
                width: 480; height: 360
                butText: form.typeNames[modelData]
                butTextSize: 40
                backColor: form.currentType === modelData ? "#FF00B578" : "#FF303437"
                onClick: form.f_pickType(modelData)
                AudioTypeIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 60
                    width: 120; height: 120
                    type: modelData
                    highlighted: form.currentType === modelData
                }
            }
        }
    }

    // The level: - and + step while held, the value goes out on release.
    FlatButton {
        id: downButton
        objectName: "levelDown"
        x: 160; y: 700; width: 200; height: 160
        butText: "−"
        butTextSize: 80
        onPress: form.f_pressLevel(false)
        onRelease: form.f_releaseLevel(false)
    }
    FlatText {
        x: 420; y: 700
        font.pixelSize: 40
        text: qsTr("Electric level")
    }
    FlatText {
        objectName: "levelText"
        x: 420; y: 770
        font.pixelSize: 60
        text: form.shownLevel + " dB"
    }
    FlatButton {
        id: upButton
        objectName: "levelUp"
        x: 1000; y: 700; width: 200; height: 160
        butText: "+"
        butTextSize: 80
        onPress: form.f_pressLevel(true)
        onRelease: form.f_releaseLevel(true)
    }
    Rectangle {
        x: 160; y: 920; width: 1600; height: 40
        color: "#303437"
        Rectangle {
            objectName: "levelBar"
            height: parent.height
            color: "#00B578"
            readonly property int reading: {
                var i = 16 + 2 * form.currentPage
                return i < form.meters.length ? Math.max(0, Math.min(60, form.meters[i])) : 60
            }
            width: Math.round(parent.width * (1 - reading / 60))
        }
    }
    FlatButton {
        id: advanceButton
        objectName: "advanceSet"
        visible: form.showAdvance
        x: 1320; y: 700; width: 440; height: 160
        butText: qsTr("Advance set")
        butTextSize: languageType === 0 ? 50 : 40
        onClick: form.f_openAdvance()
    }
}
