import QtQuick 2.15
import vesk_desktop 1.0

// The media library's browser: one kind of material at a time (USB pictures,
// songs, audio effects, videos, NDI sources or the replay controls). It lists
// and tells; the page that holds it acts on the operator's choice.
Rectangle {
    id: browser

    width: 1075
    height: 1080
    color: "#FF1B1D1F"

    property int fileType: UiprocEnum.E_METERIAL_BG
    property int pageIndex: 0
    property int orientation: UiprocEnum.E_METERIAL_ORI_H
    property int selIndex: -1
    property int playbackCurr: 0
    property int playbackTotal: 30
    property int playbackSpeed: 3
    property var pages: []
    property string tipText: ""
    property bool isPageTitleVisible: true
    property bool isNdiSearching: false
    property bool isNdiListShown: false
    property int waitFrame: 1
    property int sub5Random: 0
    // Times, readable by tests.
    readonly property int udiskCheckMs: 3000
    readonly property int ndiTimeoutMs: 60000
    readonly property int waitFrameMs: 100
    property alias udiskTimer: udiskTimer
    property alias ndiTimer: ndiTimer
    property alias fileModel: fileModel
    property alias ndiModel: ndiModel
    property alias effectVolume: effectVolume

    readonly property bool isPicture: fileType === UiprocEnum.E_METERIAL_BG || fileType === UiprocEnum.E_METERIAL_LOGO
                                      || fileType === UiprocEnum.E_METERIAL_STILL
    readonly property bool isSound: fileType === UiprocEnum.E_METERIAL_AUDIO
                                    || fileType === UiprocEnum.E_METERIAL_AUDIOEffECT
    readonly property bool isNdi: fileType === UiprocEnum.E_METERIAL_NDI
    readonly property bool isReplay: fileType === UiprocEnum.E_METERIAL_REPLAY
    readonly property bool isVideo: fileType === UiprocEnum.E_METERIAL_VIDEO

    signal getMaterialFileFinished(int nCount)
    signal materialItemClick(var itemInfo)
    signal materialItemNDIClick(var itemInfo)
    signal playbackPauseClick()
    signal playbackStartClick()
    signal playbackAddClick()

    // --- pages ------------------------------------------------------------------

    function f_buildPages() {
        var K = UiprocEnum
        var list = [{"name": qsTr("BACKGROUND"), "icon": "qrc:/pic/pic/Material/page_background.png",
                     "source": K.E_SIGNAL_BACKGROUND, "kind": K.E_METERIAL_BG},
                    {"name": qsTr("LOGO"), "icon": "qrc:/pic/pic/Material/page_logo.png",
                     "source": K.E_SIGNAL_LOGO, "kind": K.E_METERIAL_LOGO},
                    {"name": qsTr("OVERLAY"), "icon": "qrc:/pic/pic/Material/page_overlay.png",
                     "source": K.E_SIGNAL_STILL, "kind": K.E_METERIAL_STILL}]
        if (!gIsTisk) {
            list.push({"name": qsTr("SONG"), "icon": "qrc:/pic/pic/Material/page_audio.png",
                       "source": K.E_SIGNAL_AUDIO, "kind": K.E_METERIAL_AUDIO})
            list.push({"name": qsTr("VIDEO"), "icon": "qrc:/pic/pic/Material/page_video.png",
                       "source": K.E_SIGNAL_VIDEO1, "kind": K.E_METERIAL_VIDEO})
        }
        var ndi = gVersionType === K.E_VT_CUSTOM_SDI || (gIsVersionDelta && !gIsTisk)
        if (gVersionType === K.E_VT_CUSTOM_NO_SDI)
            ndi = false
        if (ndi)
            list.push({"name": qsTr("NDI INPUT"), "icon": "qrc:/pic/pic/Material/page_ndi.png",
                       "source": K.E_SIGNAL_NDI, "kind": K.E_METERIAL_NDI})
        pages = list
    }

    function f_pageOfKind(kind) {
        for (var i = 0; i < pages.length; ++i) {
            if (pages[i].kind === kind)
                return i
        }
        return -1
    }

    function f_init(kind) {
        f_buildPages()
        fileType = kind
        var index = f_pageOfKind(kind === UiprocEnum.E_METERIAL_AUDIOEffECT ? UiprocEnum.E_METERIAL_AUDIO : kind)
        pageIndex = index < 0 ? 0 : index
        f_loadList()
    }

    function f_setPageTitleVisible(show) {
        isPageTitleVisible = show
    }

    // Another page of the library: opened from the home page, which the
    // window shows first when needed; the matching layer is selected unless
    // a layer key asked for the change.
    function f_changePageByIndex(index, fromLayerKey) {
        if (pages.length === 0)
            return
        var next = (index + pages.length) % pages.length
        var page = pages[next]
        var list = pageList.slice()
        list.pop()
        pageList = list
        if (!publicForm.isMainForm) {
            isAutoShowPVW = false
            mainWindow.f_loadMenu("qrc:/MainForm.qml")
        }
        publicForm.f_loadMaterialForm(page.source)
        if (fromLayerKey)
            return
        var K = UiprocEnum
        var layer = page.source === K.E_SIGNAL_BACKGROUND ? K.E_LAYER_BG
                  : page.source === K.E_SIGNAL_LOGO ? K.E_LAYER_LOGO
                  : page.source === K.E_SIGNAL_STILL ? K.E_LAYER_STILL : -1
        if (layer < 0)
            return
        var layers = layerList.slice()
        for (var i = 0; i < layers.length; ++i) {
            if (layers[i] === 2)
                layers[i] = 1
        }
        layers[layer] = 2
        currentLayerIndex = layer
        layerList = layers
    }

    // --- lists --------------------------------------------------------------------

    function f_noDiskTip() {
        var K = UiprocEnum
        if (fileType === K.E_METERIAL_BG)
            return qsTr("No USB Drive connected - insert to select BMP/JPG files")
        if (fileType === K.E_METERIAL_LOGO || fileType === K.E_METERIAL_STILL)
            return qsTr("No USB Drive connected - insert to select PNG/JPG files")
        if (isSound)
            return qsTr("No USB Drive connected - insert to select MP3 files")
        return qsTr("No USB Drive connected - insert to select MP4 files")
    }

    function f_listTip(count) {
        var K = UiprocEnum
        var folder = kvuiproc.uiprocPublic.getMaterialFilePathForSdcard(fileType, orientation)
        var none = count <= 0
        if (fileType === K.E_METERIAL_BG)
            return (none ? qsTr("No BMP/JPG files found on USB in %1") : qsTr("BMP/JPG files on USB in %1")).arg(folder)
        if (fileType === K.E_METERIAL_LOGO || fileType === K.E_METERIAL_STILL)
            return (none ? qsTr("No PNG/JPG files found on USB in %1") : qsTr("PNG/JPG files on USB in %1")).arg(folder)
        if (isSound)
            return (none ? qsTr("No MP3 files found on USB in %1") : qsTr("MP3 files on USB in %1")).arg(folder)
        return (none ? qsTr("No MP4 files found on USB in %1") : qsTr("MP4 files on USB in %1")).arg(folder)
    }

    function f_loadList() {
        var K = UiprocEnum
        fileModel.clear()
        selIndex = -1
        ndiPanel.visible = false
        replayPanel.visible = false
        udiskTimer.stop()
        if (isNdi) {
            ndiPanel.visible = true
            getMaterialFileFinished(0)
            return
        }
        if (isReplay) {
            replayPanel.visible = true
            return
        }
        if (!kvuiproc.uiprocDealSdk.td_getUdiskExist()) {
            tipText = f_noDiskTip()
            if (isPicture)
                getMaterialFileFinished(0)
            udiskTimer.start()
            return
        }
        tipText = ""
        var ret
        if (fileType === K.E_METERIAL_BG)
            ret = kvuiproc.uiprocInput.getBackgroundFileList()
        else if (fileType === K.E_METERIAL_LOGO)
            ret = kvuiproc.uiprocInput.getLogoFileList()
        else if (fileType === K.E_METERIAL_STILL)
            ret = kvuiproc.uiprocInput.getStillFileList()
        else if (isSound)
            ret = kvuiproc.uiprocAudio.getAudioEffectFileList(fileType === K.E_METERIAL_AUDIOEffECT)
        else
            ret = kvuiproc.uiprocVideo.getVideoFileList(orientation)
        if (ret === -1)
            kvuiproc.uiprocPublic.initUdiskPath()
    }

    function f_appendFile(fileObj, fromVideo, fromSound) {
        if (isNdi || isReplay || fromVideo !== isVideo || fromSound !== isSound)
            return
        fileModel.append({"type": fileType, "filePath": kvuiproc.uiprocPublic.getFilePathForSdcard(fileType, orientation),
                          "fileName": String(fileObj.fileName), "showName": isPicture ? "" : String(fileObj.showName),
                          "time": String(fileObj.lastModified)})
    }

    function f_listFinished(count, fromVideo, fromSound) {
        if (isNdi || isReplay || fromVideo !== isVideo || fromSound !== isSound)
            return
        tipText = f_listTip(count)
        if (count > 0 && (isVideo || fileType === UiprocEnum.E_METERIAL_AUDIO)) {
            var source = kvuiproc.uiprocInput.getSignalSource(isVideo ? UiprocEnum.E_SIGNAL_VIDEO1 : UiprocEnum.E_SIGNAL_AUDIO)
            f_selItemByModel(isVideo ? source.video1 : source.audio)
        }
        getMaterialFileFinished(count)
    }

    function f_selItemByModel(path) {
        for (var i = 0; i < fileModel.count; ++i) {
            var entry = fileModel.get(i)
            if (entry.filePath + entry.fileName === path) {
                selIndex = i
                return
            }
        }
    }

    // The file tiles made so far, in list order (the knob's order).
    function f_fileItems() {
        var list = []
        for (var i = 0; i < fileModel.count; ++i) {
            var tile = fileList.itemAtIndex(i)
            if (tile)
                list.push(tile)
        }
        return list
    }

    function f_showSelItem() {
        fileList.forceActiveFocus()
    }

    function f_cancelSelItem() {
        fileList.focus = false
    }

    function f_itemClicked(index) {
        var entry = fileModel.get(index)
        selIndex = index
        var info = {"index": index, "filePath": entry.filePath, "fileName": entry.fileName}
        if (isPicture)
            info.type = entry.type
        materialItemClick(info)
    }

    // The name shown for a song or effect: the built-in effects by their translation.
    function f_soundName(fileName) {
        return soundName.f_shown(fileName)
    }

    FlatSoundName { id: soundName }

    function f_setOrientation(value) {
        orientation = value
        f_loadList()
    }

    // --- NDI ------------------------------------------------------------------------

    function f_searchNdi() {
        isNdiSearching = true
        isNdiListShown = false
        ndiModel.clear()
        kvuiproc.uiprocDealSdk.searchNDIInput()
        ndiTimer.restart()
    }

    function f_ndiDone() {
        ndiTimer.stop()
        isNdiSearching = false
        isNdiListShown = ndiModel.count > 0
        getMaterialFileFinished(ndiModel.count)
    }

    // The knob's items of the browser (Tisk): the page arrows, the NDI
    // search button while it shows, then the entries of the list.
    function f_knobItems() {
        var list = []
        if (title.visible)
            list.push(prevButton, nextButton)
        if (isNdi) {
            if (searchButton.visible)
                list.push(searchButton)
            for (var i = 0; i < ndiModel.count; ++i) {
                var row = ndiList.itemAtIndex(i)
                if (row)
                    list.push(row)
            }
            return list
        }
        return list.concat(f_fileItems())
    }

    Timer {
        id: udiskTimer
        interval: browser.udiskCheckMs
        repeat: true
        onTriggered: {
            if (!kvuiproc.uiprocDealSdk.td_getUdiskExist())
                return
            stop()
            kvuiproc.uiprocPublic.initUdiskPath()
        }
    }

    Timer {
        id: ndiTimer
        interval: browser.ndiTimeoutMs
        onTriggered: browser.f_ndiDone()
    }

    Timer {
        interval: browser.waitFrameMs
        repeat: true
        running: browser.isNdiSearching
        onTriggered: browser.waitFrame = browser.waitFrame % 11 + 1
    }

    Connections {
        target: kvuiproc.uiprocInput
        function onSigFileInfo(fileObj) { browser.f_appendFile(fileObj, false, false) }
        function onSigFileInfoFinish(nCount) { browser.f_listFinished(nCount, false, false) }
    }
    Connections {
        target: kvuiproc.uiprocAudio
        function onSigFileInfo(fileObj) { browser.f_appendFile(fileObj, false, true) }
        function onSigFileInfoFinish(nCount) { browser.f_listFinished(nCount, false, true) }
    }
    Connections {
        target: kvuiproc.uiprocVideo
        function onSigFileInfo(fileObj) { browser.f_appendFile(fileObj, true, false) }
        function onSigFileInfoFinish(nCount) { browser.f_listFinished(nCount, true, false) }
    }
    Connections {
        target: kvuiproc.uiprocPublic
        function onSigShowUdiskInfo() {
            if (!browser.isNdi && !browser.isReplay)
                browser.f_loadList()
        }
    }
    Connections {
        target: kvuiproc.uiprocDealSdk
        function onSigNDIInputList(jsonObj) {
            if (browser.isNdiSearching)
                ndiModel.append({"name": String(jsonObj.name), "address": String(jsonObj.address),
                                 "xres": Number(jsonObj.xres), "yres": Number(jsonObj.yres),
                                 "fps": Number(jsonObj.fps), "channels": Number(jsonObj.channels)})
        }
        function onSigNDIInputListFinish(totalCount) {
            if (browser.isNdiSearching)
                browser.f_ndiDone()
        }
    }
    Connections {
        target: CodeImage
        function onCallRefreshSub5Img() { browser.sub5Random = Math.floor(Math.random() * 1000000) }
    }

    ListModel { id: fileModel }
    ListModel { id: ndiModel }

    // --- views ------------------------------------------------------------------------

    // Title: the page's icon and name, arrows either side, a dot per page.
    Item {
        id: title
        objectName: "materialTitle"
        visible: browser.isPageTitleVisible && browser.pages.length > 0
        width: parent.width
        height: 120
        FlatButton {
            id: prevButton
            objectName: "materialPrev"
            x: 30; y: 25; width: 70; height: 70
            showModel: 1
            imagePath: "qrc:/pic/pic/imgBack_big.png"
            onClick: browser.f_changePageByIndex(browser.pageIndex - 1, false)
        }
        Row {
            anchors.centerIn: parent
            spacing: 16
            Image {
                source: browser.pages.length > 0 ? browser.pages[browser.pageIndex].icon : ""
                width: 60; height: 60
            }
            FlatText {
                objectName: "materialPageName"
                text: browser.pages.length > 0 ? browser.pages[browser.pageIndex].name : ""
                font.pixelSize: 40
                height: 60
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 100
            spacing: 12
            Repeater {
                model: browser.pages.length
                Rectangle {
                    width: 12; height: 12; radius: 6
                    color: index === browser.pageIndex ? "#FF00B578" : "#FF5A5E62"
                }
            }
        }
        FlatButton {
            id: nextButton
            objectName: "materialNext"
            x: parent.width - 100; y: 25; width: 70; height: 70
            showModel: 1
            imagePath: "qrc:/pic/pic/imgNext_big.png"
            onClick: browser.f_changePageByIndex(browser.pageIndex + 1, false)
        }
    }

    // Header and tip of the file lists.
    Column {
        id: header
        visible: !browser.isNdi && !browser.isReplay
        x: 30; y: 130
        width: parent.width - 60
        spacing: 10
        Row {
            spacing: 12
            height: 50
            Image {
                visible: browser.fileType === UiprocEnum.E_METERIAL_AUDIOEffECT
                source: "qrc:/pic/pic/Material/icon_volume.png"
                width: 40; height: 40
            }
            FlatText { text: qsTr("USB Files"); font.pixelSize: 32; height: 50 }
        }
        FlatText {
            objectName: "materialTip"
            width: parent.width
            text: browser.tipText
            font.pixelSize: 24
            color: "#FFA0A0A4"
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
        Row {
            visible: browser.isVideo
            spacing: 20
            FlatButton {
                objectName: "materialFolderH"
                width: 200; height: 60
                butText: qsTr("Material")
                backColor: browser.orientation === UiprocEnum.E_METERIAL_ORI_H ? "#FF0F6A4F" : "#FF303437"
                onClick: browser.f_setOrientation(UiprocEnum.E_METERIAL_ORI_H)
            }
            FlatButton {
                objectName: "materialFolderV"
                width: 200; height: 60
                butText: qsTr("Record")
                backColor: browser.orientation === UiprocEnum.E_METERIAL_ORI_V ? "#FF0F6A4F" : "#FF303437"
                onClick: browser.f_setOrientation(UiprocEnum.E_METERIAL_ORI_V)
            }
        }
    }

    // Files: pictures three to a row, songs and videos one a row.
    GridView {
        id: fileList
        objectName: "materialFileList"
        visible: header.visible
        x: 30
        y: header.y + header.height + 20
        width: parent.width - 60
        height: parent.height - y - (volumeRow.visible ? 120 : 20)
        clip: true
        model: fileModel
        cellWidth: browser.isPicture ? width / 3 : width
        cellHeight: browser.isPicture ? 220 : 80
        delegate: FlatRectangle {
            objectName: "materialFile" + index
            width: fileList.cellWidth
            height: fileList.cellHeight
            function f_dealItemClicked() { browser.f_itemClicked(index) }
            Rectangle {
                visible: browser.isPicture
                anchors.fill: parent
                anchors.margins: 8
                color: "black"
                border.width: index === browser.selIndex ? 6 : 0
                border.color: "#FF00B578"
                Image {
                    anchors.fill: parent
                    anchors.margins: 6
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    sourceSize.width: 320
                    // Read through the library: the name may hold a FIFO by now.
                    source: browser.isPicture ? "image://diskpicture/" + encodeURIComponent(filePath + fileName) : ""
                }
            }
            Row {
                visible: !browser.isPicture
                spacing: 16
                height: parent.height
                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 48; height: 48
                    source: browser.isVideo ? "qrc:/pic/pic/Material/page_video.png" : "qrc:/pic/pic/Material/icon_audio.png"
                }
                FlatText {
                    width: fileList.width - (browser.isVideo ? 380 : 80)
                    height: parent.height
                    text: browser.isVideo ? fileName : browser.f_soundName(fileName)
                    color: index === browser.selIndex ? "#FF00B578" : "white"
                }
                FlatText {
                    visible: browser.isVideo
                    height: parent.height
                    text: time
                    font.pixelSize: 22
                    color: "#FFA0A0A4"
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: browser.f_itemClicked(index)
            }
        }
    }

    // Audio-effect volume.
    Row {
        id: volumeRow
        visible: browser.fileType === UiprocEnum.E_METERIAL_AUDIOEffECT
        x: 30; y: parent.height - 100
        spacing: 20
        Image { source: "qrc:/pic/pic/Material/icon_volume.png"; width: 48; height: 48 }
        FlatSlider {
            id: effectVolume
            objectName: "materialEffectVolume"
            width: 800; height: 48
            minimumValue: 8
            maximumValue: 28
            stepSize: 1
            onValueChanged: if (pressed || browser.isKnobStep) kvuiproc.uiprocDealSdk.setAudioFileVolume(value)
        }
    }
    property bool isKnobStep: false
    onFileTypeChanged: {
        if (fileType === UiprocEnum.E_METERIAL_AUDIOEffECT)
            effectVolume.value = kvuiproc.uiprocDealSdk.getAudioFileVolume()
    }
    function f_effectVolumeStep(isAdd) {
        isKnobStep = true
        effectVolume.f_setSliderValue(isAdd, 1)
        isKnobStep = false
    }

    // NDI search and sources.
    Item {
        id: ndiPanel
        objectName: "materialNdiPanel"
        visible: false
        x: 30; y: 130
        width: parent.width - 60
        height: parent.height - y - 20
        FlatButton {
            id: searchButton
            objectName: "materialSearchNdi"
            visible: !browser.isNdiSearching && !browser.isNdiListShown
            anchors.centerIn: parent
            width: 360; height: 90
            backColor: "#E50F6A4F"
            butText: qsTr("search NDI")
            onClick: browser.f_searchNdi()
        }
        Column {
            visible: browser.isNdiSearching
            anchors.centerIn: parent
            spacing: 20
            Image {
                objectName: "materialNdiWait"
                anchors.horizontalCenter: parent.horizontalCenter
                source: "qrc:/pic/pic/control/wait_" + browser.waitFrame + ".png"
            }
            FlatText { text: qsTr("Searching ..."); font.pixelSize: 32 }
        }
        ListView {
            id: ndiList
            objectName: "materialNdiList"
            visible: browser.isNdiListShown
            anchors.fill: parent
            clip: true
            model: ndiModel
            spacing: 10
            delegate: FlatRectangle {
                objectName: "materialNdi" + index
                width: ndiList.width
                height: 110
                color: "#FF303437"
                radius: 10
                function f_dealItemClicked() {
                    browser.materialItemNDIClick({"index": index, "name": name, "address": address, "xres": xres,
                                                  "yres": yres, "fps": fps, "channels": channels})
                }
                Column {
                    x: 20
                    anchors.verticalCenter: parent.verticalCenter
                    FlatText { text: (index + 1) + "  " + name; width: ndiList.width - 40 }
                    FlatText {
                        objectName: "ndiResolution"
                        text: xres + "X" + yres + "@" + fps + "   " + address
                        font.pixelSize: 22
                        color: "#FFA0A0A4"
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: parent.f_dealItemClicked()
                }
            }
        }
    }

    // Replay: the fifth input, the position and the three buttons.
    Item {
        id: replayPanel
        objectName: "materialReplayPanel"
        visible: false
        x: 30; y: 130
        width: parent.width - 60
        height: parent.height - y - 20
        Image {
            width: parent.width
            height: width * 9 / 16
            cache: false
            source: "image://MySub5CodeImg/" + browser.sub5Random
        }
        FlatText {
            objectName: "replayPosition"
            y: parent.width * 9 / 16 + 20
            anchors.horizontalCenter: parent.horizontalCenter
            font.pixelSize: 36
            text: kvuiproc.uiprocPublic.getSecondStr(browser.playbackCurr, "mm:ss") + "/"
                  + kvuiproc.uiprocPublic.getSecondStr(browser.playbackTotal, "mm:ss")
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.width * 9 / 16 + 100
            spacing: 60
            FlatButton {
                objectName: "replayPause"
                width: 100; height: 100; showModel: 1
                imagePath: "qrc:/pic/pic/Material/replay_pause.png"
                onClick: browser.playbackPauseClick()
            }
            FlatButton {
                objectName: "replayStart"
                width: 100; height: 100; showModel: 1
                imagePath: "qrc:/pic/pic/Material/replay_start.png"
                onClick: browser.playbackStartClick()
            }
            FlatButton {
                objectName: "replayAdd"
                width: 100; height: 100; showModel: 1
                imagePath: "qrc:/pic/pic/Material/replay_add.png"
                onClick: browser.playbackAddClick()
            }
        }
    }
}
