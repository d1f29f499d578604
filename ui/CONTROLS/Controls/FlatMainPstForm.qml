import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/Public"

// The home page's preset view: the preset picture of the engine and a blue
// frame showing the selected layer's window (not movable by touch; the
// joystick moves it through the f_layerMoveto* steps). A double touch
// enlarges it on the multiview, a long press offers to save the view.
Item {
    id: view
    objectName: "FlatMainPstForm"

    width: 744
    height: 420

    property int pictureCount: 0
    property var layerRecord: null
    readonly property int moveStep: 10
    // Touch: the first touch waits 500 ms for a second one.
    property int pendingArea: -1

    readonly property int saveViewMessage: messageBox.no_auto_save_view
    // This view asked to save the view (the multiview asks the same question).
    property bool askedSaveView: false

    PublicLayerMap {
        id: layerMap
    }

    Image {
        id: picture
        objectName: "pstPicture"
        anchors.fill: parent
        cache: false
        source: "qrc:/pic/pic/mainform/main_pst_default.png"
    }

    Connections {
        target: CodeImage
        function onCallRefreshMainImg() {
            if (loaderBackground.visible)
                return
            view.pictureCount += 1
            picture.source = "image://MyMainCodeImg/" + Math.random()
        }
    }

    FlatPicLayer {
        id: frame
        objectName: "pstLayerFrame"
        visible: false
    }

    // A layer record (output pixels) drawn as the frame.
    function f_updateLayer(record, visible) {
        if (!record)
            return
        layerRecord = record
        var r = layerMap.f_recordToPreview(record, layerMap.f_windowArea(mainWindow))
        frame.x = r.x
        frame.y = r.y
        frame.width = r.w
        frame.height = r.h
        frame.visible = visible
    }

    function f_setLayerVisible(visible) {
        frame.visible = visible
    }

    // The frame back in output pixels.
    function f_getLayerParam() {
        return layerMap.f_previewToRecord({"x": frame.x, "y": frame.y, "w": frame.width, "h": frame.height},
                                          layerMap.f_windowArea(mainWindow))
    }

    function f_moveFrame(dx, dy) {
        frame.x = layerMap.f_clamp(frame.x + dx, 0, Math.max(0, width - frame.width))
        frame.y = layerMap.f_clamp(frame.y + dy, 0, Math.max(0, height - frame.height))
    }
    function f_layerMovetoLeft() { f_moveFrame(-moveStep, 0) }
    function f_layerMovetoRight() { f_moveFrame(moveStep, 0) }
    function f_layerMovetoTop() { f_moveFrame(0, -moveStep) }
    function f_layerMovetoBottom() { f_moveFrame(0, moveStep) }

    // Area 0 is this view, 1 the window's programme view.
    function f_dealAreaClick(area) {
        if (touchTimer.running && pendingArea === area) {
            touchTimer.stop()
            f_dealAreaDoubleClick(area)
            return
        }
        pendingArea = area
        touchTimer.restart()
    }

    function f_dealAreaDoubleClick(area) {
        touchTimer.stop()
        kvuiproc.uiprocGetImageShareData.setZarkenoPopMode(2)
        windowNav.f_showMultiview()
        var pvw = loaderBackground.item
        if (pvw && pvw.f_showPstAllScreen)
            area === 0 ? pvw.f_showPstAllScreen() : pvw.f_showPgmAllScreen()
    }

    // The selected layer's frame as the library last had its record: drawn
    // when the multiview is left, hidden when no layer with a window is selected.
    function f_showSelectedLayer() {
        var sel = currentLayerIndex
        if (sel <= UiprocEnum.E_LAYER_TEXT || layerList[sel] !== 2) {
            f_setLayerVisible(false)
            return
        }
        f_updateLayer(kvuiproc.uiprocScene.getLayerParamFromModel(sel), true)
    }

    function f_dealLongPress() {
        touchTimer.stop()
        askedSaveView = true
        messageBox.f_messageText(saveViewMessage, qsTr("Tips"), qsTr("Save current View?"))
    }

    Connections {
        target: mainWindow
        function onIsShowAllPreviewChanged() {
            if (!isShowAllPreview)
                view.f_showSelectedLayer()
        }
    }

    Connections {
        target: messageBox
        function onMessageNo(id) {
            if (id === view.saveViewMessage)
                view.askedSaveView = false
        }
        function onMessageYes(id) {
            if (id !== view.saveViewMessage || !view.askedSaveView)
                return
            view.askedSaveView = false
            sceneMode = 1
            isAutoMode = 1
            windowNav.f_loadMenu("qrc:/MenuForm_SceneSave.qml")
        }
    }

    Timer {
        id: touchTimer
        interval: 500
        onTriggered: {
            // A single touch on the programme view opens the scene save page.
            if (view.pendingArea === 1) {
                sceneMode = 2
                isAutoMode = 0
                windowNav.f_loadMenu("qrc:/MenuForm_SceneSave.qml")
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: view.f_dealAreaClick(0)
        onPressAndHold: view.f_dealLongPress()
    }
}
