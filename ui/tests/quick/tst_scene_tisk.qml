import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The views page on the Tisk panel: the knob walks the sixteen views and the
// window's buttons, its push offers to add an empty view or opens a stored
// view's actions, and the scene keys follow 200 ms after a change.
WindowTestCase {
    name: "SceneTisk"

    property var page: null

    function f_open(stored) {
        f_window()
        window.gIsTisk = true
        var sys = window.kvuiproc.uiprocSys
        for (var i = 0; i < 16; ++i)
            sys.clearSceneImage(i)
        for (var j = 0; j < stored.length; ++j)
            sys.setSceneImage(stored[j], null)
        window.f_loadMenu("qrc:/MenuForm.qml")
        window.f_loadMenu("qrc:/MenuForm_Scene.qml")
        page = window.loaderMenu.item
        compare(page.objectName, "MenuForm_Scene")
        wait(0)
        window.gIsFormChanging = false
        f_clearCalls()
    }

    function f_knob(steps) {
        for (var i = 0; i < Math.abs(steps); ++i) {
            if (steps > 0)
                page.f_knobMenuRightClicked(1)
            else
                page.f_knobMenuLeftClicked(1)
        }
    }

    function f_push() {
        window.gIsFormChanging = false
        page.f_btnEnter_Tisk_Clicked(1)
        page.f_btnEnter_Tisk_Clicked(2)
    }

    function f_actions() { return findChild(window.contentItem, "sceneActions") }

    function f_keyRefreshes() { return f_callsOf("uiprocDealKeyBoard.setPresetColorTiskByList").length }

    function test_knob_walks_views_then_the_window_buttons_clamped() {
        f_open([])
        f_knob(-3)
        compare(page.knobIndex, 0)
        f_knob(9)
        compare(page.knobIndex, 9)
        compare(page.currentPage, 1)
        // Tile 2 of page 1 (view 10) carries the marked "more" sign, the others the plain one.
        compare(String(findChild(findChild(page, "viewTile2"), "moreMark").source),
                "qrc:/pic/pic/public/itemMoreSel.png")
        compare(String(findChild(findChild(page, "viewTile1"), "moreMark").source),
                "qrc:/pic/pic/public/itemMoreNormal.png")
        f_knob(-2)
        compare(page.currentPage, 0)
        f_knob(30)
        compare(page.knobIndex, 18)
        verify(window.gBtnSysSet.activeFocus)
        f_knob(-1)
        verify(window.gBtnSource.activeFocus)
        // Back from the buttons onto view 16, on the second page.
        f_knob(-2)
        compare(page.knobIndex, 15)
        compare(page.currentPage, 1)
    }

    function test_push_on_an_empty_view_offers_to_add_it() {
        f_open([0])
        f_knob(2)
        f_push()
        verify(window.messageBox.visible)
        compare(window.messageBox.messageId, window.messageBox.no_save_view)
        compare(window.messageBox.title, "Add")
        compare(window.messageBox.text, "Add the preset 3")
        compare(f_callsOf("uiprocScene.setCurrSceneIndex"), [])
        window.messageBox.messageYes(window.messageBox.no_save_view)
        window.messageBox.f_hide()
        compare(f_callsOf("uiprocScene.saveScene"), ["uiprocScene.saveScene(2)"])
        compare(f_keyRefreshes(), 0)
        tryVerify(function () { return f_keyRefreshes() === 1 }, 1000, "the scene keys 200 ms after the save")
    }

    function test_take_from_the_actions_then_keys_follow() {
        f_open([4])
        f_knob(4)
        f_push()
        verify(!window.messageBox.visible)
        verify(f_actions().visible)
        f_actions().f_click(1)
        verify(!f_actions().visible)
        compare(f_callsOf("uiprocScene.setCurrSceneIndex"), ["uiprocScene.setCurrSceneIndex(4)"])
        compare(window.loadViewIndex, 4)
        tryVerify(function () { return f_keyRefreshes() === 1 }, 1000)
    }

    function test_replace_saves_and_confirms_only_the_devices_store() {
        f_open([6])
        window.isEdited = true
        f_knob(6)
        f_push()
        f_actions().f_click(2)
        compare(window.messageBox.messageId, window.messageBox.no_auto_overwrite_view)
        compare(window.messageBox.title, "Replace")
        compare(window.messageBox.text, "Replace the preset 7")
        window.messageBox.messageYes(window.messageBox.no_auto_overwrite_view)
        window.messageBox.f_hide()
        compare(f_callsOf("uiprocScene.saveScene"), ["uiprocScene.saveScene(6)"])
        compare(window.isEdited, false)
        compare(window.loaderMenu.item, page)
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateSceneSaveFinish", [2]))
        verify(!window.messageBox.visible, "another view's store confirms nothing")
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateSceneSaveFinish", [6]))
        verify(window.messageBox.visible)
        compare(window.messageBox.text, "Save successful")
    }

    // The save page on the Tisk panel: a save, and a take, show on the
    // scene keys 200 ms later.
    function test_save_page_refreshes_the_keys_after_a_save_and_a_take() {
        f_open([0])
        window.sceneMode = 2
        window.isAutoMode = 0
        window.f_loadMenu("qrc:/MenuForm_SceneSave.qml")
        page = window.loaderMenu.item
        compare(page.objectName, "MenuForm_SceneSave")
        f_clearCalls()
        var tile = findChild(page, "viewTile3")
        mouseClick(tile, tile.width / 2, tile.height / 2)
        window.messageBox.messageYes(window.messageBox.no_save_view)
        window.messageBox.f_hide()
        compare(f_callsOf("uiprocScene.saveScene"), ["uiprocScene.saveScene(2)"])
        compare(f_keyRefreshes(), 0)
        tryVerify(function () { return f_keyRefreshes() === 1 }, 1000, "the scene keys 200 ms after the save")
        var stored = f_callsOf("uiprocDealKeyBoard.setPresetColorTiskByList")[0]
        verify(stored.indexOf("[\"1\", \"0\", \"1\", ") > 0, "view 3 lit as stored: " + stored)
        f_press(UiprocEnum.E_KEY_F1)
        compare(f_callsOf("uiprocScene.setCurrSceneIndex"), ["uiprocScene.setCurrSceneIndex(0)"])
        tryVerify(function () { return f_keyRefreshes() === 2 }, 1000, "the scene keys 200 ms after the take")
    }

    function test_delete_from_the_actions() {
        f_open([1])
        f_knob(1)
        f_push()
        f_actions().f_click(3)
        compare(window.messageBox.messageId, window.messageBox.no_delete_current_view)
        compare(window.messageBox.text, "Delete the preset 2")
        window.messageBox.messageYes(window.messageBox.no_delete_current_view)
        window.messageBox.f_hide()
        compare(f_callsOf("uiprocSys.clearSceneImage"), ["uiprocSys.clearSceneImage(1)"])
        compare(String(findChild(findChild(page, "viewTile2"), "picture").source), "qrc:/pic/pic/menu_view_add.png")
        tryVerify(function () { return f_keyRefreshes() === 1 }, 1000)
    }

    function test_other_panels_keep_the_touch_page() {
        f_open([0])
        window.gIsTisk = false
        f_knob(3)
        compare(page.knobIndex, 0)
        f_push()
        verify(!window.messageBox.visible)
        verify(!findChild(findChild(page, "viewTile1"), "moreMark").visible)
        // Replacing from elsewhere returns to the main page off the Tisk panel.
        page.askedView = 0
        window.messageBox.messageYes(window.messageBox.no_auto_overwrite_view)
        compare(f_callsOf("uiprocScene.saveScene"), ["uiprocScene.saveScene(0)"])
        verify(window.publicForm.isMainForm)
        wait(300)
        compare(f_keyRefreshes(), 0)
    }

    // The device's store confirmation refreshes the scene keys on the Tisk panel only.
    function test_store_confirmation_refreshes_the_keys_on_tisk_only_data() {
        return [{"tag": "Tisk", "tisk": true, "refreshes": 1}, {"tag": "other", "tisk": false, "refreshes": 0}]
    }

    function test_store_confirmation_refreshes_the_keys_on_tisk_only(d) {
        f_open([0])
        window.gIsTisk = d.tisk
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateSceneSaveFinish", [0]))
        compare(f_keyRefreshes(), d.refreshes)
    }
}
