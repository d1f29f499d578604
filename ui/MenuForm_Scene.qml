import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public"
import "qrc:/Public/SceneLib.js" as SceneLib

// The views page: sixteen views on two pages of eight. A tap takes a stored
// view or offers to save into an empty one; a long press offers to delete.
// Empty views are never taken: loading a blank view would wipe the set-up.
// On the Tisk panel the knob walks over the sixteen views and the window's
// home, source and settings buttons; its push offers to add an empty view or
// opens the actions of a stored one (take, replace, delete).
FlatMenuForm {
    id: form
    objectName: "MenuForm_Scene"

    maxPageCount: 16

    property int currentPage: 0
    property int currentIndex: -1
    property var ptzList: []
    // The view a question is about.
    property int askedView: -1
    // Tisk: the knob's place, views 0-15 then the home, source and settings buttons.
    property int knobIndex: 0
    readonly property var windowButtons: [gBtnHome, gBtnSource, gBtnSysSet]

    ListModel {
        id: tiles
    }

    Component.onCompleted: {
        for (var i = 0; i < 16; ++i)
            tiles.append({"name": "View" + (i + 1), "active": false, "isChoose": false, "isUse": false,
                          "source": kvuiproc.uiprocSys.getSceneImage(i)})
        ptzList = SceneLib.ptzAddresses(kvuiproc.uiprocSys.getPTZConfig())
        kvuiproc.uiprocScene.getCurrSceneIndexFromDev()
    }

    Connections {
        target: kvuiproc.uiprocScene
        function onUpdateSceneIndex(index) { form.f_markTaken(index) }
        function onUpdateSetSceneFinish(index) {
            kvuiproc.uiprocSwitch.getPIPmodel()
            kvuiproc.uiprocScene.getAllPstLayerParam()
        }
        function onUpdateLoadSenceFinish(index) { windowScenes.f_viewLoaded() }
        function onUpdateSceneSaveFinish(index) {
            if (gIsTisk)
                keyBoardFunc.f_setBrelPresetColor()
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
                form.f_save(form.askedView)
                isEdited = false
            } else if (id === messageBox.no_save_current_view) {
                isEdited = false
                sceneMode = 1
                isAutoMode = 3
                selectView = form.askedView
                mainWindow.f_loadMenu("qrc:/MenuForm_SceneSave.qml")
            } else if (id === messageBox.no_delete_current_view) {
                kvuiproc.uiprocSys.clearSceneImage(form.askedView)
                form.f_reloadPicture(form.askedView)
                keysLater.f_restart()
            } else if (id === messageBox.no_auto_overwrite_view) {
                // "Save successful" once the device confirms this view's store.
                form.f_save(form.askedView)
                isEdited = false
                windowScenes.f_awaitSaveConfirm(form.askedView)
                if (!gIsTisk)
                    mainWindow.f_loadMenu("qrc:/MainForm.qml")
            }
        }
        function onMessageNo(id) {
            if (id === messageBox.no_save_current_view)
                isEdited = false
        }
        function onMessageAutoHide(id) {
            if (id === messageBox.no_save_view_shortcut || id === messageBox.no_auto_overwrite_view_shortcut) {
                form.f_markTaken(tmpViewIndex)
                form.f_reloadPicture(tmpViewIndex)
            }
        }
    }

    function f_stored(view) { return windowScenes.f_isStored(view) }

    function f_reloadPicture(view) {
        tiles.setProperty(view, "source", kvuiproc.uiprocSys.getSceneImage(view))
    }

    // A view taken here or reported by the device: marker and F-key LEDs.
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
        SceneLib.saveView(kvuiproc, view, ptzList, ptzTallyList, ptzSceneOffset, recPreview)
        tiles.setProperty(view, "source", "")
        pictureTimer.view = view
        pictureTimer.restart()
        keysLater.f_restart()
    }

    PublicSceneKeysLater {
        id: keysLater
    }

    // Tisk knob: one place a step, stopping at the ends; the page shows the
    // view under the knob, the window's button under it has the focus.
    function f_knobMenuLeftClicked(value) { f_knobStep(-1) }
    function f_knobMenuRightClicked(value) { f_knobStep(1) }
    function f_knobStep(delta) {
        if (!gIsTisk)
            return
        knobIndex = Math.max(0, Math.min(16 + windowButtons.length - 1, knobIndex + delta))
        if (knobIndex < 16)
            currentPage = Math.floor(knobIndex / 8)
        else
            windowButtons[knobIndex - 16].forceActiveFocus()
    }

    function f_btnEnter_Tisk_Clicked(type) {
        if (!gIsTisk || type !== 2 || gIsFormChanging)
            return
        if (knobIndex >= 16) {
            windowButtons[knobIndex - 16].f_dealItemClicked()
            return
        }
        askedView = knobIndex
        if (!f_stored(knobIndex))
            messageBox.f_messageText(messageBox.no_save_view, qsTr("Add"), qsTr("Add the preset") + " " + (knobIndex + 1))
        else
            actions.f_show()
    }

    FlatListItemSubBox {
        id: actions
        objectName: "sceneActions"
        parent: mainWindow.contentItem
        z: 10
        onSigBtnClicked: {
            var view = form.askedView
            if (index === 1)
                form.f_take(view)
            else if (index === 2)
                messageBox.f_messageText(messageBox.no_auto_overwrite_view, qsTr("Replace"),
                                         qsTr("Replace the preset") + " " + (view + 1))
            else if (index === 3)
                messageBox.f_messageText(messageBox.no_delete_current_view, qsTr("Delete"),
                                         qsTr("Delete the preset") + " " + (view + 1))
        }
    }

    function f_tap(view) {
        askedView = view
        if (!f_stored(view))
            messageBox.f_messageText(messageBox.no_save_view, qsTr("Save"), qsTr("Save the view") + " " + (view + 1))
        else if (isEdited)
            messageBox.f_messageText(messageBox.no_save_current_view, qsTr("Save"), qsTr("Save the edited content ?"))
        else
            f_take(view)
    }

    function f_askDelete(view) {
        askedView = view
        messageBox.f_messageText(messageBox.no_delete_current_view, qsTr("Delete"),
                                 qsTr("Delete the view") + " " + (view + 1) + "?")
    }

    // The picture is stored by the library after the save: read it back a little later.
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

    // Back (0) on the second page shows the first; back on the first leaves;
    // next (1) flips between the pages.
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
                objectName: "viewTile" + (index + 1)
                width: 364
                height: 200
                radius: 10
                color: publicColor.effectItemColor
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
                Image {
                    objectName: "moreMark"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 10
                    visible: gIsTisk
                    source: form.knobIndex === tile.view ? "qrc:/pic/pic/public/itemMoreSel.png"
                                                         : "qrc:/pic/pic/public/itemMoreNormal.png"
                }
                MouseArea {
                    anchors.fill: parent
                    property bool held: false
                    onPressed: held = false
                    onPressAndHold: {
                        held = true
                        if (tile.picture !== "")
                            form.f_askDelete(tile.view)
                    }
                    onReleased: if (!held && containsMouse) form.f_tap(tile.view)
                }
            }
        }
    }
}
