import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public"

// The multiview page: the device's whole multiview picture, its areas turned
// into source, layer, record and stream actions by single, double and long
// touches, an enlarged view of the preset or programme picture, and the
// selected layer's frame over the preset area.
FlatBgForm {
    id: page
    objectName: "MainFormPvw"

    // Last touched area, and the one a first touch waits with.
    property int pvwAreaIndex: -1
    property int pendingArea: -1
    // 0 whole multiview, 1 preset picture, 2 programme picture.
    property int curPVWImageType: 0
    property bool isPVWClick: false
    property bool isPGMClick: false
    // The input area whose camera the joystick drives (yellow frame), -1 none.
    property int ptzArea: -1
    property int pictureCount: 0
    property int doubleTouchMs: 500
    property int blinkMs: 500
    // The scale of a pinch under way on the big frame, 0 none.
    property real pinchScale: 0
    readonly property bool enlarged: curPVWImageType !== 0
    readonly property bool touchPending: touchTimer.running
    readonly property string strTips: qsTr("Tips")
    readonly property string strUdiskMissing: qsTr("UDisk can't find or no enough!")
    readonly property string strStartRecord: qsTr("Start Record?")
    readonly property string strStopRecord: qsTr("Stop Record?")
    readonly property string strStartStream: qsTr("Start Stream")
    readonly property string strStopStream: qsTr("Stop Stream")
    readonly property string strSaveView: qsTr("Save current View?")

    // A half-size copy of the picture shown, the picture a scene stored from
    // the multiview keeps.
    property alias recAllpreview: recAllpreview

    PublicLayerMap {
        id: layerMap
    }

    // Touch areas of the 1920x1080 page.
    function f_areaRect(area) {
        var K = UiprocEnum
        if (area === K.E_PVW_PREVIEW)
            return [0, 0, 960, 540]
        if (area === K.E_PVW_PGM)
            return [960, 0, 960, 540]
        if (area >= K.E_PVW_HDMI1 && area <= K.E_PVW_HDMI4)
            return [(area - K.E_PVW_HDMI1) * 480, 540, 480, 270]
        var bottom = [K.E_PVW_MEDIA, K.E_PVW_AUDIO, K.E_PVW_REC, K.E_PVW_ONAIR].indexOf(area)
        return [bottom * 480, 810, 480, 270]
    }

    // The input number of an input or media area (1-5), else 0.
    function f_inputOf(area) {
        var K = UiprocEnum
        return area >= K.E_PVW_HDMI1 && area <= K.E_PVW_MEDIA ? area - K.E_PVW_HDMI1 + 1 : 0
    }

    // The selected layer A or B takes `source` on preset (and on programme in direct mode).
    function f_setSelectedSource(source) {
        var layer = mainformLayerBar.f_selectedAB()
        if (layer < 0)
            return
        kvuiproc.uiprocSwitch.setPstInputInfo(0, source)
        if (layer === UiprocEnum.E_LAYER_LAYERA) {
            layerPstA = source
            if (realEffectMode === 0)
                layerPgmA = source
        } else {
            layerPstB = source
            if (realEffectMode === 0)
                layerPgmB = source
        }
    }

    function f_leave() {
        isShowAllPreview = false
    }

    function f_openSceneSave(mode, autoMode) {
        f_leave()
        sceneMode = mode
        isAutoMode = autoMode
        windowNav.f_loadMenu("qrc:/MenuForm_SceneSave.qml")
    }

    function f_ptzControl(input) {
        isLayerClick = false
        isLayerPTZControl = true
        currentSource = input - 1
        kvuiproc.uiprocSys.setPTZConfig(input, ptzIpList)
    }

    function f_askRecord() {
        var sdk = kvuiproc.uiprocDealSdk
        if (sdk.getRecordEnable() || recordCheck)
            messageBox.f_messageText(101, page.strTips, strStopRecord)
        else if (sdk.td_getUdiskExist() && sdk.getUdiskEnough())
            messageBox.f_messageText(100, page.strTips, strStartRecord)
        else
            messageBox.f_messageAutoCancelText(page.strTips, page.strUdiskMissing)
    }

    function f_askStream() {
        if (streamCheck)
            messageBox.f_messageText(111, page.strTips, strStopStream + "?")
        else
            messageBox.f_messageText(110, page.strTips, strStartStream + "?")
    }

    // A touch: a second one within the double-touch time is a double touch.
    function f_touch(area) {
        pvwAreaIndex = area
        if (touchTimer.running && pendingArea === area) {
            touchTimer.stop()
            f_doubleTouch(area)
            return
        }
        pendingArea = area
        touchTimer.restart()
    }

    function f_singleTouch(area) {
        var K = UiprocEnum
        ptzArea = -1
        if (area === K.E_PVW_PREVIEW || area === K.E_PVW_PREVIEW_LAYA || area === K.E_PVW_PREVIEW_LAYB) {
            f_leave()
        } else if (area === K.E_PVW_PGM || (area === K.E_PVW_ALLPREVIEW && isPGMClick)) {
            f_openSceneSave(2, 0)
        } else if (area >= K.E_PVW_HDMI1 && area <= K.E_PVW_HDMI4) {
            f_ptzControl(f_inputOf(area))
            ptzArea = area
        } else if (area === K.E_PVW_MEDIA) {
            f_setSelectedSource(4)
            f_ptzControl(5)
        } else if (area === K.E_PVW_AUDIO) {
            windowNav.f_loadMenu("qrc:/MenuForm_Audio.qml")
        } else if (area === K.E_PVW_REC) {
            f_askRecord()
        } else if (area === K.E_PVW_ONAIR) {
            f_askStream()
        }
    }

    function f_doubleTouch(area) {
        var K = UiprocEnum
        if (area === K.E_PVW_PREVIEW) {
            f_showPstAllScreen()
        } else if (area === K.E_PVW_PGM) {
            if (!sceneLoopFlag)
                isPGMFirstClick = true
            f_showPgmAllScreen()
        } else if (area >= K.E_PVW_HDMI1 && area <= K.E_PVW_HDMI4) {
            isLayerClick = true
            isLayerPTZControl = false
            ptzArea = -1
            f_setSelectedSource(f_inputOf(area) - 1)
        } else if (area === K.E_PVW_MEDIA) {
            if (!gIsTisk) {
                var media = kvuiproc.uiprocInput.getSignalSource(K.E_SIGNAL_MEDIA)
                f_leave()
                publicForm.f_loadMaterialForm(media.mediaIndex)
            }
        } else if (area === K.E_PVW_AUDIO || area === K.E_PVW_REC || area === K.E_PVW_ONAIR) {
            var url = area === K.E_PVW_AUDIO ? "qrc:/MenuForm_Audio.qml"
                    : area === K.E_PVW_REC ? "qrc:/MenuForm_Output_Record.qml" : "qrc:/MenuForm_Output_Stream.qml"
            f_leave()
            windowNav.f_loadMenu(url)
        } else if (area === K.E_PVW_ALLPREVIEW) {
            windowKeys.f_restoreTransition()
            f_showWhole()
        }
    }

    function f_longPress(area) {
        var K = UiprocEnum
        touchTimer.stop()
        pvwAreaIndex = area
        if (area === K.E_PVW_PREVIEW || area === K.E_PVW_PREVIEW_LAYA || area === K.E_PVW_PREVIEW_LAYB) {
            messageBox.f_messageText(8, page.strTips, strSaveView)
        } else if (area === K.E_PVW_ALLPREVIEW || area === K.E_PVW_ALLPREVIEW_LAYA || area === K.E_PVW_ALLPREVIEW_LAYB) {
            messageBox.f_messageText(7, page.strTips, strSaveView)
        } else if (area === K.E_PVW_PGM) {
            f_leave()
            windowNav.f_loadMenu("qrc:/MenuForm_Effect_Select.qml")
        } else if (f_inputOf(area) > 0) {
            f_showAlone(f_inputOf(area))
        } else if (area === K.E_PVW_AUDIO) {
            windowNav.f_loadMenu("qrc:/MenuForm_Audio.qml")
        } else if (area === K.E_PVW_REC) {
            f_askRecord()
        } else if (area === K.E_PVW_ONAIR) {
            f_askStream()
        }
    }

    // One input alone on the programme: layer A over the whole layer area, taken.
    function f_showAlone(input) {
        mainformLayerBar.f_setRect(true, {"x": resolution_MinX, "y": resolution_MinY, "w": resolution_MaxW,
                                          "h": resolution_MaxH})
        layerPstA = input - 1
        var sw = kvuiproc.uiprocSwitch
        sw.setPIPLayer(0)
        sw.setPIPmodel(16)
        sw.setPstInputInfo(0, input - 1)
        isBackgroundOpen = false
        isCaptionOpen = false
        sw.setSwitchMode(0, 0)
    }

    function f_setImageType(type) {
        curPVWImageType = type
        kvuiproc.uiprocGetImageShareData.setZarkenoPopMode(type === 0 ? 2 : 1)
        f_initLayerParam()
    }

    function f_showPstAllScreen() {
        kvuiproc.uiprocSwitch.setPVWShowModel(1, 5)
        isPVWClick = true
        isPGMClick = false
        f_setImageType(1)
    }

    function f_showPgmAllScreen() {
        kvuiproc.uiprocSwitch.setPVWShowModel(1, 6)
        isPGMClick = true
        isPVWClick = false
        f_setImageType(2)
    }

    function f_showWhole() {
        isPVWClick = false
        isPGMClick = false
        f_setImageType(0)
        kvuiproc.uiprocSwitch.setPVWShowModel(0, 0)
    }

    function f_AutoSetPVWModel() {
        if (!enlarged)
            kvuiproc.uiprocSwitch.setPVWShowModel(0, 0)
    }

    // The selected layer's rectangle on the 1920x1080 page, null when none has one.
    function f_selectedRect() {
        var K = UiprocEnum
        var sel = currentLayerIndex
        if (sel < 0 || layerList[sel] !== 2)
            return null
        if (sel === K.E_LAYER_LAYERA)
            return {"x": layerAX, "y": layerAY, "w": layerAW, "h": layerAH}
        if (sel === K.E_LAYER_LAYERB)
            return {"x": layerBX, "y": layerBY, "w": layerBW, "h": layerBH}
        var rec = sel === K.E_LAYER_LOGO ? mLayerInfo.layerLogo : sel === K.E_LAYER_STILL ? mLayerInfo.layerStill
                : sel === K.E_LAYER_BG ? mLayerInfo.layerBg : null
        return rec ? layerMap.f_recordToScreen(rec, layerMap.f_windowArea(mainWindow)) : null
    }

    function f_initLayerParam() {
        var r = f_selectedRect()
        frameSmall.visible = r !== null && !gIsWaitWebBoot
        frameBig.visible = r !== null && curPVWImageType === 1
        if (!r)
            return
        frameSmall.x = r.x / 2
        frameSmall.y = r.y / 2
        frameSmall.width = r.w / 2
        frameSmall.height = r.h / 2
        frameBig.x = r.x
        frameBig.y = r.y
        frameBig.width = r.w
        frameBig.height = r.h
    }

    function f_tlayerInfoSync() {
        f_initLayerParam()
    }

    // A frame of the background, logo or overlay from its record.
    function f_updateLayerA(record, visible) {
        f_initLayerParam()
        if (!visible)
            frameSmall.visible = frameBig.visible = false
    }

    function f_frameBigRect() {
        return {"x": frameBig.x, "y": frameBig.y, "w": frameBig.width, "h": frameBig.height}
    }

    // The big frame dropped after a drag: the layer's rules, then the device.
    function f_dragReleased() {
        var layer = currentLayerIndex
        f_sendFrame(layer, layerMap.f_releaseDrag(layer, f_frameBigRect(), layerMap.f_windowArea(mainWindow)))
    }

    // The end of a pinch on layer A's or B's big frame: scaled about its
    // centre within the layer's sizes, then the device.
    function f_pinchFinished(scale) {
        var layer = currentLayerIndex
        if (layer !== UiprocEnum.E_LAYER_LAYERA && layer !== UiprocEnum.E_LAYER_LAYERB)
            return
        f_sendFrame(layer, layerMap.f_pinchEnd(layer, f_frameBigRect(), scale, layerMap.f_windowArea(mainWindow)))
    }

    function f_sendFrame(layer, r) {
        var K = UiprocEnum
        var a = layerMap.f_windowArea(mainWindow)
        var out = layerMap.f_screenToRecord(r, a)
        var info = mLayerInfo
        var rec = layer === K.E_LAYER_LAYERA ? info.layerPstArr[0] : layer === K.E_LAYER_LAYERB ? info.layerPstArr[1]
                : layer === K.E_LAYER_LOGO ? info.layerLogo : layer === K.E_LAYER_STILL ? info.layerStill : null
        if (!rec)
            return
        for (var f in out)
            rec[f] = out[f]
        mLayerInfo = info
        if (layer === K.E_LAYER_LAYERA || layer === K.E_LAYER_LAYERB)
            mainformLayerBar.f_setRect(layer === K.E_LAYER_LAYERA, r)
        kvuiproc.uiprocScene.setLayerParam(layer, rec)
        if (layer === K.E_LAYER_LOGO) {
            kvuiproc.uiprocLogo.setLogoPosX(0, out.scaleX)
            kvuiproc.uiprocLogo.setLogoPosY(1, out.scaleY)
        } else if (layer === K.E_LAYER_STILL) {
            kvuiproc.uiprocLogo.setStillPosX(0, out.scaleX)
            kvuiproc.uiprocLogo.setStillPosY(1, out.scaleY)
        }
        f_initLayerParam()
    }

    Timer {
        id: touchTimer
        interval: page.doubleTouchMs
        onTriggered: page.f_singleTouch(page.pendingArea)
    }

    // While the joystick edits the layer, the frames blink.
    Timer {
        interval: page.blinkMs
        repeat: true
        running: isShowAllPreview && isLayerClick && publicForm.isMainForm
        onTriggered: {
            frameSmall.opacity = 1.2 - frameSmall.opacity
            frameBig.opacity = frameSmall.opacity
        }
        onRunningChanged: if (!running) frameSmall.opacity = frameBig.opacity = 1
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    Image {
        objectName: "waitLogo"
        anchors.centerIn: parent
        visible: gIsWaitWebBoot
        source: kvuiproc.uiprocPublic.deviceFileUrl("/etc/bg_default/kova_logo.png")
    }

    Image {
        id: picture
        objectName: "pvwPicture"
        anchors.fill: parent
        cache: false
        visible: page.pictureCount > 0
    }

    Connections {
        target: CodeImage
        function onCallRefreshAllMainImg() {
            if (page.curPVWImageType !== 0)
                return
            gIsWaitWebBoot = false
            page.pictureCount += 1
            picture.source = "image://MyAllMainCodeImg/" + Math.random()
        }
        function onCallRefreshMainImg() {
            if (page.curPVWImageType !== 1)
                return
            page.pictureCount += 1
            picture.source = "image://MyMainCodeImg/" + Math.random()
        }
        function onCallRefreshSubImg() {
            if (page.curPVWImageType !== 2)
                return
            page.pictureCount += 1
            picture.source = "image://MySubCodeImg/" + Math.random()
        }
    }

    Connections {
        target: messageBox
        function onMessageYes(id) {
            if (!page.visible)
                return
            if (id === 100 || id === 101)
                mainWindow.f_RecordBtnClick()
            else if (id === 110 || id === 111)
                mainWindow.f_StremBtnClick()
            else if (id === 8)
                page.f_openSceneSave(1, 1)
            else if (id === 7)
                page.f_openSceneSave(1, 2)
        }
    }

    Connections {
        target: mainWindow
        function onLayerListChanged() { page.f_initLayerParam() }
        function onGIsWaitWebBootChanged() { page.f_initLayerParam() }
    }

    // The whole multiview's touch areas.
    Item {
        anchors.fill: parent
        visible: !page.enlarged
        Repeater {
            model: [UiprocEnum.E_PVW_PREVIEW, UiprocEnum.E_PVW_PGM, UiprocEnum.E_PVW_HDMI1, UiprocEnum.E_PVW_HDMI2,
                    UiprocEnum.E_PVW_HDMI3, UiprocEnum.E_PVW_HDMI4, UiprocEnum.E_PVW_MEDIA, UiprocEnum.E_PVW_AUDIO,
                    UiprocEnum.E_PVW_REC, UiprocEnum.E_PVW_ONAIR]
            MouseArea {
                readonly property var rect: page.f_areaRect(modelData)
                objectName: "pvwArea" + modelData
                x: rect[0]
                y: rect[1]
                width: rect[2]
                height: rect[3]
                onClicked: page.f_touch(modelData)
                onPressAndHold: page.f_longPress(modelData)
                Rectangle {
                    anchors.fill: parent
                    color: "transparent"
                    border.color: "yellow"
                    border.width: 5
                    visible: page.ptzArea === modelData
                }
            }
        }
        // The selected layer at half scale on the preset area.
        Rectangle {
            id: frameSmall
            objectName: "frameSmall"
            visible: false
            color: "transparent"
            border.color: "#0000FF"
            border.width: 3
            MouseArea {
                anchors.fill: parent
                onClicked: page.f_touch(UiprocEnum.E_PVW_PREVIEW)
                onPressAndHold: page.f_longPress(UiprocEnum.E_PVW_PREVIEW)
            }
        }
    }

    // The enlarged preset or programme picture.
    MouseArea {
        id: areaImageBig
        objectName: "areaImageBig"
        anchors.fill: parent
        visible: page.enlarged
        onClicked: page.f_touch(UiprocEnum.E_PVW_ALLPREVIEW)
        onPressAndHold: page.f_longPress(UiprocEnum.E_PVW_ALLPREVIEW)

        Rectangle {
            id: frameBig
            objectName: "frameBig"
            visible: false
            color: "transparent"
            border.color: "#0000FF"
            border.width: 5
            // Layers A and B are pinched (an outline follows the fingers, the
            // frame and the device take the end); the background is not dragged.
            PinchArea {
                objectName: "framePinch"
                anchors.fill: parent
                pinch.minimumScale: 0.1
                pinch.maximumScale: 10
                onPinchStarted: pinch.accepted = currentLayerIndex === UiprocEnum.E_LAYER_LAYERA
                                                 || currentLayerIndex === UiprocEnum.E_LAYER_LAYERB
                onPinchUpdated: page.pinchScale = Math.max(0.1, Math.min(10, pinch.scale))
                onPinchFinished: {
                    page.pinchScale = 0
                    page.f_pinchFinished(pinch.scale)
                }
                MouseArea {
                    anchors.fill: parent
                    drag.target: currentLayerIndex === UiprocEnum.E_LAYER_BG ? null : frameBig
                    onClicked: page.f_touch(UiprocEnum.E_PVW_ALLPREVIEW)
                    onPressAndHold: page.f_longPress(UiprocEnum.E_PVW_ALLPREVIEW)
                    drag.onActiveChanged: if (!drag.active) page.f_dragReleased()
                }
            }
        }
    }

    // The pinched size while the fingers move, about the frame's centre.
    Rectangle {
        objectName: "framePinchOutline"
        visible: page.pinchScale > 0 && frameBig.visible
        x: frameBig.x + frameBig.width * (1 - page.pinchScale) / 2
        y: frameBig.y + frameBig.height * (1 - page.pinchScale) / 2
        width: frameBig.width * page.pinchScale
        height: frameBig.height * page.pinchScale
        color: "transparent"
        border.color: "#0000FF"
        border.width: 2
    }

    // The half-size copy: taken from the picture shown when a scene is stored.
    Image {
        id: recAllpreview
        objectName: "recAllpreview"
        visible: false
        width: 960
        height: 540
        cache: false
        function f_getPreviewImage() {
            source = picture.source
        }
    }

    Component.onCompleted: f_initLayerParam()
}
