import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// Cameras follow a view load to the view's presets: the preset sources of the
// layers that are on, the programme sources for a view taken by video follows
// audio, never a camera live on the programme while protection holds in
// T-bar mode; and the protection page keeps the operator's choice.
WindowTestCase {
    name: "CameraMove"

    readonly property var cameras: ["127.0.0.2", "127.0.0.3", "127.0.0.4"]

    function f_setUp(protect, mode, aOn, bOn) {
        f_window({"CUiSystemSet_VESK_Desktop.getPGMPTZProtect": protect})
        window.ptzIpList = cameras
        window.realEffectMode = mode
        var layers = window.layerList.slice()
        layers[UiprocEnum.E_LAYER_LAYERA] = aOn ? 1 : 0
        layers[UiprocEnum.E_LAYER_LAYERB] = bOn ? 1 : 0
        window.layerList = layers
    }

    // The device's layer report: preset and programme sources, programme states.
    function f_report(pstA, pstB, pgmA, pgmB, aOpen, bOpen) {
        verify(panelcoreProbe.emitSignal("CUiSwitchSet_VESK_Desktop", "updatePstOrPgmPort",
                                         [pstA, pstB, pgmA, pgmB, 0, 0, aOpen, bOpen, false, false]))
    }

    // The camera calls of each kind (takeCameraView, setCameraColor), each
    // with the setCameraIndex that goes ahead of it.
    function f_cameraCalls(member) {
        var calls = f_calls(), out = []
        for (var i = 0; i < calls.length; ++i) {
            if (calls[i].indexOf("uiprocCommu." + member + "(") !== 0)
                continue
            if (i > 0 && calls[i - 1].indexOf("uiprocCommu.setCameraIndex(") === 0)
                out.push(calls[i - 1])
            out.push(calls[i])
        }
        return out
    }

    function f_moves() {
        return f_cameraCalls("takeCameraView")
    }

    // [[camera, state], ...] as the calls they give.
    function f_expectedTally(list) {
        var out = []
        for (var i = 0; i < list.length; ++i)
            out.push("uiprocCommu.setCameraIndex(" + list[i][0] + ")",
                     "uiprocCommu.setCameraColor(" + list[i][0] + ", " + list[i][1] + ", \"" + cameras[list[i][0]] + "\")")
        return out
    }

    // [[camera, preset], ...] as the calls they give.
    function f_expected(list) {
        var out = []
        for (var i = 0; i < list.length; ++i)
            out.push("uiprocCommu.setCameraIndex(" + list[i][0] + ")",
                     "uiprocCommu.takeCameraView(" + list[i][1] + ", \"" + cameras[list[i][0]] + "\")")
        return out
    }

    function test_view_load_data() {
        // Camera 1 is layer A's programme source (A on air) and layer B's preset source.
        return [
            {"tag": "protection on, T-bar: the live camera stays", "protect": true, "mode": 1, "moves": [[0, 12]]},
            {"tag": "protection on, direct: it moves", "protect": true, "mode": 0, "moves": [[0, 12], [1, 12]]},
            {"tag": "protection off, T-bar: it moves", "protect": false, "mode": 1, "moves": [[0, 12], [1, 12]]}
        ]
    }

    function test_view_load(d) {
        f_setUp(d.protect, d.mode, true, true)
        window.loadViewIndex = 2
        window.isLoadSceneing = true
        f_report(0, 1, 1, 2, true, false)
        compare(f_moves(), f_expected(d.moves))
        tryCompare(window, "isLoadSceneing", false)
        // A report without a load moves nothing.
        f_clearCalls()
        f_report(0, 1, 1, 2, true, false)
        compare(f_moves(), [])
    }

    // A loop step is a view load: the layers are read again, and the cameras
    // of the view taken go to its presets by the same rules.
    function test_loop_step_moves_the_cameras_of_the_view_taken() {
        f_setUp(true, 0, true, false)
        var sys = window.kvuiproc.uiprocSys
        for (var v = 0; v < 16; ++v)
            sys.clearSceneImage(v)
        sys.setSceneImage(5, null)
        window.loadViewIndex = 2
        f_clearCalls()
        window.windowScenes.f_step()
        compare(window.loadViewIndex, 5)
        verify(window.isLoadSceneing)
        var calls = f_calls()
        verify(calls.indexOf("uiprocScene.setCurrSceneIndex(5)") >= 0, calls)
        verify(calls.indexOf("uiprocSwitch.getPIPmodel()") >= 0, calls)
        verify(calls.indexOf("uiprocScene.getAllPstLayerParam()") >= 0, calls)
        f_clearCalls()
        // The device's answers: layer A alone, in the top left quarter; then the sources.
        verify(panelcoreProbe.emitSignal("CUiSwitchSet_VESK_Desktop", "updatePIPModel", [16]))
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateLayerInfo", [
            {"scaleX": 0, "scaleY": 0, "scaleW": 960, "scaleH": 540, "cropX": 0, "cropY": 0, "cropW": 1920,
             "cropH": 1080}, 0]))
        f_report(2, 0, 1, 0, true, false)
        compare(f_moves(), f_expected([[2, 15]]))
        tryCompare(window, "isLoadSceneing", false)
        // The layer bar and the preset frame show the view taken.
        compare(window.layerList[UiprocEnum.E_LAYER_LAYERA], 2)
        compare(window.layerList[UiprocEnum.E_LAYER_LAYERB], 0)
        var frame = f_item("pstLayerFrame")
        verify(frame.visible)
        compare([frame.x, frame.y, frame.width, frame.height], [0, 0, 372, 210])
    }

    function test_layer_that_is_off_moves_nothing() {
        f_setUp(false, 1, false, true)
        window.loadViewIndex = 6
        window.isLoadSceneing = true
        f_report(0, 2, 1, 1, true, false)
        compare(f_moves(), f_expected([[2, 16]]))
    }

    function test_view_taken_by_vfa_moves_programme_cameras_then_loads_use_the_view_again() {
        f_setUp(false, 1, true, false)
        window.loadViewIndex = 1
        verify(panelcoreProbe.emitSignal("UiprocScene", "updatePTZViewForVFA", [4]))
        compare(window.pgmCurIndex, 4)
        verify(window.isLoadSceneing)
        verify(f_calls().indexOf("uiprocSwitch.getPIPmodel()") >= 0)
        f_clearCalls()
        f_report(1, 0, 0, 2, true, true)
        compare(f_moves(), f_expected([[0, 14], [1, 14], [2, 14]]))
        compare(window.pgmCurIndex, -1)
        tryCompare(window, "isLoadSceneing", false)
        f_clearCalls()
        window.isLoadSceneing = true
        f_report(1, 0, 0, 2, true, true)
        compare(f_moves(), f_expected([[1, 11]]))
    }

    function test_protection_page_keeps_the_choice() {
        f_window()
        window.f_loadMenu("qrc:/MenuForm.qml")
        window.f_loadMenu("qrc:/MenuForm_Setting_PTZ.qml")
        var page = window.loaderMenu.item
        compare(page.objectName, "MenuForm_Setting_PTZ")
        var sw = findChild(page, "protectSwitch")
        verify(!sw.checked)
        f_clearCalls()
        mouseClick(sw)
        compare(f_callsOf("uiprocSys.setPGMPTZProtect"), ["uiprocSys.setPGMPTZProtect(1)"])
        verify(window.kvuiproc.uiprocSys.getPGMPTZProtect())
        wait(Qt.styleHints.mouseDoubleClickInterval + 50)  // a second touch, not a double click
        mouseClick(sw)
        compare(f_callsOf("uiprocSys.setPGMPTZProtect"),
                ["uiprocSys.setPGMPTZProtect(1)", "uiprocSys.setPGMPTZProtect(0)"])
        verify(!window.kvuiproc.uiprocSys.getPGMPTZProtect())
    }

    // The knob's push flips the protection on the Tisk panel only, on its
    // release, and not while a page is still changing.
    function test_protection_page_knob_push_data() {
        return [
            {"tag": "Tisk release", "tisk": true, "type": 2, "changing": false, "sent": ["uiprocSys.setPGMPTZProtect(1)"]},
            {"tag": "Tisk press", "tisk": true, "type": 1, "changing": false, "sent": []},
            {"tag": "Tisk while the page changes", "tisk": true, "type": 2, "changing": true, "sent": []},
            {"tag": "other panel", "tisk": false, "type": 2, "changing": false, "sent": []}
        ]
    }

    function test_protection_page_knob_push(d) {
        f_window()
        window.gIsTisk = d.tisk
        window.f_loadMenu("qrc:/MenuForm.qml")
        window.f_loadMenu("qrc:/MenuForm_Setting_PTZ.qml")
        var page = window.loaderMenu.item
        compare(page.objectName, "MenuForm_Setting_PTZ")
        window.gIsFormChanging = d.changing
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_ENTER_TISK, d.type)
        compare(f_callsOf("uiprocSys.setPGMPTZProtect"), d.sent)
        compare(findChild(page, "protectSwitch").checked, d.sent.length > 0)
    }

    // The tally after a load away from the home page: the cameras the view
    // names (preset sources of layers that are on, without a live camera
    // while protection holds in T-bar mode) get red for a programme source,
    // green for the selected layer's preset source, else off; the others
    // keep theirs. Cameras 0, 1, 2: the report names 0 (A) and 1 (B).
    function test_tally_after_view_load_data() {
        var A = UiprocEnum.E_LAYER_LAYERA, B = UiprocEnum.E_LAYER_LAYERB
        return [
            {"tag": "A selected, A on air from 1", "protect": false, "mode": 1, "sel": A,
             "report": [0, 1, 1, 2, true, false], "sent": [[0, 3], [1, 1]], "list": [3, 1, 4]},
            {"tag": "protection in T-bar mode spares the live camera", "protect": true, "mode": 1, "sel": A,
             "report": [0, 1, 1, 2, true, false], "sent": [[0, 3]], "list": [3, 4, 4]},
            {"tag": "protection in direct mode", "protect": true, "mode": 0, "sel": A,
             "report": [0, 1, 1, 2, true, false], "sent": [[0, 3], [1, 1]], "list": [3, 1, 4]},
            {"tag": "B selected: A's preset source off", "protect": false, "mode": 1, "sel": B,
             "report": [0, 1, 2, 2, true, false], "sent": [[0, 0], [1, 3]], "list": [0, 3, 4]},
            {"tag": "B's programme source red only with both on air", "protect": false, "mode": 1, "sel": A,
             "report": [0, 2, 1, 2, true, true], "sent": [[0, 3], [2, 1]], "list": [3, 4, 1]},
            {"tag": "B's programme source, A not on air", "protect": false, "mode": 1, "sel": A,
             "report": [0, 2, 1, 2, false, true], "sent": [[0, 3], [2, 0]], "list": [3, 4, 0]}
        ]
    }

    function test_tally_after_view_load(d) {
        f_setUp(d.protect, d.mode, true, true)
        var layers = window.layerList.slice()
        layers[d.sel] = 2
        window.layerList = layers
        window.ptzTallyList = [4, 4, 4]
        window.f_loadMenu("qrc:/MenuForm.qml")
        verify(!window.publicForm.isMainForm)
        window.isLoadSceneing = true
        f_clearCalls()
        var r = d.report
        f_report(r[0], r[1], r[2], r[3], r[4], r[5])
        compare(f_cameraCalls("setCameraColor"), f_expectedTally(d.sent))
        compare(window.ptzTallyList, d.list)
        // After the load, a layer report alone leaves the tally alone.
        tryCompare(window, "isLoadSceneing", false)
        f_clearCalls()
        f_report(r[0], r[1], r[2], r[3], r[4], r[5])
        compare(f_callsOf("uiprocCommu.setCameraColor"), [])
    }

    // On the home page the F-key LEDs' rule sets every camera's tally instead.
    function test_tally_after_view_load_on_the_home_page() {
        f_setUp(false, 1, true, true)
        window.workTime = 3
        window.windowNav.f_sourceClicked()
        verify(window.publicForm.isMainForm)
        var layers = window.layerList.slice()
        layers[UiprocEnum.E_LAYER_LAYERA] = 2
        window.layerList = layers
        window.ptzTallyList = [4, 4, 4]
        window.isLoadSceneing = true
        f_clearCalls()
        f_report(0, 1, 1, 2, true, false)
        compare(f_callsOf("uiprocCommu.setCameraColor"), [])
        tryVerify(function () { return f_callsOf("uiprocCommu.setCameraColor").length === 3 }, 2000)
        compare(window.ptzTallyList, [3, 1, 0])
    }
}
