import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// The mixer's sixteen sound-effect pads, two pages of eight, and the file
// browser that gives a pad its file. The pads' files and the current pad are
// the UI-process library's; what plays and the page shown are the screen's.
Item {
    id: pads
    objectName: "audioPads"
    width: 1840
    height: 170

    readonly property int padCount: 16
    readonly property int perPage: 8
    readonly property int effectVolume: 20
    // The playing mark outlasts the file by this much.
    readonly property int playTailMs: 200
    // {file, inUse, playing} per pad.
    property var padList: f_emptyPads()
    property int currentPad: -1
    property int playingPad: -1
    property int currentPage: 0
    property bool browserOpen: false
    // The F key lit for the playing pad (-1 none).
    property int litKey: -1
    // The file browser while it is open, else null.
    readonly property Item browser: browserLoader.item
    property alias playTimer: playTimer

    // Page left on page 0 with the browser closed: the screen is left.
    signal leaveRequested()

    function f_emptyPads() {
        var list = []
        for (var i = 0; i < padCount; ++i)
            list.push({"file": "", "inUse": false, "playing": false})
        return list
    }

    function f_setPad(pad, changes) {
        var list = padList.slice()
        var entry = Object.assign({}, list[pad])
        for (var key in changes)
            entry[key] = changes[key]
        list[pad] = entry
        padList = list
    }

    // The pads' files from the library; a pad that plays keeps its mark.
    function f_read() {
        var stored = kvuiproc.uiprocAudio.getAllAudioEffects()
        var list = []
        for (var i = 0; i < padCount; ++i) {
            var file = String(stored["effect" + (i + 1)] || "")
            list.push({"file": file, "inUse": file !== "", "playing": padList[i].playing})
        }
        padList = list
        // The pad the browser was opened for stays the one a file goes to.
        if (browserOpen)
            return
        var index = Number(stored.effectIndex || 0)
        currentPad = index >= 1 && index <= padCount ? index - 1 : -1
    }

    // A pad's label: the file's name as the browser shows it, without its extension.
    function f_name(pad) {
        var entry = padList[pad]
        if (!entry.inUse)
            return ""
        var name = soundName.f_shown(entry.file)
        return name.substring(0, name.length - 4)
    }

    function f_light(key, on) {
        if (gIsTisk || key < UiprocEnum.E_KEY_F1 || key > UiprocEnum.E_KEY_F8)
            return
        kvuiproc.uiprocDealKeyBoard.setButtonColorAndTypeByIndex(key, on ? "#00FF00" : "#FFFFFF",
                                                                 on ? UiprocEnum.E_LED_LIGHT_ON
                                                                    : UiprocEnum.E_LED_LIGHT_OFF, true)
    }

    // The playing mark goes, and the pad's F key goes white.
    function f_clearPlaying() {
        if (playingPad >= 0 && padList[playingPad].playing)
            f_setPad(playingPad, {"playing": false})
        playingPad = -1
        f_light(litKey, false)
        litKey = -1
    }

    function f_play(pad) {
        currentPad = pad
        playTimer.stop()
        f_clearPlaying()
        var file = padList[pad].file
        var duration = kvuiproc.uiprocAudio.getAudioFileDuration(file)
        kvuiproc.uiprocDealSdk.playAudioEffect(file, effectVolume)
        f_setPad(pad, {"playing": true})
        playingPad = pad
        playTimer.interval = Math.max(0, duration) + playTailMs
        playTimer.start()
        kvuiproc.uiprocAudio.setCurrentEffect(pad + 1, file)
        litKey = pad + UiprocEnum.E_KEY_F1 - currentPage * perPage
        f_light(litKey, true)
    }

    function f_stop() {
        playTimer.stop()
        kvuiproc.uiprocDealSdk.stopPlayAudioEffect()
        f_clearPlaying()
    }

    // A tap: the playing current pad stops, a pad in use plays, an empty one asks for a file.
    function f_tap(pad) {
        if (!padList[pad].inUse) {
            f_openBrowser(pad)
            return
        }
        if (pad === currentPad && padList[pad].playing)
            f_stop()
        else
            f_play(pad)
    }

    // F1-F8 on the current page: the pad plays from the start, also when it plays already.
    function f_key(index) {
        var pad = index + currentPage * perPage
        if (pad < 0 || pad >= padCount)
            return
        if (padList[pad].inUse)
            f_play(pad)
        else
            f_openBrowser(pad)
    }

    function f_openBrowser(pad) {
        currentPad = pad
        if (!browserOpen) {
            browserOpen = true
            browser.f_init(UiprocEnum.E_METERIAL_AUDIOEffECT)
            browser.f_setPageTitleVisible(false)
        }
    }

    function f_closeBrowser() {
        browserOpen = false
    }

    // A file picked for the current pad: copied into the device, then the
    // pad's. A copy that brings no file back leaves the pad as it was.
    function f_fileChosen(info) {
        if (currentPad < 0)
            return
        var copy = kvuiproc.uiprocPublic.cpoyFiletoLocalPath(UiprocEnum.E_METERIAL_AUDIOEffECT, info.fileName,
                                                            info.filePath)
        if (!copy || !copy.fileName || !copy.filePath)
            return
        var path = copy.filePath + copy.fileName
        f_setPad(currentPad, {"file": path, "inUse": true})
        kvuiproc.uiprocAudio.setAudioEffect(currentPad + 1, path)
    }

    function f_pageLeft() {
        if (currentPage === 1) {
            currentPage = 0
            f_closeBrowser()
        } else if (browserOpen) {
            f_closeBrowser()
        } else {
            leaveRequested()
        }
    }

    function f_pageRight() {
        if (currentPage === 0) {
            currentPage = 1
        } else {
            currentPage = 0
            f_closeBrowser()
        }
    }

    // Knob order of the pads' row: the eight pads shown, page left, page right.
    function f_knobItems() {
        var list = []
        for (var i = 0; i < padRepeater.count; ++i)
            list.push(padRepeater.itemAt(i))
        return list.concat([pageLeftButton, pageRightButton])
    }

    Timer {
        id: playTimer
        objectName: "padPlayTimer"
        onTriggered: pads.f_clearPlaying()
    }

    FlatSoundName { id: soundName }

    // The browser takes the strips' place while open. It exists only then:
    // hidden, its items would still be walked on every frame the meters draw.
    Loader {
        id: browserLoader
        active: pads.browserOpen
        x: 0
        y: -870
        width: pads.width
        height: 850
        sourceComponent: FlatMaterial {
            objectName: "padBrowser"
            color: "black"
            onMaterialItemClick: pads.f_fileChosen(itemInfo)
        }
    }

    Row {
        spacing: 12
        FlatRectangle {
            id: pageLeftButton
            objectName: "padPageLeft"
            width: 80
            height: pads.height
            radius: 8
            color: "#3A3A3A"
            function f_dealItemClicked() { pads.f_pageLeft() }
            FlatText {
                anchors.centerIn: parent
                text: "◄"
            }
            MouseArea {
                anchors.fill: parent
                onClicked: pads.f_pageLeft()
            }
        }
        Repeater {
            id: padRepeater
            model: pads.perPage
            FlatRectangle {
                id: padItem
                readonly property int pad: index + pads.currentPage * pads.perPage
                readonly property var entry: pads.padList[pad]
                objectName: "pad" + index
                width: 190
                height: pads.height
                radius: 10
                color: pad === pads.currentPad ? "#0F6A4F" : "#3A3A3A"
                function f_dealItemClicked() { pads.f_tap(pad) }
                FlatText {
                    objectName: "padNumber" + index
                    x: 12
                    y: 8
                    font.pixelSize: 24
                    text: padItem.pad + 1
                }
                Image {
                    objectName: "padIcon" + index
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 30
                    width: 64
                    height: 64
                    source: !padItem.entry.inUse ? "qrc:/pic/pic/menu_view_add.png"
                            : padItem.entry.playing ? "qrc:/pic/pic/Material/material_video_play.png"
                                                    : "qrc:/pic/pic/Material/icon_audio.png"
                }
                FlatText {
                    objectName: "padName" + index
                    y: 110
                    width: parent.width
                    height: 50
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 24
                    text: pads.f_name(padItem.pad)
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: pads.f_tap(padItem.pad)
                    onPressAndHold: pads.f_openBrowser(padItem.pad)
                }
            }
        }
        FlatRectangle {
            id: pageRightButton
            objectName: "padPageRight"
            width: 80
            height: pads.height
            radius: 8
            color: "#3A3A3A"
            function f_dealItemClicked() { pads.f_pageRight() }
            FlatText {
                anchors.centerIn: parent
                text: "►"
            }
            MouseArea {
                anchors.fill: parent
                onClicked: pads.f_pageRight()
            }
        }
    }
}
