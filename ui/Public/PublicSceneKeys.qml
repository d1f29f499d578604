import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/Public/SceneLib.js" as SceneLib

// The Tisk panel's ten scene keys: their LEDs show which scenes are stored and
// which one is on preset, and a VIEW key held long stores the scene.
Item {
    id: sceneKeys

    readonly property int sceneCount: 10
    // The view a held VIEW key asks to store (-1 none).
    property int askedView: -1

    // Stored scenes lit, the one on preset red, the others green; empty ones dark.
    function f_setBrelPresetColor() {
        var colours = [], states = []
        for (var i = 0; i < sceneCount; ++i) {
            var stored = kvuiproc.uiprocSys.getSceneImage(i) !== ""
            states.push(stored ? "1" : "0")
            colours.push(!stored ? "black" : i === loadViewIndex ? "#FF0000" : "#00FF00")
        }
        kvuiproc.uiprocDealKeyBoard.setPresetColorTiskByList(colours, states)
    }

    function f_saveSceneByKey(view) {
        if (view < 0 || view >= sceneCount)
            return
        askedView = view
        tmpViewIndex = view
        if (kvuiproc.uiprocSys.getSceneImage(view) !== "")
            messageBox.f_messageText(messageBox.no_auto_overwrite_view_shortcut, qsTr("Replace"),
                                     qsTr("Replace the preset") + " " + (view + 1))
        else
            messageBox.f_messageText(messageBox.no_save_view_shortcut, qsTr("Add"),
                                     qsTr("Add the preset") + " " + (view + 1))
    }

    // The scene's picture: the multiview's half-size copy of its picture
    // when it shows, else the preset view.
    function f_sceneItem() {
        var pvw = loaderBackground.item
        if (isShowAllPreview && pvw && pvw.recAllpreview) {
            pvw.recAllpreview.f_getPreviewImage()
            return pvw.recAllpreview
        }
        return recPreview
    }

    function f_store(id) {
        var view = askedView
        askedView = -1
        if (!gIsTisk)
            return
        isEdited = false
        SceneLib.saveView(kvuiproc, view, SceneLib.ptzAddresses(kvuiproc.uiprocSys.getPTZConfig()), ptzTallyList,
                          ptzSceneOffset, f_sceneItem())
        messageBox.f_messageAutoCancelTextWithID(id, qsTr("Save"), qsTr("Save successful"))
        f_setBrelPresetColor()
    }

    Connections {
        target: messageBox
        function onMessageYes(id) {
            if (sceneKeys.askedView >= 0
                    && (id === messageBox.no_save_view_shortcut || id === messageBox.no_auto_overwrite_view_shortcut))
                sceneKeys.f_store(id)
        }
        function onMessageNo(id) {
            if (id === messageBox.no_save_view_shortcut || id === messageBox.no_auto_overwrite_view_shortcut)
                sceneKeys.askedView = -1
        }
    }

    Connections {
        target: kvuiproc.uiprocScene
        function onUpdateSetSceneFinish(index) {
            if (gIsTisk)
                sceneKeys.f_setBrelPresetColor()
        }
        function onUpdateLoadSenceFinish(index) {
            if (gIsTisk && sceneLoopFlag)
                sceneKeys.f_setBrelPresetColor()
        }
    }
}
