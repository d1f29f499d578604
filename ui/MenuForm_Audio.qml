import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Audio"

// The audio mixer: ten channel strips (inputs, HDMI, outputs), two delay
// lines, the level meters and the sound-effect pads. Volumes and flags live in the window's mixer
// arrays; a strip only shows them, and a touch writes the array and tells
// the switcher. Acts only while it sits in the full-screen loader.
FlatBgForm {
    id: audioForm
    objectName: "MenuForm_Audio"
    width: 1920
    height: 1080

    readonly property int columnHeight: 348
    readonly property int delayMax: 300
    readonly property int delayStep: 10
    readonly property bool isActive: loaderBackground.item === audioForm
    readonly property var inputChannels: gIsTisk ? [6, 4, 8, 5] : [6, 7, 8, 5]
    readonly property var hdmiChannels: [0, 1, 2, 3]
    readonly property var outputChannels: [9, 10]
    // The first of a channel's two meter readings in updateVolumeActive's list.
    readonly property var meterIndex: ({0: 0, 1: 2, 2: 4, 3: 6, 4: 8, 9: 10, 10: 12, 5: 14, 6: 16, 7: 18, 8: 20})
    readonly property var delaySources: [
        {"name": "MIC1", "channel": 6}, {"name": gIsTisk ? "UAC" : "MIC2", "channel": 7},
        {"name": "LINE", "channel": 8}, {"name": "BT", "channel": 5}, {"name": "HDMI1", "channel": 0},
        {"name": "HDMI2", "channel": 1}, {"name": "HDMI3", "channel": 2}, {"name": "HDMI4", "channel": 3}]

    // The SDI build: the connector each of inputs 1-4 takes (0 HDMI, 1 SDI),
    // which names and pictures the HDMI strips.
    readonly property bool isSdi: gVersionType === UiprocEnum.E_VT_CUSTOM_SDI
    property var inputSources: [0, 0, 0, 0]

    // What the strips show (copies of the window's arrays) and the meters.
    property var volumes: volumeNumArr.slice()
    property var listens: valuesCheck0.slice()
    property var outputs: valuesCheck1.slice()
    property var afvs: afvCheckArr.slice()
    property var meters: []
    property var delays: [0, 0]
    property var delaySourceIndex: [0, 0]
    property int pickerLine: -1
    property bool waitBarVolume: false
    // The USB microphone's badge text, "" while none is there.
    property string micBadge: ""
    readonly property bool hasMicBadge: gVersionType === UiprocEnum.E_VT_CUSTOM_SDI
                                        || gVersionType === UiprocEnum.E_VT_CUSTOM_NO_SDI
    readonly property int keyRefreshMs: 50
    // The browser's tiles join the knob list this long after it has listed its files.
    readonly property int knobListMs: 500
    property var refreshKey: [0, 0]
    readonly property var stripTitles: ["HDMI1", "HDMI2", "HDMI3", "HDMI4", "UAC", "BT", "MIC1", "MIC2", "LINE",
                                        qsTr("Earphone"), qsTr("Speaker")]

    // The channel a strip's volume goes to: HDMI4 is the USB camera while bar 4 is switched.
    function f_sendChannel(channel) {
        return channel === 3 && isBar4Use ? 4 : channel
    }

    function f_meterAt(channel) {
        return meterIndex[channel === 3 && isBar4Use ? 4 : channel]
    }

    function f_copyArrays() {
        volumes = volumeNumArr.slice()
        listens = valuesCheck0.slice()
        outputs = valuesCheck1.slice()
        afvs = afvCheckArr.slice()
    }

    function f_refresh() {
        if (!isActive)
            return
        f_copyArrays()
        pads.f_read()
        f_readMic()
        for (var line = 0; line < 2; ++line) {
            kvuiproc.uiprocAudio.getAudioDelay(line)
            kvuiproc.uiprocAudio.getAudioDelayChannel(line)
        }
        if (isSdi)
            kvuiproc.uiprocInput.getInputSource()
    }

    // A strip's name and picture: an HDMI input on its SDI connector reads
    // SDI; HDMI4 is the USB camera while bar 4 is switched.
    function f_stripPicture(channel) {
        var name = channel === 3 && isBar4Use ? "usbcam"
                 : channel <= 3 ? (inputSources[channel] === 1 ? "sdi" : "hdmi")
                 : channel === 4 ? "usbcam" : channel === 5 ? "bt" : channel === 6 ? "mic"
                 : channel === 7 ? (gIsTisk ? "uac" : "mic") : channel === 8 ? "line"
                 : channel === 9 ? "earphone" : "speaker"
        return "qrc:/pic/pic/audio/audio_" + name + ".png"
    }

    function f_stripTitle(channel) {
        if (channel === 3 && isBar4Use)
            return "USB CAM"
        if (channel <= 3 && inputSources[channel] === 1)
            return "SDI" + (channel + 1)
        return stripTitles[channel]
    }

    function f_sendMix(mix) {
        var flags = mix === 0 ? valuesCheck0 : valuesCheck1
        var mask = 0
        for (var i = 0; i < 8; ++i)
            if (flags[i])
                mask |= 1 << i
        kvuiproc.uiprocAudio.setAudioMixChannel(mix, mask, flags[8] ? 1 : 0)
    }

    function f_setFlag(arrayName, channel, on) {
        var flags = mainWindow[arrayName].slice()
        flags[channel] = on
        mainWindow[arrayName] = flags
    }

    // Fader position y (from the column top) as a volume 0-100.
    function f_faderValue(y) {
        return Math.max(0, Math.min(100, Math.floor((1 - y / columnHeight) * 100)))
    }

    function f_releaseFader(channel, value) {
        var list = volumeNumArr.slice()
        list[channel] = value
        volumeNumArr = list
        kvuiproc.uiprocAudio.setAudioVolumn(f_sendChannel(channel), value)
    }

    function f_toggleListen(channel) {
        f_setFlag("valuesCheck0", channel, !valuesCheck0[channel])
        f_sendMix(0)
    }

    function f_toggleOutput(channel) {
        var on = !valuesCheck1[channel]
        if (channel <= 3) {
            var afv = on && afvCheckArr[channel]
            f_setFlag("afvCheckArr", channel, afv)
            f_setFlag("valuesCheck1", channel, on)
            f_sendMix(1)
            kvuiproc.uiprocAudio.setAFVOnoff(channel, afv)
            return
        }
        f_setFlag("valuesCheck1", channel, on)
        f_sendMix(1)
    }

    // AFV on also puts the strip on the programme output (the mix AFV acts on).
    function f_toggleAfv(channel) {
        var afv = !afvCheckArr[channel]
        if (afv)
            f_setFlag("valuesCheck1", channel, true)
        f_setFlag("afvCheckArr", channel, afv)
        f_sendMix(1)
        kvuiproc.uiprocAudio.setAFVOnoff(channel, afv)
    }

    function f_toggleDevice(channel) {
        var on = !valuesCheck0[channel]
        f_setFlag("valuesCheck0", channel, on)
        kvuiproc.uiprocAudio.setAudioOnOff(channel, on ? 1 : 0)
    }

    function f_toggleBar4() {
        isBar4Use = !isBar4Use
        waitBarVolume = true
        kvuiproc.uiprocAudio.setAudioBarType(isBar4Use ? 1 : 0)
        kvuiproc.uiprocAudio.getAudioVolumn(isBar4Use ? 4 : 3)
    }

    function f_iconTapped(channel) {
        if (channel === 3)
            f_toggleBar4()
        else if (channel === 6 || channel === 7 || channel === 8)
            f_openAnalog(channel)
    }

    function f_openAnalog(channel) {
        var stored = kvuiproc.uiprocAudio.getSelPageAndType()
        kvuiproc.uiprocAudio.setSelPageAndType(channel - 6, stored.nType)
        f_loadMenu("qrc:/MenuForm_Analog_Audio.qml")
    }

    // One step of a delay line; a step at the bound sends nothing.
    function f_stepDelay(line, up) {
        var now = delays[line]
        var next = up ? Math.min(delayMax, now + delayStep) : Math.max(0, now - delayStep)
        if (next === now)
            return
        var list = delays.slice()
        list[line] = next
        delays = list
        kvuiproc.uiprocAudio.setAudioDelay(line, next)
    }

    // The shared list picker, on the line's current source.
    function f_openPicker(line) {
        pickerLine = line
        cmbListView.f_init("audioDelay", qsTr("Audio Delay"), delaySources.map(function (s) { return s.name }),
                           delaySourceIndex[line])
    }

    function f_pickSource(line, index) {
        pickerLine = -1
        var list = delaySourceIndex.slice()
        list[line] = index
        delaySourceIndex = list
        kvuiproc.uiprocAudio.setAudioDelayChannel(line, delaySources[index].channel)
    }

    function f_readMic() {
        var ids = kvuiproc.uiprocAudio.getMicUsbId()
        var pid = String(ids.usbPid || "")
        micBadge = pid === "" ? "" : String(ids.usbVid) === "4155" && pid === "3634" ? "AI kova" : "MIC3"
    }

    // Panel keys, acted on only while the mixer is shown. The switcher
    // changed the key's channel itself; the mixer asks what it is now.
    function f_refreshKeyLater(type, index) {
        refreshKey = [type, index]
        keyRefresh.restart()
    }

    function f_askMixes(outputs) {
        kvuiproc.uiprocAudio.getAudioMixChannel(0)
        kvuiproc.uiprocAudio.getAudioMixChannel(1)
        if (outputs) {
            kvuiproc.uiprocAudio.getAudioOnOff(9)
            kvuiproc.uiprocAudio.getAudioOnOff(10)
        }
    }

    function f_btnAFVClicked(key, type) {
        if (isActive && type === 2)
            f_refreshKeyLater(0, key - UiprocEnum.E_KEY_AFV_1)
    }

    function f_btnAudio_Mute_Clicked(key, type) {
        if (!isActive || type !== 1)
            return
        var n = key - UiprocEnum.E_KEY_AUDIO_MUTE_1
        if (!gIsTisk)
            f_askMixes(n >= 4)
        else if (n < 4)
            f_refreshKeyLater(1, [6, 4, 8, 5][n])
        else
            f_refreshKeyLater(2, n === 4 ? 9 : 10)
    }

    function f_btnAudio_Monitor_Clicked(key, type) {
        if (isActive && type === 1)
            f_askMixes(key - UiprocEnum.E_KEY_AUDIO_MONITOR_1 >= 4)
    }

    function f_btnF_Clicked(key, type) {
        if (isActive && type === 1)
            pads.f_key(key - UiprocEnum.E_KEY_F1)
    }

    function f_btnUPClicked(type) {
        if (isActive && type === 1)
            pads.f_pageLeft()
    }

    function f_btnDownClicked(type) {
        if (isActive && type === 1)
            pads.f_pageRight()
    }

    // Tisk: the knob runs over the delay lines (source, ◄, ►), the MIC1 and
    // LINE icons, the pads shown and the page arrows. While the browser is
    // open its volume and file tiles take the place of the first eight, and
    // the first tile has the focus; otherwise the focused control keeps it.
    function f_buildKnobList() {
        if (!gIsTisk || !isActive)
            return
        var focused = keyItemObj
        var head = []
        var first = 0
        if (pads.browserOpen) {
            var tiles = pads.browser.f_fileItems()
            head = [pads.browser.effectVolume].concat(tiles)
            first = tiles.length > 0 ? 1 : 0
        } else {
            for (var line = 0; line < 2; ++line)
                head = head.concat(delayRepeater.itemAt(line).f_knobItems())
            head.push(stripRepeater.itemAt(inputChannels.indexOf(6)).icon,
                      stripRepeater.itemAt(inputChannels.indexOf(8)).icon)
        }
        var list = head.concat(pads.f_knobItems())
        isKeyItemSlider = false
        keyItemArray = list
        keyItemIndex = pads.browserOpen ? first : Math.max(0, list.indexOf(focused))
        f_focusKeyItem()
    }

    // The push knob: the volume takes or gives back the knob, the rest act as a touch.
    function f_btnEnter_Tisk_Clicked(type) {
        if (type !== 2 || gIsFormChanging || !keyItemObj)
            return
        if (pads.browserOpen && keyItemObj === pads.browser.effectVolume)
            isKeyItemSlider = !isKeyItemSlider
        else
            keyItemObj.f_dealItemClicked()
    }

    function f_knobTurn(delta) {
        if (isKeyItemSlider && pads.browserOpen && keyItemObj === pads.browser.effectVolume) {
            for (var i = 0; i < Math.abs(delta); ++i)
                pads.browser.f_effectVolumeStep(delta > 0)
            return
        }
        f_dialogKnob(delta)
    }

    function f_knobMenuLeftClicked(value) { f_knobTurn(-value) }
    function f_knobMenuRightClicked(value) { f_knobTurn(value) }

    function f_open() {
        f_refresh()
        if (isActive)
            Qt.callLater(f_buildKnobList)
    }

    Component.onCompleted: f_open()
    onIsActiveChanged: f_open()

    Connections {
        target: mainWindow
        function onValuesCheck0Changed() { audioForm.f_refresh() }
        function onValuesCheck1Changed() { audioForm.f_refresh() }
        function onAfvCheckArrChanged() { audioForm.f_refresh() }
        function onVolumeNumArrChanged() { audioForm.f_copyArrays() }
        function onSetAudioVolumnFromWeb() {
            if (!audioForm.isActive)
                return
            for (var i = 0; i < volumeNumArr.length; ++i)
                kvuiproc.uiprocAudio.setAudioVolumn(i, volumeNumArr[i])
        }
    }

    Connections {
        target: kvuiproc.uiprocInput
        function onSigUpdateInputSource(input, source) {
            if (!audioForm.isActive || input < 0 || input > 3)
                return
            var list = audioForm.inputSources.slice()
            list[input] = source === 1 ? 1 : 0
            audioForm.inputSources = list
        }
    }

    Connections {
        target: kvuiproc.uiprocAudio
        enabled: audioForm.isActive
        function onUpdateVolumeActive(listInfo) { audioForm.meters = listInfo }
        function onUpdateAudioDelay(line, ms) {
            if (line < 0 || line > 1)
                return
            var list = audioForm.delays.slice()
            list[line] = Math.max(0, Math.min(audioForm.delayMax, ms))
            audioForm.delays = list
        }
        function onUpdateAudioDelayChannel(line, channel) {
            if (line < 0 || line > 1)
                return
            for (var i = 0; i < audioForm.delaySources.length; ++i) {
                if (audioForm.delaySources[i].channel === channel) {
                    var list = audioForm.delaySourceIndex.slice()
                    list[line] = i
                    audioForm.delaySourceIndex = list
                }
            }
        }
        function onUpdateAudioVolumn(channel, value) {
            if (audioForm.waitBarVolume && (channel === 3 || channel === 4)) {
                audioForm.waitBarVolume = false
                audioForm.f_copyArrays()
            }
        }
    }

    Timer {
        id: meterPoll
        objectName: "meterPoll"
        interval: 110
        repeat: true
        running: audioForm.isActive && !pads.browserOpen
        onTriggered: kvuiproc.uiprocAudio.getVolumeActive()
    }

    Connections {
        target: cmbListView
        enabled: audioForm.isActive
        function onCurSelIndexChanged(parentId, index) {
            if (parentId === "audioDelay" && audioForm.pickerLine >= 0 && index >= 0
                    && index < audioForm.delaySources.length)
                audioForm.f_pickSource(audioForm.pickerLine, index)
        }
    }

    Timer {
        id: knobListTimer
        objectName: "knobListTimer"
        interval: audioForm.knobListMs
        onTriggered: audioForm.f_buildKnobList()
    }

    Connections {
        target: pads.browser
        function onGetMaterialFileFinished(count) {
            if (pads.browserOpen)
                knobListTimer.restart()
        }
    }

    Timer {
        id: keyRefresh
        objectName: "keyRefresh"
        interval: audioForm.keyRefreshMs
        onTriggered: kvuiproc.uiprocAudio.getBtnRefresh(audioForm.refreshKey[0], 0, audioForm.refreshKey[1])
    }

    Rectangle {
        anchors.fill: parent
        color: pads.browserOpen ? "black" : "#262626"
    }

    component Toggle: Rectangle {
        property bool on: false
        property string label: ""
        signal toggled()
        width: 120
        height: 50
        radius: 6
        color: on ? "#2E7D32" : "#4A4A4A"
        FlatText {
            anchors.centerIn: parent
            text: parent.label
            font.pixelSize: 24
        }
        MouseArea {
            anchors.fill: parent
            onClicked: parent.toggled()
        }
    }

    // Strips left to right: inputs, HDMI, outputs.
    Row {
        id: strips
        visible: !pads.browserOpen
        x: 40
        y: 40
        spacing: 20
        Repeater {
            id: stripRepeater
            model: audioForm.inputChannels.concat(audioForm.hdmiChannels, audioForm.outputChannels)
            Item {
                id: strip
                property alias icon: icon
                readonly property int channel: modelData
                readonly property string title: audioForm.stripTitles[channel]
                // The first of the strip's two meter readings, moved only by bar 4.
                readonly property int meterAt: audioForm.f_meterAt(channel)
                width: 150
                height: 720
                objectName: "strip" + channel
                property bool dragging: false
                property int dragValue: 0
                readonly property int shown: dragging ? dragValue : (audioForm.volumes[channel] || 0)

                FlatRectangle {
                    id: icon
                    objectName: "stripIcon" + strip.channel
                    width: 130
                    height: 70
                    radius: 8
                    color: "#3A3A3A"
                    anchors.horizontalCenter: parent.horizontalCenter
                    function f_dealItemClicked() { audioForm.f_iconTapped(strip.channel) }
                    Image {
                        objectName: "stripPicture" + strip.channel
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 2
                        width: 48; height: 33
                        source: audioForm.f_stripPicture(strip.channel)
                    }
                    FlatText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 36
                        height: 32
                        font.pixelSize: 22
                        text: audioForm.f_stripTitle(strip.channel)
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: audioForm.f_iconTapped(strip.channel)
                    }
                }

                FlatText {
                    objectName: "stripValue" + strip.channel
                    anchors.top: icon.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    height: 40
                    text: strip.shown
                }

                // The fader column with the two meters beside it.
                Item {
                    id: column
                    objectName: "fader" + strip.channel
                    y: 120
                    x: 10
                    width: 60
                    height: audioForm.columnHeight
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 8
                        height: parent.height
                        color: "#555555"
                    }
                    Rectangle {
                        objectName: "faderKnob" + strip.channel
                        width: 60
                        height: 20
                        radius: 4
                        color: "#DDDDDD"
                        y: (1 - strip.shown / 100) * audioForm.columnHeight - height / 2
                    }
                    MouseArea {
                        anchors.fill: parent
                        preventStealing: true
                        onPressed: {
                            strip.dragValue = audioForm.f_faderValue(mouse.y)
                            strip.dragging = true
                        }
                        onPositionChanged: strip.dragValue = audioForm.f_faderValue(mouse.y)
                        onReleased: {
                            strip.dragging = false
                            audioForm.f_releaseFader(strip.channel, audioForm.f_faderValue(mouse.y))
                        }
                        onCanceled: strip.dragging = false
                    }
                }

                // The printed scale beside the fader: 0 at the top to -60 at the foot.
                Repeater {
                    model: 11
                    FlatText {
                        objectName: index === 0 ? "scaleTop" + strip.channel : ""
                        x: 133
                        y: 120 + audioForm.columnHeight * index / 10 - height / 2
                        height: 20
                        font.pixelSize: 14
                        color: "#FFA0A0A4"
                        text: String(-6 * index)
                    }
                }

                Repeater {
                    model: 2
                    Rectangle {
                        x: 85 + index * 24
                        y: 120
                        width: 18
                        height: audioForm.columnHeight
                        gradient: Gradient {
                            GradientStop { position: 0.0; color: "#FF3030" }
                            GradientStop { position: 0.3; color: "#FFD030" }
                            GradientStop { position: 1.0; color: "#30C030" }
                        }
                        Rectangle {
                            objectName: "meterCover" + strip.channel + (index === 0 ? "L" : "R")
                            width: parent.width
                            // Reading 0-60 as attenuation; silent (60) while the list has none.
                            readonly property int reading: strip.meterAt + index
                            height: {
                                var list = audioForm.meters
                                return parent.height * (reading < list.length ? Math.max(0, Math.min(60, list[reading])) : 60) / 60
                            }
                            color: "#1A1A1A"
                        }
                    }
                }

                Column {
                    y: 490
                    spacing: 10
                    anchors.horizontalCenter: parent.horizontalCenter
                    Toggle {
                        objectName: "listen" + strip.channel
                        visible: !gIsTisk && strip.channel >= 4 && strip.channel <= 8
                        label: qsTr("Listen")
                        on: audioForm.listens[strip.channel] === true
                        onToggled: audioForm.f_toggleListen(strip.channel)
                    }
                    Toggle {
                        objectName: "afv" + strip.channel
                        visible: strip.channel <= 3
                        label: "AFV"
                        on: audioForm.afvs[strip.channel] === true
                        onToggled: audioForm.f_toggleAfv(strip.channel)
                    }
                    Toggle {
                        objectName: "output" + strip.channel
                        visible: strip.channel <= 8
                        label: qsTr("Output")
                        on: audioForm.outputs[strip.channel] === true
                        onToggled: audioForm.f_toggleOutput(strip.channel)
                    }
                    Toggle {
                        objectName: "onoff" + strip.channel
                        visible: strip.channel >= 9
                        label: on ? qsTr("ON") : qsTr("OFF")
                        on: audioForm.listens[strip.channel] === true
                        onToggled: audioForm.f_toggleDevice(strip.channel)
                    }
                }
            }
        }
    }

    // The two delay lines: source, ◄ value ►.
    Row {
        visible: !pads.browserOpen
        x: 40
        y: 800
        spacing: 60
        Repeater {
            id: delayRepeater
            model: 2
            Row {
                id: delayRow
                property int line: index
                // The line's controls in knob order: source, ◄, ►.
                function f_knobItems() { return [source, arrowRepeater.itemAt(0), arrowRepeater.itemAt(1)] }
                spacing: 16
                FlatText {
                    width: 200
                    height: 70
                    text: qsTr("Audio Delay") + " " + (delayRow.line + 1)
                }
                FlatRectangle {
                    id: source
                    objectName: "delaySource" + delayRow.line
                    width: 180
                    height: 70
                    radius: 8
                    color: "#3A3A3A"
                    function f_dealItemClicked() { audioForm.f_openPicker(delayRow.line) }
                    FlatText {
                        anchors.centerIn: parent
                        text: audioForm.delaySources[audioForm.delaySourceIndex[delayRow.line]].name
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: audioForm.f_openPicker(delayRow.line)
                    }
                }
                Repeater {
                    id: arrowRepeater
                    model: [false, true]
                    FlatRectangle {
                        objectName: (modelData ? "delayUp" : "delayDown") + delayRow.line
                        width: 80
                        height: 70
                        radius: 8
                        color: area.pressed ? "#666666" : "#3A3A3A"
                        // The push knob is one step.
                        function f_dealItemClicked() { audioForm.f_stepDelay(delayRow.line, modelData) }
                        FlatText {
                            anchors.centerIn: parent
                            text: modelData ? "►" : "◄"
                        }
                        // The first step is taken on the press itself: a timer's
                        // step on start comes through the event queue, after a
                        // quick tap's release may already have stopped it.
                        Timer {
                            id: repeatTimer
                            interval: modelData ? 180 : 200
                            repeat: true
                            running: area.pressed
                            onTriggered: audioForm.f_stepDelay(delayRow.line, modelData)
                        }
                        MouseArea {
                            id: area
                            anchors.fill: parent
                            onPressed: audioForm.f_stepDelay(delayRow.line, modelData)
                        }
                    }
                }
                FlatText {
                    objectName: "delayText" + delayRow.line
                    width: 120
                    height: 70
                    text: audioForm.delays[delayRow.line] + "ms"
                }
            }
        }
    }

    // The USB microphone's badge; a tap reads it again.
    Rectangle {
        objectName: "micBadge"
        visible: audioForm.hasMicBadge && audioForm.micBadge !== "" && !pads.browserOpen
        x: 1770
        y: 40
        width: 130
        height: 70
        radius: 8
        color: "#3A3A3A"
        FlatText {
            objectName: "micBadgeText"
            anchors.centerIn: parent
            font.pixelSize: 24
            text: audioForm.micBadge
        }
        MouseArea {
            anchors.fill: parent
            onClicked: audioForm.f_readMic()
        }
    }

    AudioPads {
        id: pads
        x: 40
        y: 890
        onLeaveRequested: mainWindow.f_menuClick(0)
        // Paging shows other pads on the same controls; only the browser
        // coming or going changes the list (once it is made or gone).
        onBrowserChanged: audioForm.f_buildKnobList()
    }
}
