import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The views page and the window's scene loop: a touched empty view only
// offers to save (the F keys take any view), saving stores each camera's
// preset before the picture, questions answer as the operator expects, and
// the loop steps over empty views.
WindowTestCase {
    name: "Scene"

    property var page: null

    // Views `stored` (indexes) have a picture, the others none.
    function f_views(stored) {
        var sys = window.kvuiproc.uiprocSys
        for (var i = 0; i < 16; ++i)
            sys.clearSceneImage(i)
        for (var j = 0; j < stored.length; ++j)
            sys.setSceneImage(stored[j], null)
    }

    function f_open(stored, returns) {
        f_window(returns)
        f_views(stored)
        window.f_loadMenu("qrc:/MenuForm.qml")
        window.f_loadMenu("qrc:/MenuForm_Scene.qml")
        page = window.loaderMenu.item
        compare(page.objectName, "MenuForm_Scene")
        f_clearCalls()
    }

    function f_touch(tile) {
        var item = findChild(page, "viewTile" + tile)
        verify(item && item.visible)
        mouseClick(item, item.width / 2, item.height / 2)
    }

    function f_takes() { return f_callsOf("uiprocScene.setCurrSceneIndex") }

    function test_opening_asks_for_the_current_view() {
        f_window()
        window.f_loadMenu("qrc:/MenuForm.qml")
        f_clearCalls()
        window.f_loadMenu("qrc:/MenuForm_Scene.qml")
        verify(f_calls().indexOf("uiprocScene.getCurrSceneIndexFromDev()") >= 0)
    }

    function test_empty_view_only_offers_to_save() {
        f_open([0])
        f_touch(2)
        compare(f_takes(), [])
        verify(window.messageBox.visible)
        compare(window.messageBox.messageId, window.messageBox.no_save_view)
        compare(window.messageBox.text, "Save the view 2")
        window.messageBox.f_hide()
        // The F keys take the view they name, the empty one too.
        f_clearCalls()
        f_press(UiprocEnum.E_KEY_F1)
        compare(f_takes(), ["uiprocScene.setCurrSceneIndex(0)"])
        f_press(UiprocEnum.E_KEY_F2)
        compare(f_takes(), ["uiprocScene.setCurrSceneIndex(0)", "uiprocScene.setCurrSceneIndex(1)"])
        compare(window.loadViewIndex, 1)
        verify(!window.messageBox.visible, "taken without asking")
    }

    function test_reported_view_sets_the_f_key_leds_data() {
        return [
            {"tag": "view 11 on the first page", "view": 10, "green": []},
            {"tag": "view 3 on the first page", "view": 2, "green": ["uiprocDealKeyBoard.setButtonColor(" + (UiprocEnum.E_KEY_F1 + 2) + ", 0, 255, 0, false)"]}
        ]
    }

    function test_reported_view_sets_the_f_key_leds(d) {
        f_open([])
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateSceneIndex", [d.view]))
        var leds = f_callsOf("uiprocDealKeyBoard.setButtonColor")
        compare(leds.length, 8 + d.green.length + 1)
        for (var i = 0; i < 8; ++i)
            compare(leds[i], "uiprocDealKeyBoard.setButtonColor(" + (UiprocEnum.E_KEY_F1 + i) + ", 255, 255, 255, false)")
        compare(leds.slice(8, 8 + d.green.length), d.green)
        compare(leds[leds.length - 1], "uiprocDealKeyBoard.setButtonColor(255, 255, 255, 255, true)")
        compare(window.loadViewIndex, d.view)
        compare(page.currentIndex, d.view)
    }

    function test_save_stores_each_camera_preset_then_the_picture() {
        f_open([], {"CUiSystemSet_VESK_Desktop.getPTZConfig": ["1", "127.0.0.2", "127.0.0.3"]})
        window.ptzTallyList = [1, 3]
        f_touch(3)
        compare(window.messageBox.messageId, window.messageBox.no_save_view)
        f_clearCalls()
        window.messageBox.messageYes(window.messageBox.no_save_view)
        window.messageBox.f_hide()
        var wanted = ["uiprocScene.saveScene(2)", "uiprocCommu.setCameraIndex(0)",
                      "uiprocCommu.setCameraView(12, \"127.0.0.2\")", "uiprocCommu.setCameraIndex(1)",
                      "uiprocCommu.setCameraView(12, \"127.0.0.3\")", "uiprocCommu.setCameraViewTally([1, 3], 12)"]
        var calls = f_calls().filter(function (c) { return c.indexOf("uiprocCommu.") === 0 || c.indexOf("uiprocScene.saveScene") === 0 })
        compare(calls, wanted)
        var picture = f_callsOf("uiprocSys.setSceneImage")
        compare(picture.length, 1)
        verify(picture[0].indexOf("uiprocSys.setSceneImage(2, ") === 0)
        verify(f_calls().indexOf(picture[0]) > f_calls().indexOf("uiprocCommu.setCameraViewTally([1, 3], 12)"))
        // The picture shows again (a new address) 120 ms later.
        var image = findChild(findChild(page, "viewTile3"), "picture")
        tryVerify(function () { return String(image.source).indexOf("image://diskpicture/") === 0 }, 1000)
        compare(f_takes(), [])
        // The saved view is taken by the next tap.
        f_touch(3)
        compare(f_takes(), ["uiprocScene.setCurrSceneIndex(2)"])
    }

    function test_picture_address_changes_at_each_save() {
        f_open([])
        var sys = window.kvuiproc.uiprocSys
        compare(sys.getSceneImage(4), "")
        sys.setSceneImage(4, null)
        var first = sys.getSceneImage(4)
        verify(first !== "")
        sys.setSceneImage(4, null)
        verify(sys.getSceneImage(4) !== first)
        sys.clearSceneImage(4)
        compare(sys.getSceneImage(4), "")
    }

    function test_edited_question_no_leaves_the_view_untaken() {
        f_open([5])
        window.isEdited = true
        f_touch(6)
        compare(window.messageBox.messageId, window.messageBox.no_save_current_view)
        compare(window.messageBox.text, "Save the edited content ?")
        window.messageBox.messageNo(window.messageBox.no_save_current_view)
        window.messageBox.f_hide()
        compare(f_takes(), [])
        compare(window.isEdited, false)
        f_touch(6)
        compare(f_takes(), ["uiprocScene.setCurrSceneIndex(5)"])
    }

    function test_edited_question_yes_opens_the_save_page() {
        f_open([5])
        window.isEdited = true
        f_touch(6)
        window.messageBox.messageYes(window.messageBox.no_save_current_view)
        compare(window.isEdited, false)
        compare(window.sceneMode, 1)
        compare(window.isAutoMode, 3)
        compare(window.selectView, 5)
        compare(window.loaderMenu.item.objectName, "MenuForm_SceneSave")
    }

    // "Save the edited content ?", YES, then Save on the save page: the
    // touched view is stored, then taken: marker, loadViewIndex and F6 green.
    function test_edited_content_saved_into_the_touched_view_takes_it() {
        f_open([1, 5])
        window.loadViewIndex = 1
        window.isEdited = true
        f_touch(6)
        window.messageBox.messageYes(window.messageBox.no_save_current_view)
        window.messageBox.f_hide()
        page = window.loaderMenu.item
        compare(page.objectName, "MenuForm_SceneSave")
        compare(page.selectedView, 5)
        f_clearCalls()
        page.f_saveButton()
        compare(window.messageBox.messageId, window.messageBox.no_save_view)
        compare(window.messageBox.text, "Save the view 6")
        window.messageBox.messageYes(window.messageBox.no_save_view)
        window.messageBox.f_hide()
        var calls = f_calls()
        compare(f_callsOf("uiprocScene.saveScene"), ["uiprocScene.saveScene(5)"])
        compare(f_takes(), ["uiprocScene.setCurrSceneIndex(5)"])
        verify(calls.indexOf("uiprocScene.saveScene(5)") < calls.indexOf("uiprocScene.setCurrSceneIndex(5)"),
               "stored before it is taken")
        compare(window.loadViewIndex, 5)
        compare(window.isEdited, false)
        compare(page.currentIndex, 5)
        verify(f_callsOf("uiprocDealKeyBoard.setButtonColor").indexOf(
                   "uiprocDealKeyBoard.setButtonColor(" + (UiprocEnum.E_KEY_F1 + 5) + ", 0, 255, 0, false)") >= 0,
               "F6 green")
    }

    // A take on the views page: the device's load answer has the layers read
    // back after the T-bar delay, the background, logo and overlay with
    // them, so the taken view's logo shows on the layer bar and its key.
    // Whatever the order the reports come in, the load lasts until the
    // read-back has reported: nothing it brings counts as an edit, the
    // cameras move once, and the next tap on a view takes it at once.
    // Steps: "pip" a PIP model, "sources" the layer sources, "logo" the
    // logo's record, "delay" the T-bar delay read starting.
    function test_take_reads_the_picture_layers_back_data() {
        return [
            {"tag": "first read answered before the delay read",
             "steps": ["pip", "sources", "delay", "pip", "logo", "sources"]},
            {"tag": "delay read starts before any answer",
             "steps": ["delay", "pip", "pip", "logo", "sources", "sources"]},
            {"tag": "first sources come after the delay read started",
             "steps": ["pip", "delay", "sources", "pip", "logo", "sources"]}
        ]
    }

    function test_take_reads_the_picture_layers_back(d) {
        f_open([4, 5])
        var K = UiprocEnum
        window.workTime = 3
        window.ptzIpList = ["127.0.0.2"]
        window.layerList = [0, 0, 0, 0, 2, 0]
        window.currentLayerIndex = K.E_LAYER_LAYERA
        window.isEdited = false
        f_touch(5)
        compare(f_takes(), ["uiprocScene.setCurrSceneIndex(4)"])
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateLoadSenceFinish", [4]))
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateSetSceneFinish", [4]))
        var delay = window.windowKeys.tbarReadTimer
        verify(delay.running, "the layers are read back after the T-bar delay")
        delay.stop()
        var logo = {"cropX": 0, "cropY": 0, "cropW": 0, "cropH": 0, "scaleX": 1600, "scaleY": 40, "scaleW": 200,
                    "scaleH": 100, "onOff": 1, "selIndex": 0}
        for (var i = 0; i < d.steps.length; ++i) {
            var step = d.steps[i]
            if (step === "delay") {
                delay.triggered()
                verify(f_callsOf("uiprocScene.getAllMediaLayerParam").length === 1, "the picture layers are asked")
            } else if (step === "pip") {
                verify(panelcoreProbe.emitSignal("CUiSwitchSet_VESK_Desktop", "updatePIPModel", [16]))
            } else if (step === "logo") {
                verify(panelcoreProbe.emitSignal("UiprocScene", "sigLayerInfo", [K.E_LAYER_LOGO, logo]))
            } else {
                verify(panelcoreProbe.emitSignal("CUiSwitchSet_VESK_Desktop", "updatePstOrPgmPort",
                                                 [0, 1, 0, 1, 0, 0, true, false, false, false]))
            }
            wait(0)  // each report comes on its own
        }
        compare(window.layerList[K.E_LAYER_LOGO], 1, "LOGO on")
        verify(window.isLogoOpen)
        verify(f_callsOf("uiprocDealKeyBoard.setButtonColorByIndex").indexOf(
                   "uiprocDealKeyBoard.setButtonColorByIndex(" + K.E_KEY_LAYER_4 + ", \"#00FF00\")") >= 0, "its key green")
        compare(window.isLoadSceneing, false, "the load is over")
        compare(window.isEdited, false, "the read-back is no edit")
        compare(f_callsOf("uiprocCommu.takeCameraView"), ["uiprocCommu.takeCameraView(14, \"127.0.0.2\")"])
        f_clearCalls()
        f_touch(6)
        verify(!window.messageBox.visible)
        compare(f_takes(), ["uiprocScene.setCurrSceneIndex(5)"])
    }

    // Moving the selected layer with the joystick on the views page: the
    // view taken last is no longer what the preset shows, so a tap on
    // another view first asks to save.
    function test_moved_layer_asks_to_save_before_another_view() {
        f_open([1, 2])
        window.workTime = 3
        window.layerList = [0, 0, 0, 0, 2, 0]
        window.currentLayerIndex = UiprocEnum.E_LAYER_LAYERA
        window.isLayerClick = true
        window.isEdited = false
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonBarXY", [0x01, 40, 0]))
        tryCompare(window, "isEdited", true, 2000)
        f_touch(3)
        compare(window.messageBox.messageId, window.messageBox.no_save_current_view)
        compare(f_takes(), [])
    }

    function test_delete_shows_the_add_picture_and_next_tap_offers_save() {
        f_open([1])
        var tile = findChild(page, "viewTile2")
        mousePress(tile, 10, 10)
        tryVerify(function () { return window.messageBox.visible }, 3000)
        mouseRelease(tile, 10, 10)
        compare(window.messageBox.messageId, window.messageBox.no_delete_current_view)
        compare(window.messageBox.text, "Delete the view 2?")
        window.messageBox.messageYes(window.messageBox.no_delete_current_view)
        window.messageBox.f_hide()
        verify(f_calls().indexOf("uiprocSys.clearSceneImage(1)") >= 0)
        compare(String(findChild(tile, "picture").source), "qrc:/pic/pic/menu_view_add.png")
        f_clearCalls()
        f_touch(2)
        compare(f_takes(), [])
        compare(window.messageBox.messageId, window.messageBox.no_save_view)
    }

    function test_loop_step_data() {
        return [
            {"tag": "one view, taken last: nothing, then it", "stored": [3], "last": 3, "steps": [[], [3]]},
            {"tag": "views 2 and 9, 9 last: wraps to 2", "stored": [1, 8], "last": 8, "steps": [[1]]},
            {"tag": "no view: nothing", "stored": [], "last": 0, "steps": [[], []]}
        ]
    }

    function test_loop_step(d) {
        f_window()
        f_views(d.stored)
        window.loadViewIndex = d.last
        for (var i = 0; i < d.steps.length; ++i) {
            f_clearCalls()
            window.windowScenes.f_step()
            compare(f_takes(), d.steps[i].map(function (v) { return "uiprocScene.setCurrSceneIndex(" + v + ")" }))
        }
    }

    function test_loop_switch_keeps_the_operators_transition() {
        f_window()
        window.effectMode = 1
        window.effectTime = 15
        window.windowScenes.f_switch(true)
        verify(window.sceneLoopFlag)
        compare(f_callsOf("uiprocTrans.setWorkModel"), ["uiprocTrans.setWorkModel(0)"])
        compare(f_callsOf("uiprocTrans.setEffectTime"), ["uiprocTrans.setEffectTime(0)"])
        f_clearCalls()
        window.windowScenes.f_switch(false)
        verify(!window.sceneLoopFlag)
        compare(f_callsOf("uiprocScene.setSceneControlOnOff"), ["uiprocScene.setSceneControlOnOff(false)"])
        compare(f_callsOf("uiprocTrans.setWorkModel"), ["uiprocTrans.setWorkModel(1)"])
        compare(f_callsOf("uiprocTrans.setEffectTime"), ["uiprocTrans.setEffectTime(1500)"])
    }

    function test_loop_reported_on_stores_no_transition() {
        f_window()
        window.effectMode = 1
        window.effectTime = 15
        window.windowScenes.f_switch(true)
        window.windowScenes.f_switch(false)
        window.effectMode = 0
        window.effectTime = 0
        f_clearCalls()
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateSceneControlOnOff", [1]))
        verify(window.sceneLoopFlag)
        compare(f_callsOf("uiprocTrans.setEffectModeConfig"), [])
        compare(f_callsOf("uiprocTrans.setEffectTimeConfig"), [])
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateSceneControlOnOff", [0]))
        compare(f_callsOf("uiprocTrans.setWorkModel"), ["uiprocTrans.setWorkModel(0)", "uiprocTrans.setWorkModel(1)"])
        compare(f_callsOf("uiprocTrans.setEffectTime"), ["uiprocTrans.setEffectTime(0)", "uiprocTrans.setEffectTime(1500)"])
    }

    function test_loop_spacing_is_held_in_range_data() {
        return [
            {"tag": "0", "time": 0, "held": 5, "sent": ["uiprocScene.setSceneControlTime(5)"]},
            {"tag": "61", "time": 61, "held": 60, "sent": ["uiprocScene.setSceneControlTime(60)"]},
            {"tag": "12", "time": 12, "held": 12, "sent": []}
        ]
    }

    function test_loop_spacing_is_held_in_range(d) {
        f_window()
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateSceneControlTime", [d.time]))
        compare(window.sceneLoopTime, d.held)
        compare(f_callsOf("uiprocScene.setSceneControlTime"), d.sent)
    }

    function test_take_restarts_the_running_loop() {
        f_open([0, 1])
        window.sceneLoopFlag = true
        var timer = findChild(window.windowRemote, "sceneLoopTimer")
        verify(timer.running)
        compare(timer.interval, window.sceneLoopTime * 1000)
        f_touch(2)
        compare(f_takes(), ["uiprocScene.setCurrSceneIndex(1)"])
        verify(timer.running)
        window.sceneLoopFlag = false
        verify(!timer.running)
    }

    // The scene save page opened by a save prompt (mode save, isAutoMode 1).
    function f_openSave(stored) {
        f_window()
        f_views(stored)
        window.sceneMode = 1
        window.isAutoMode = 1
        window.f_loadMenu("qrc:/MenuForm_SceneSave.qml")
        page = window.loaderMenu.item
        compare(page.objectName, "MenuForm_SceneSave")
        f_clearCalls()
    }

    function test_save_page_confirms_only_the_devices_store_of_that_view() {
        f_openSave([3])
        f_touch(4)
        compare(page.selectedView, 3)
        page.f_saveButton()
        compare(window.messageBox.messageId, window.messageBox.no_auto_overwrite_view)
        compare(window.messageBox.text, "Overwrite the view 4?")
        window.messageBox.messageYes(window.messageBox.no_auto_overwrite_view)
        window.messageBox.f_hide()
        compare(f_callsOf("uiprocScene.saveScene"), ["uiprocScene.saveScene(3)"])
        verify(!window.messageBox.visible, "no success before the device confirms")
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateSceneSaveFinish", [5]))
        verify(!window.messageBox.visible, "another view's store is not this one")
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateSceneSaveFinish", [3]))
        verify(window.messageBox.visible)
        compare(window.messageBox.text, "Save successful")
    }

    function test_save_page_empty_tile_asks_and_f_keys_take_empty_views() {
        f_openSave([0])
        f_touch(2)
        compare(window.messageBox.messageId, window.messageBox.no_save_view)
        compare(window.messageBox.text, "Save the view 2")
        window.messageBox.messageYes(window.messageBox.no_save_view)
        window.messageBox.f_hide()
        compare(f_callsOf("uiprocScene.saveScene"), ["uiprocScene.saveScene(1)"])
        f_clearCalls()
        f_press(UiprocEnum.E_KEY_F3)
        compare(f_takes(), ["uiprocScene.setCurrSceneIndex(2)"], "F3 takes the empty view 3")
        f_press(UiprocEnum.E_KEY_F1)
        compare(f_takes(), ["uiprocScene.setCurrSceneIndex(2)", "uiprocScene.setCurrSceneIndex(0)"])
    }

    // A save asked on the whole multiview (isAutoMode 2) returns there with
    // the preset picture enlarged, as two double touches on it do.
    function test_save_from_the_multiview_returns_to_its_enlarged_preset() {
        f_window()
        f_views([3])
        window.windowNav.f_showHomeWithMultiview()
        tryVerify(function () { return window.loaderBackground.item && window.loaderBackground.item.objectName === "MainFormPvw" })
        window.loaderBackground.item.f_longPress(UiprocEnum.E_PVW_ALLPREVIEW)
        compare(window.messageBox.messageId, 7)
        window.messageBox.messageYes(7)
        window.messageBox.f_hide()
        page = window.loaderMenu.item
        compare(page.objectName, "MenuForm_SceneSave")
        compare(window.isAutoMode, 2)
        f_touch(4)
        f_clearCalls()
        page.f_saveButton()
        window.messageBox.messageYes(window.messageBox.no_auto_overwrite_view)
        window.messageBox.f_hide()
        compare(f_callsOf("uiprocScene.saveScene"), ["uiprocScene.saveScene(3)"])
        compare(String(window.loaderMenu.source), "qrc:/MainForm.qml")
        var multiview = window.loaderBackground.item
        verify(multiview && multiview.objectName === "MainFormPvw", "the multiview is shown")
        compare(multiview.curPVWImageType, 1, "the preset picture is enlarged")
        compare(f_callsOf("uiprocSwitch.setPVWShowModel").filter(function (c) { return c.indexOf("(1, 5)") > 0 }).length, 2)
    }

    // A touch on the home page's programme view opens the save page plainly:
    // an earlier "Save the edited content ?" leaves no view to take behind.
    function test_programme_view_touch_opens_a_plain_save_page() {
        f_open([5])
        window.isEdited = true
        f_touch(6)
        window.messageBox.messageYes(window.messageBox.no_save_current_view)
        window.messageBox.f_hide()
        compare(window.isAutoMode, 3)
        window.f_loadMenu("qrc:/MainForm.qml")
        var pst = f_item("FlatMainPstForm")
        pst.f_dealAreaClick(1)
        tryVerify(function () { return window.loaderMenu.item && window.loaderMenu.item.objectName === "MenuForm_SceneSave" }, 3000)
        page = window.loaderMenu.item
        compare(window.sceneMode, 2)
        compare(window.isAutoMode, 0)
        compare(page.selectedView, -1, "no view chosen for the operator")
        f_clearCalls()
        f_touch(2)
        window.messageBox.messageYes(window.messageBox.no_save_view)
        window.messageBox.f_hide()
        compare(f_callsOf("uiprocScene.saveScene"), ["uiprocScene.saveScene(1)"])
        compare(f_takes(), [], "nothing taken but what was asked")
    }

    function f_openLoop(seconds, tisk) {
        f_window()
        window.gIsTisk = tisk === true
        window.sceneLoopTime = seconds
        window.f_loadMenu("qrc:/MenuForm_Setting_SceneLoop.qml")
        page = window.loaderMenu.item
        compare(page.objectName, "MenuForm_Setting_SceneLoop")
    }

    // The spacing's arrows: a step at once, repeats while held, sent once
    // when the finger lifts or slides off (which also ends the repeats).
    function test_loop_page_arrows_data() {
        return [{"tag": "lifted", "slide": false}, {"tag": "slid off", "slide": true}]
    }

    function test_loop_page_arrows(d) {
        f_openLoop(10)
        f_clearCalls()
        var slider = findChild(page, "secondsSlider")
        var add = findChild(slider, "addArrow")
        verify(add.visible)
        mousePress(add, add.width / 2, add.height / 2)
        compare(page.seconds, 11, "a step at once")
        tryVerify(function () { return page.seconds >= 13 }, 5000, "repeats while held")
        compare(f_callsOf("uiprocScene.setSceneControlTime"), [], "nothing sent while held")
        if (d.slide)
            mouseMove(add, add.width / 2, add.height + 200, -1, Qt.LeftButton)
        else
            mouseRelease(add, add.width / 2, add.height / 2)
        verify(!slider.arrowHeld)
        var stopped = page.seconds
        compare(f_callsOf("uiprocScene.setSceneControlTime"), ["uiprocScene.setSceneControlTime(" + stopped + ")"])
        compare(window.sceneLoopTime, stopped)
        wait(350)
        compare(page.seconds, stopped, "no repeat after the release")
        if (d.slide)
            mouseRelease(add, add.width / 2, add.height + 200)
        compare(f_callsOf("uiprocScene.setSceneControlTime").length, 1, "sent once")
        var reduce = findChild(slider, "reduceArrow")
        mouseClick(reduce, reduce.width / 2, reduce.height / 2)
        compare(page.seconds, stopped - 1)
    }

    // The step grows with the repeats: 1 to the 8th, 2 from the 9th, 5 from the 15th; held in 5-60.
    function test_loop_page_arrow_steps_data() {
        return [{"tag": "press", "repeats": 0, "from": 10, "to": 11}, {"tag": "8th", "repeats": 8, "from": 10, "to": 11},
                {"tag": "9th", "repeats": 9, "from": 10, "to": 12}, {"tag": "15th", "repeats": 15, "from": 10, "to": 15},
                {"tag": "top", "repeats": 15, "from": 58, "to": 60}]
    }

    function test_loop_page_arrow_steps(d) {
        f_openLoop(d.from)
        var slider = findChild(page, "secondsSlider")
        slider.arrowRepeats = d.repeats
        slider.addPress()
        compare(page.seconds, d.to)
    }

    function test_loop_page_sends_a_held_spacing_on_open_data() {
        return [
            {"tag": "0 sends 5", "seconds": 0, "sent": ["uiprocScene.setSceneControlTime(5)"], "shown": "5s"},
            {"tag": "10 sends nothing", "seconds": 10, "sent": [], "shown": "10s"}
        ]
    }

    function test_loop_page_sends_a_held_spacing_on_open(d) {
        f_openLoop(d.seconds)
        compare(f_callsOf("uiprocScene.setSceneControlTime"), d.sent)
        compare(findChild(page, "secondsText").text, d.shown)
    }

    function test_loop_page_zoom_held_steps_faster_and_sends_on_release() {
        f_openLoop(10)
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_ZOOM_OUT, 1)
        compare(page.seconds, 11)
        // 300 ms, then every 100 ms: eight steps of 1, six of 2, then 5s.
        tryVerify(function () { return page.valueSpace === 5 }, 10000)
        verify(page.seconds >= 11 + 8 + 12 + 5, "held steps grow: " + page.seconds)
        compare(f_callsOf("uiprocScene.setSceneControlTime"), [])
        f_key(UiprocEnum.E_KEY_ZOOM_OUT, 2)
        compare(f_callsOf("uiprocScene.setSceneControlTime"), ["uiprocScene.setSceneControlTime(" + page.seconds + ")"])
        compare(window.sceneLoopTime, page.seconds)
        verify(page.seconds <= 60)
    }

    function test_loop_page_switch_starts_the_loop() {
        f_openLoop(10)
        f_clearCalls()
        var toggle = findChild(page, "loopSwitch")
        mouseClick(toggle, toggle.width / 2, toggle.height / 2)
        verify(window.sceneLoopFlag)
        compare(f_callsOf("uiprocScene.setSceneControlOnOff"), ["uiprocScene.setSceneControlOnOff(true)"])
        compare(f_callsOf("uiprocTrans.setWorkModel"), ["uiprocTrans.setWorkModel(0)"])
    }

    // Tisk: the row under the knob shows the knob's focus, and only that row.
    function test_loop_page_tisk_knob_focus() {
        f_openLoop(10, true)
        window.requestActivate()
        tryVerify(function () { return window.active }, 2000, "the window takes the focus")
        var rows = [findChild(page, "loopSwitchRow"), findChild(page, "loopSpacingRow")]
        var shown = function () { return rows.map(function (r) { return r.activeFocus && r.border.width > 0 }) }
        tryCompare(rows[0].border, "width", 8, 1000)
        compare(shown(), [true, false])
        page.f_knobMenuRightClicked(1)
        tryCompare(rows[1].border, "width", 8, 1000)
        compare(shown(), [false, true])
        page.f_knobMenuRightClicked(1)
        compare(shown(), [false, true], "the knob stops at the last row")
        page.f_knobMenuLeftClicked(1)
        tryCompare(rows[0].border, "width", 8, 1000)
        compare(shown(), [true, false])
    }

    // Tisk: the knob chooses the row; a push flips the loop on row 1 and
    // puts row 2 in slider mode, where knob steps go out 300 ms after the
    // last; the ZOOM keys act only on row 2.
    function test_loop_page_tisk_knob() {
        f_openLoop(10)
        window.gIsTisk = true
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_ZOOM_OUT, 1)
        f_key(UiprocEnum.E_KEY_ZOOM_OUT, 2)
        compare(page.seconds, 10, "ZOOM on row 1 does nothing")
        page.f_btnEnter_Tisk_Clicked(2)
        verify(window.sceneLoopFlag)
        compare(f_callsOf("uiprocScene.setSceneControlOnOff"), ["uiprocScene.setSceneControlOnOff(true)"])
        page.f_knobMenuRightClicked(1)
        page.f_knobMenuRightClicked(1)
        compare(page.knobRow, 1)
        page.f_btnEnter_Tisk_Clicked(2)
        verify(page.sliderMode)
        page.f_knobMenuRightClicked(1)
        page.f_knobMenuRightClicked(1)
        page.f_knobMenuRightClicked(1)
        compare(page.seconds, 13)
        compare(f_callsOf("uiprocScene.setSceneControlTime"), [])
        tryVerify(function () { return f_callsOf("uiprocScene.setSceneControlTime").length === 1 }, 1000)
        compare(f_callsOf("uiprocScene.setSceneControlTime"), ["uiprocScene.setSceneControlTime(13)"])
        compare(window.sceneLoopTime, 13)
        // A push leaving slider mode sends a waiting step at once.
        page.f_knobMenuLeftClicked(1)
        page.f_btnEnter_Tisk_Clicked(2)
        verify(!page.sliderMode)
        compare(f_callsOf("uiprocScene.setSceneControlTime").slice(-1), ["uiprocScene.setSceneControlTime(12)"])
        f_key(UiprocEnum.E_KEY_ZOOM_IN, 1)
        f_key(UiprocEnum.E_KEY_ZOOM_IN, 2)
        compare(page.seconds, 11)
    }
}
