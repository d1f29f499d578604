import QtQuick 2.15
import "qrc:/Public/SceneLib.js" as SceneLib

// The window's scene handling that outlives the pages. The scene loop takes
// the stored views one after another every sceneLoopTime seconds, cutting
// (direct mode, time 0) while it runs; the operator's transition is stored
// only when the loop page switches the loop on, and comes back when it goes
// off. A store is reported successful once the device confirms that view.
Item {
    id: loop

    // The view whose store waits for the device's confirmation (-1 none).
    property int confirmView: -1

    function f_awaitSaveConfirm(view) { confirmView = view }

    readonly property int minSeconds: 5
    readonly property int maxSeconds: 60

    Connections {
        target: kvuiproc.uiprocScene
        function onUpdateSceneControlOnOff(onoff) {
            var on = onoff === 1
            var wasOn = sceneLoopFlag
            sceneLoopFlag = on
            if (on)
                loop.f_cut()
            else if (wasOn)
                loop.f_restoreTransition()
        }
        function onUpdateSceneSaveFinish(index) {
            if (index !== loop.confirmView)
                return
            loop.confirmView = -1
            messageBox.f_messageAutoCancelText(qsTr("Save"), qsTr("Save successful"))
        }
        // A spacing outside 5-60 s would flood the device with takes (0) or
        // stall the show: hold it within range and send the held value once.
        function onUpdateSceneControlTime(time) {
            var held = Math.max(loop.minSeconds, Math.min(loop.maxSeconds, time))
            sceneLoopTime = held
            if (held !== time)
                kvuiproc.uiprocScene.setSceneControlTime(held)
        }
    }

    // The loop page's switch.
    function f_switch(on) {
        kvuiproc.uiprocScene.setSceneControlOnOff(on)
        sceneLoopFlag = on
        if (on) {
            kvuiproc.uiprocTrans.setEffectModeConfig(effectMode)
            kvuiproc.uiprocTrans.setEffectTimeConfig(effectTime)
            f_cut()
        } else {
            f_restoreTransition()
        }
    }

    function f_cut() {
        kvuiproc.uiprocTrans.setWorkModel(0)
        kvuiproc.uiprocTrans.setEffectTime(0)
        realEffectMode = 0
    }

    function f_restoreTransition() {
        var trans = kvuiproc.uiprocTrans
        var mode = trans.getEffectModeConfig()
        if (mode !== -1) {
            trans.setWorkModel(mode)
            effectMode = mode
            realEffectMode = mode
        }
        var time = trans.getEffectTimeConfig()
        if (time !== -1) {
            effectTime = time
            trans.setEffectTime(time * 100)
        }
    }

    // One loop step: the next stored view after the one taken last.
    function f_step() {
        var view = SceneLib.nextLoopView(loadViewIndex, function (v) {
            return kvuiproc.uiprocSys.getSceneImage(v) !== ""
        })
        if (view < 0) {
            loadViewIndex = (loadViewIndex + 1) % 16
            return
        }
        kvuiproc.uiprocScene.setCurrSceneIndex(view)
        isEdited = false
        kvuiproc.uiprocScene.getCurrSceneIndexFromDev()
        loadViewIndex = view
    }
}
