import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// The video player (isVideo) and the song player: the browser on the left, the
// transport on the right. The page holds only what it shows; what plays is the
// engine's, read again on every opening.
FlatBgForm {
    id: player

    width: 1920
    height: 1080
    color: "#FF1B1D1F"

    property bool isVideo: true
    property var selItemObj: null
    property int nDuration: 0
    property bool isPlaying: false
    property bool isInit: false
    property bool pauseEnable: true
    property bool isUpdateSliderPos: true
    property int nLastPos: 0
    property int loopType: UiprocVideoSet.E_LOOP_ALL
    property int playVolume: 8
    property bool isLoading: false
    property bool isEnded: false
    property bool isStopPending: false
    // Answers are taken only for this page's own requests.
    property bool isStartPending: false
    property int waitFrame: 1
    property int sub5Random: 0
    property string fileName: "mp4"
    property int position: 0
    property var pendingItem: null
    // Times, readable by tests.
    readonly property int chooseDelayMs: 500
    readonly property int playStateDelayMs: 1000
    readonly property int waitFrameMs: 100
    property alias browser: browser
    property alias positionSlider: positionSlider
    property alias volumeSlider: volumeSlider

    readonly property int lengthSeconds: Math.floor(nDuration / 1000)
    readonly property var sdk: kvuiproc.uiprocDealSdk

    function f_time(seconds) {
        return kvuiproc.uiprocPublic.getSecondStr(seconds, "hh:mm:ss")
    }

    function f_open() {
        var K = UiprocEnum
        var source = kvuiproc.uiprocInput.getSignalSource(isVideo ? K.E_SIGNAL_VIDEO1 : K.E_SIGNAL_AUDIO)
        var path = isVideo ? source.video1 : source.audio
        var playing = isVideo ? sdk.getSignalVideoIsPlaying() : sdk.getSignalAudioIsPlaying()
        if (playing && path) {
            var info = kvuiproc.uiprocPublic.getFileInfoByAllPath(path)
            fileName = kvuiproc.uiprocPublic.getFileName(info.fileName).fileName
            nDuration = isVideo ? kvuiproc.uiprocVideo.getVideoFileDuration(path)
                                : kvuiproc.uiprocAudio.getFileDuration(path)
            selItemObj = {"index": (isVideo ? source.video1Index : source.audioIndex) - 1,
                          "filePath": info.filePath, "fileName": info.fileName}
            isPlaying = true
        } else {
            kvuiproc.uiprocInput.setSignalSource(isVideo ? K.E_SIGNAL_VIDEO1 : K.E_SIGNAL_AUDIO, -1, "")
            f_clearFile()
        }
        if (isVideo) {
            playVolume = sdk.getMediaFileVolume()
            loopType = kvuiproc.uiprocVideo.getPlayLoopType()
        } else {
            playVolume = sdk.getAudioFileVolume()
            loopType = UiprocAudioPlay.E_LOOP_NO
        }
        volumeSlider.value = playVolume
        browser.f_init(isVideo ? K.E_METERIAL_VIDEO : K.E_METERIAL_AUDIO)
    }

    function f_clearFile() {
        fileName = "mp4"
        nDuration = 0
        position = 0
        isPlaying = false
        isInit = false
    }

    // A browser entry chosen: the video stops what plays first; songs start
    // 500 ms after the last touch.
    function f_choose(item) {
        selItemObj = item
        if (!isVideo) {
            pendingItem = item
            chooseTimer.restart()
            return
        }
        isLoading = true
        isStopPending = true
        browser.enabled = false
        kvuiproc.uiprocVideo.setIsLoading(true)
        sdk.stopSignalVideoSourcePlay()
    }

    function f_start(item) {
        var K = UiprocEnum
        var path = item.filePath + item.fileName
        fileName = kvuiproc.uiprocPublic.getFileName(item.fileName).fileName
        isEnded = false
        position = 0
        isStartPending = true
        if (isVideo) {
            nDuration = kvuiproc.uiprocVideo.getVideoFileDurationByPath(path)
            kvuiproc.uiprocInput.setSignalSource(K.E_SIGNAL_VIDEO1, item.index + 1, path)
            kvuiproc.uiprocVideo.startPlay(path, nDuration)
        } else {
            nDuration = kvuiproc.uiprocAudio.getFileDuration(path)
            kvuiproc.uiprocInput.setSignalSource(K.E_SIGNAL_AUDIO, item.index + 1, path)
            kvuiproc.uiprocAudioPlay.startPlay(path, nDuration)
        }
    }

    function f_started(ret) {
        isStartPending = false
        if (ret > 0) {
            positionSlider.maximumValue = lengthSeconds
            positionSlider.value = 0
            isInit = true
            return
        }
        // Refused: nothing plays, so no source either.
        kvuiproc.uiprocInput.setSignalSource(isVideo ? UiprocEnum.E_SIGNAL_VIDEO1 : UiprocEnum.E_SIGNAL_AUDIO, -1, "")
        f_clearFile()
    }

    function f_position(pos) {
        if (pos < 0 || !isUpdateSliderPos)
            return
        if (isInit) {
            isInit = false
            isPlaying = true
        }
        position = pos
        positionSlider.value = pos
        if (pos > 0)
            nLastPos = pos
    }

    function f_seek(seconds) {
        position = seconds
        positionSlider.value = seconds
        if (isVideo)
            sdk.setSignalVideoPlayPos(seconds)
        else
            sdk.setSignalAudioPlayPos(seconds)
    }

    function f_step(delta) {
        if (!isPlaying)
            return
        f_seek(Math.max(0, Math.min(lengthSeconds, position + delta)))
    }

    function f_playPause() {
        if (selItemObj === null)
            return
        if (isEnded) {
            if (isVideo)
                f_choose(selItemObj)
            else
                f_start(selItemObj)
            return
        }
        pauseEnable = false
        if (isVideo)
            sdk.setSignalVideoPlayOrPause(isPlaying)
        else
            sdk.setSignalAudioPlayOrPause(isPlaying)
    }

    // The engine's pause flag is the state: it ignores a pause in a file's first second.
    function f_playState(paused) {
        pauseEnable = true
        isPlaying = paused === 0
    }

    function f_finished() {
        isPlaying = false
        isEnded = true
        position = lengthSeconds
        positionSlider.value = lengthSeconds
        nLastPos = 0
    }

    function f_nextFile(name, duration, index) {
        fileName = kvuiproc.uiprocPublic.getFileName(name).fileName
        nDuration = duration
        position = 0
        positionSlider.maximumValue = lengthSeconds
        positionSlider.value = 0
        isEnded = false
        var folder = selItemObj ? selItemObj.filePath : ""
        selItemObj = {"index": index, "filePath": folder, "fileName": name}
        browser.f_selItemByModel(folder + name)
    }

    function f_nextLoop() {
        loopType = (loopType + 1) % 3
        kvuiproc.uiprocVideo.setPlayLoopType(loopType)
    }

    function f_sendVolume(value) {
        if (isVideo)
            sdk.setMediaFileVolume(value)
        else
            sdk.setAudioFileVolume(value)
    }

    function f_home() {
        pageList = []
        windowNav.f_emptyBackground()
        mainWindow.f_loadMenu("qrc:/MainForm.qml")
    }

    function f_settings() {
        pageList = []
        windowNav.f_emptyBackground()
        mainWindow.f_loadMenu("qrc:/MenuForm.qml")
    }

    Component.onCompleted: f_open()

    Timer {
        id: chooseTimer
        interval: player.chooseDelayMs
        onTriggered: {
            if (player.pendingItem)
                player.f_start(player.pendingItem)
            player.pendingItem = null
        }
    }

    Timer {
        id: playStateTimer
        interval: player.playStateDelayMs
        onTriggered: {
            kvuiproc.uiprocAudioPlay.setPlayState(UiprocAudioPlay.E_STATE_PLAYING)
            kvuiproc.uiprocAudioPlay.startUpdatePos()
        }
    }

    Timer {
        interval: player.waitFrameMs
        repeat: true
        running: player.isLoading
        onTriggered: player.waitFrame = player.waitFrame % 11 + 1
    }

    Connections {
        target: kvuiproc.uiprocDealSdk
        function onSigVideoStopFinish() {
            if (!player.isVideo || !player.isStopPending)
                return
            player.isStopPending = false
            kvuiproc.uiprocDealSdk.disconnectNDIInputSource()
            player.f_start(player.selItemObj)
        }
        function onSigVideoPlayStart(ret) {
            if (!player.isVideo || !player.isStartPending)
                return
            kvuiproc.uiprocVideo.setIsLoading(false)
            player.isLoading = false
            player.browser.enabled = true
            player.f_started(ret)
        }
        function onSigVideoPlayState(ret) { if (player.isVideo) player.f_playState(ret) }
        function onSigVideoPlayPosChangeFinish() { if (player.isVideo) player.isUpdateSliderPos = true }
        function onSigAudioPlayStart(ret) {
            if (player.isVideo || !player.isStartPending)
                return
            player.f_started(ret)
            if (ret > 0)
                playStateTimer.restart()
        }
        function onSigAudioPlayState(ret) { if (!player.isVideo) player.f_playState(ret) }
        function onSigAudioPlayPosChangeFinish() { if (!player.isVideo) player.isUpdateSliderPos = true }
    }

    Connections {
        target: kvuiproc.uiprocVideo
        enabled: player.isVideo
        function onSigVideoPlayPos(pos) { player.f_position(pos) }
        function onSigUpdatePlayFile(fileName, duration, nListIndex) { player.f_nextFile(fileName, duration, nListIndex) }
        function onSigPlayFinished() { player.f_finished() }
    }

    Connections {
        target: kvuiproc.uiprocAudioPlay
        enabled: !player.isVideo
        function onSigAudioPlayPos(pos) { player.f_position(pos) }
        function onSigUpdatePlayFile(fileName, duration, nListIndex) { player.f_nextFile(fileName, duration, nListIndex) }
        function onSigPlayFinished() { player.f_finished() }
    }

    Connections {
        target: CodeImage
        function onCallRefreshSub5Img() { player.sub5Random = Math.floor(Math.random() * 1000000) }
    }

    FlatMaterial {
        id: browser
        objectName: "playerBrowser"
        onMaterialItemClick: player.f_choose(itemInfo)
    }

    // Transport.
    Item {
        x: 1115
        y: 40
        width: 765
        height: 900

        Image {
            objectName: "playerPicture"
            width: parent.width
            height: width * 9 / 16
            cache: false
            source: player.isVideo ? "image://MySub5CodeImg/" + player.sub5Random : "qrc:/pic/pic/Material/icon_audio.png"
            fillMode: Image.PreserveAspectFit
        }
        Column {
            visible: player.isLoading
            anchors.centerIn: parent
            spacing: 20
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                source: "qrc:/pic/pic/control/wait_" + player.waitFrame + ".png"
            }
            FlatText { objectName: "playerLoading"; text: qsTr("Loading ..."); font.pixelSize: 32 }
        }
        FlatText {
            objectName: "playerName"
            y: 450
            width: parent.width
            text: player.fileName
            font.pixelSize: 34
        }
        Row {
            y: 520
            spacing: 20
            Image {
                objectName: "playerVolumeIcon"
                width: 48; height: 48
                source: player.isVideo && volumeSlider.value <= 8 ? "qrc:/pic/pic/Material/icon_unmute.png"
                                                                  : "qrc:/pic/pic/Material/icon_volume.png"
            }
            FlatSlider {
                id: volumeSlider
                objectName: "playerVolume"
                width: 600; height: 48
                minimumValue: 8
                maximumValue: 28
                stepSize: 1
                onValueChanged: if (pressed) player.f_sendVolume(value)
                onPressedChanged: if (!pressed) player.f_sendVolume(value)
            }
        }
        FlatSlider {
            id: positionSlider
            objectName: "playerPosition"
            y: 610
            width: parent.width; height: 48
            minimumValue: 0
            maximumValue: player.lengthSeconds
            stepSize: 1
            onPressedChanged: {
                if (player.selItemObj === null)
                    return
                if (pressed) {
                    player.isUpdateSliderPos = false
                } else {
                    player.f_seek(value)
                }
            }
        }
        FlatText {
            objectName: "playerTime"
            y: 670
            text: player.f_time(player.position) + " / " + player.f_time(player.lengthSeconds)
        }
        Row {
            y: 740
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 50
            FlatButton {
                objectName: "playerBack"
                width: 100; height: 100; showModel: 0
                butText: "-5s"
                onClick: player.f_step(-5)
            }
            FlatButton {
                objectName: "playerPlayPause"
                width: 100; height: 100; showModel: 1
                enabled: player.pauseEnable
                imagePath: player.isPlaying ? "qrc:/pic/pic/Material/material_video_pause.png"
                                            : "qrc:/pic/pic/Material/material_video_play.png"
                onClick: player.f_playPause()
            }
            FlatButton {
                objectName: "playerForward"
                width: 100; height: 100; showModel: 0
                butText: "+5s"
                onClick: player.f_step(5)
            }
            FlatButton {
                objectName: "playerLoop"
                visible: player.isVideo
                width: 100; height: 100; showModel: 1
                imagePath: player.loopType === UiprocVideoSet.E_LOOP_ALL ? "qrc:/pic/pic/Material/play_loop.png"
                         : player.loopType === UiprocVideoSet.E_LOOP_ONE ? "qrc:/pic/pic/Material/play_loop_1.png"
                                                                          : "qrc:/pic/pic/Material/play_no_loop.png"
                onClick: player.f_nextLoop()
            }
        }
    }

    FlatButton {
        objectName: "playerHome"
        x: 1115; y: 960; width: 100; height: 100
        showModel: 1
        imagePath: "qrc:/pic/pic/img_MenuBtn.png"
        onClick: player.f_home()
    }
    FlatButton {
        objectName: "playerSettings"
        x: 1770; y: 960; width: 100; height: 100
        showModel: 1
        imagePath: "qrc:/pic/pic/img_MenuBtnSet.png"
        onClick: player.f_settings()
    }
}
