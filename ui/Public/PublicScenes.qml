import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/Public/SceneLib.js" as SceneLib

// The window's scene handling that outlives the pages: the views pages' takes
// and the read-back of the loaded view's layers. The scene loop takes
// the stored views one after another every sceneLoopTime seconds, cutting
// (direct mode, time 0) while it runs; the operator's transition is stored
// only when the loop page switches the loop on, and comes back when it goes
// off. A store is reported successful once the device confirms that view.
Item {
    id: loop

    // The view whose store waits for the device's confirmation (-1 none).
    property int confirmView: -1

    function f_awaitSaveConfirm(view) { confirmView = view }

    // Whether a view holds something: the library's picture tells, not a
    // page's tile, which is blank for a moment after each save.
    function f_isStored(view) {
        return view >= 0 && view < 16 && kvuiproc.uiprocSys.getSceneImage(view) !== ""
    }

    // A view taken on a views page. The pages offer to save into an empty
    // view that is touched; the F keys take whatever view they name.
    function f_take(view) {
        if (view < 0 || view >= 16)
            return false
        kvuiproc.uiprocScene.setCurrSceneIndex(view)
        isEdited = false
        if (sceneLoopFlag)
            windowRemote.f_restartSceneLoop()
        return true
    }

    // The device loaded a view taken on a views page: the window reads the
    // layers back after the T-bar delay, the background, logo and overlay
    // with them. The load lasts until that read-back has reported, so that
    // what it brings does not count as the operator's edit: 1 the read-back
    // is due, 2 it started, 3 its PIP model came (its sources come next).
    property int loadReadBack: 0

    function f_viewLoaded() {
        isLoadSceneing = true
        loadReadBack = 1
        windowKeys.f_restartTbarRead()
    }

    Connections {
        target: windowKeys.tbarReadTimer
        function onTriggered() {
            if (loop.loadReadBack === 1)
                loop.loadReadBack = 2
        }
    }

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
    // A view the device took by video follows audio: its cameras move when
    // the layer sources of the load come in.
    Connections {
        target: kvuiproc.uiprocScene
        function onUpdatePTZViewForVFA(nPGMIndex) {
            pgmCurIndex = nPGMIndex
            isLoadSceneing = true
            isFirstReadLayer = true
            kvuiproc.uiprocSwitch.getPIPmodel()
        }
    }

    // The layer sources after a load the window marked: the cameras of the
    // view go to its presets.
    Connections {
        target: kvuiproc.uiprocSwitch
        function onUpdatePIPModel(model) {
            if (loop.loadReadBack === 2)
                loop.loadReadBack = 3
        }
        function onUpdatePstOrPgmPort(pstA, pstB, pgmA, pgmB, currentPst, currentPgm, isPgmAOpen, isPgmBOpen,
                                      isPstPIP, isPgmPIP) {
            if (!isLoadSceneing || loop.loadReadBack === 1 || loop.loadReadBack === 2)
                return
            loop.loadReadBack = 0
            loop.f_moveCameras(pstA, pstB, pgmA, pgmB, isPgmAOpen, isPgmBOpen)
        }
    }

    function f_moveCameras(pstA, pstB, pgmA, pgmB, isPgmAOpen, isPgmBOpen) {
        // The mark goes once every handler of this report has run, so that
        // the home page's handlers still see the changes as the load's.
        Qt.callLater(function () {
            isEdited = false
            isLoadSceneing = false
        })
        var K = UiprocEnum
        var load = {
            "count": ptzIpList.length, "protect": kvuiproc.uiprocSys.getPGMPTZProtect(),
            "direct": realEffectMode === 0, "pstA": pstA, "pstB": pstB, "pgmA": pgmA, "pgmB": pgmB,
            "pgmAOpen": isPgmAOpen, "pgmBOpen": isPgmBOpen, "layerAOn": layerList[K.E_LAYER_LAYERA] !== 0,
            "layerBOn": layerList[K.E_LAYER_LAYERB] !== 0, "vfaView": pgmCurIndex, "loadView": loadViewIndex,
            "offset": ptzSceneOffset}
        var moves = SceneLib.cameraMoves(load)
        for (var i = 0; i < moves.length; ++i) {
            kvuiproc.uiprocCommu.setCameraIndex(moves[i].camera)
            kvuiproc.uiprocCommu.takeCameraView(moves[i].preset, ptzIpList[moves[i].camera])
        }
        pgmCurIndex = -1
        // The home page sets the tally with its F-key LEDs; elsewhere the
        // load's cameras get theirs here.
        if (!publicForm.isMainForm)
            f_loadTally(load)
    }

    function f_loadTally(load) {
        var K = UiprocEnum
        load.selA = layerList[K.E_LAYER_LAYERA] === 2
        load.selB = layerList[K.E_LAYER_LAYERB] === 2
        load.off = ptz_TALLY_LED_OFF
        load.red = ptz_TALLY_LED_RED_ON
        load.green = ptz_TALLY_LED_GREEN_ON
        var tally = ptzTallyList.slice()
        while (tally.length < ptzIpList.length)
            tally.push(ptz_TALLY_LED_OFF)
        var sent = SceneLib.loadTally(load)
        for (var i = 0; i < sent.length; ++i) {
            var camera = sent[i].camera
            kvuiproc.uiprocCommu.setCameraIndex(camera)
            kvuiproc.uiprocCommu.setCameraColor(camera, sent[i].state, ptzIpList[camera])
            tally[camera] = sent[i].state
        }
        ptzTallyList = tally
    }

    function f_step() {
        var view = SceneLib.nextLoopView(loadViewIndex, function (v) {
            return kvuiproc.uiprocSys.getSceneImage(v) !== ""
        })
        if (view < 0) {
            loadViewIndex = (loadViewIndex + 1) % 16
            return
        }
        // Taken as a view load is, so that the home page, the layer bar, the
        // preset frame, the key LEDs, the tally and the cameras follow it.
        windowRemote.f_dealLoadScene(view)
        kvuiproc.uiprocScene.getCurrSceneIndexFromDev()
    }
}
