import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public"
import "qrc:/Public/SceneLib.js" as SceneLib

// The views grid other screens open to take a view (sceneMode 0), save into
// one (1) or both (2). "Save successful" shows only once the device confirms
// the store of that very view (PublicScenes).
FlatMenuForm {
    id: form
    objectName: "MenuForm_SceneSave"

    maxPageCount: 16

    property int currentPage: 0
    property int currentIndex: -1
    // The tile the take and save buttons act on.
    property int selectedView: isAutoMode === 3 ? selectView : -1
    // An empty view touched: saved by YES.
    property int addView: -1
    property var ptzList: []

    ListModel {
        id: tiles
    }

    Component.onCompleted: {
        for (var i = 0; i < 16; ++i)
            tiles.append({"name": "View" + (i + 1), "active": false, "isChoose": false, "isUse": false,
                          "source": kvuiproc.uiprocSys.getSceneImage(i)})
        ptzList = SceneLib.ptzAddresses(kvuiproc.uiprocSys.getPTZConfig())
        if (selectedView >= 8)
            currentPage = 1
        kvuiproc.uiprocScene.getCurrSceneIndexFromDev()
    }

    Connections {
        target: kvuiproc.uiprocScene
        function onUpdateSceneIndex(index) { form.f_markTaken(index) }
        function onUpdateSetSceneFinish(index) {
            kvuiproc.uiprocSwitch.getPIPmodel()
            kvuiproc.uiprocScene.getAllPstLayerParam()
        }
        function onUpdateLoadSenceFinish(index) {
            windowScenes.f_viewLoaded()
            kvuiproc.uiprocScene.getAllMediaLayerParam()
        }
        function onUpdateSceneIndexUse(index, isUse) {
            if (index >= 0 && index < 16)
                tiles.setProperty(index, "isUse", isUse === 1)
        }
    }

    Connections {
        target: messageBox
        function onMessageYes(id) {
            if (id === messageBox.no_save_view) {
                var view = form.addView >= 0 ? form.addView : form.selectedView
                form.addView = -1
                form.f_save(view)
                if (isAutoMode === 3) {
                    form.f_take(selectView)
                }
            } else if (id === messageBox.no_auto_overwrite_view) {
                form.f_saveAndReturn(form.selectedView)
            }
        }
        function onMessageNo(id) {
            if (id === messageBox.no_save_view)
                form.addView = -1
        }
    }

    function f_stored(view) { return windowScenes.f_isStored(view) }

    function f_reloadPicture(view) {
        tiles.setProperty(view, "source", kvuiproc.uiprocSys.getSceneImage(view))
    }

    function f_markTaken(view) {
        if (view < 0 || view >= 16)
            return
        for (var i = 0; i < 16; ++i)
            tiles.setProperty(i, "isChoose", i === view)
        currentIndex = view
        loadViewIndex = view
        SceneLib.showViewLeds(kvuiproc.uiprocDealKeyBoard, UiprocEnum.E_KEY_F1, view, currentPage)
    }

    function f_take(view) {
        if (!windowScenes.f_take(view))
            return
        f_markTaken(view)
        keysLater.f_restart()
    }

    function f_save(view) {
        if (view < 0 || view >= 16)
            return
        windowScenes.f_awaitSaveConfirm(view)
        SceneLib.saveView(kvuiproc, view, ptzList, ptzTallyList, ptzSceneOffset, recPreview)
        isEdited = false
        tiles.setProperty(view, "source", "")
        pictureTimer.view = view
        pictureTimer.restart()
        keysLater.f_restart()
    }

    PublicSceneKeysLater {
        id: keysLater
    }

    // Opened by a save prompt: store, then back to the main page; a save
    // asked from the multiview returns to its enlarged preset picture.
    function f_saveAndReturn(view) {
        var fromMultiview = isAutoMode === 2
        f_save(view)
        mainWindow.f_loadMenu("qrc:/MainForm.qml")
        if (!fromMultiview)
            return
        if (!isShowAllPreview)
            windowNav.f_showMultiview()
        var multiview = loaderBackground.item
        if (multiview && multiview.f_doubleTouch) {
            multiview.f_doubleTouch(UiprocEnum.E_PVW_PREVIEW)
            multiview.f_doubleTouch(UiprocEnum.E_PVW_PREVIEW)
        }
    }

    function f_touchTile(view) {
        if (view === selectedView)
            return
        if (f_stored(view)) {
            selectedView = view
            return
        }
        addView = view
        messageBox.f_messageText(messageBox.no_save_view, qsTr("Save"), qsTr("Save the view") + " " + (view + 1))
    }

    function f_saveButton() {
        if (selectedView < 0)
            return
        if (isAutoMode === 1 || isAutoMode === 2) {
            if (f_stored(selectedView))
                messageBox.f_messageText(messageBox.no_auto_overwrite_view, qsTr("Save"),
                                         qsTr("Overwrite the view") + " " + (selectedView + 1) + "?")
            else
                f_saveAndReturn(selectedView)
            return
        }
        messageBox.f_messageText(messageBox.no_save_view, qsTr("Save"), qsTr("Save the view") + " " + (selectedView + 1))
    }

    Timer {
        id: pictureTimer
        property int view: 0
        interval: 120
        onTriggered: form.f_reloadPicture(view)
    }

    function f_btnF_Clicked(key, type) {
        if (type === 1)
            f_take(key - UiprocEnum.E_KEY_F1 + 8 * currentPage)
    }

    function changePage(index) {
        currentPage = 1 - currentPage
        if (currentPage === 1 && index === 0) {
            windowNav.f_pop()
            var previous = windowNav.f_pop()
            mainWindow.f_loadMenu(previous === undefined ? windowNav.homeUrl : previous)
        }
    }

    Grid {
        columns: 2
        columnSpacing: 22
        rowSpacing: 15
        Repeater {
            model: 8
            FlatRectangle {
                id: tile
                readonly property int view: index + 8 * form.currentPage
                readonly property var entry: tiles.count > view ? tiles.get(view) : null
                readonly property string picture: entry ? entry.source : ""
                readonly property bool selected: view === form.selectedView
                objectName: "viewTile" + (index + 1)
                width: 364
                height: 200
                radius: 10
                color: selected ? publicColor.effectItemSelColor : publicColor.effectItemColor
                Image {
                    objectName: "picture"
                    anchors.fill: parent
                    anchors.margins: 4
                    fillMode: Image.PreserveAspectFit
                    source: tile.picture !== "" ? tile.picture : "qrc:/pic/pic/menu_view_add.png"
                }
                FlatText {
                    x: 18
                    y: 12
                    height: 40
                    text: tile.view + 1
                    font.pixelSize: 32
                }
                Image {
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 10
                    visible: tile.entry !== null && tile.entry.isChoose
                    source: "qrc:/pic/pic/menu_view_current.png"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: form.f_touchTile(tile.view)
                }
                Row {
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottomMargin: 10
                    spacing: 20
                    visible: tile.selected
                    Image {
                        objectName: "takeButton"
                        visible: sceneMode === 0 || sceneMode === 2
                        source: "qrc:/pic/pic/ptz_view_take.png"
                        MouseArea {
                            anchors.fill: parent
                            onClicked: form.f_take(tile.view)
                        }
                    }
                    Image {
                        objectName: "saveButton"
                        visible: sceneMode === 1 || sceneMode === 2
                        source: "qrc:/pic/pic/ptz_view_save.png"
                        MouseArea {
                            anchors.fill: parent
                            onClicked: form.f_saveButton()
                        }
                    }
                }
            }
        }
    }
}
