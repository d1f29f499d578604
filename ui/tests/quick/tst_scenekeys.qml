import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The Tisk panel's scene keys: their colours follow the stored scenes and the
// scene on preset, and a VIEW key held long stores a scene after the question.
WindowTestCase {
    name: "SceneKeys"

    function f_views(stored) {
        var sys = window.kvuiproc.uiprocSys
        for (var i = 0; i < 16; ++i)
            sys.clearSceneImage(i)
        for (var j = 0; j < stored.length; ++j)
            sys.setSceneImage(stored[j], null)
    }

    // The scene keys' lamps as sent: key -> [state, red, green, blue].
    function f_keyColours() {
        var colours = {}
        f_keyLamps().forEach(function (l) {
            if (l[0] >= UiprocEnum.E_KEY_VIEW_1 && l[0] <= UiprocEnum.E_KEY_VIEW_SET)
                colours[l[0] - UiprocEnum.E_KEY_VIEW_1] = l.slice(1)
        })
        return colours
    }

    // Stored: lit, red on preset and green otherwise; empty: dark.
    function f_expected(stored, onPreset) {
        var want = {}
        for (var i = 0; i < 10; ++i)
            want[i] = stored.indexOf(i) < 0 ? [0, 0, 0, 0] : i === onPreset ? [1, 255, 0, 0] : [1, 0, 255, 0]
        return want
    }

    function test_colours_data() {
        return [
            {"tag": "preset on a stored scene", "stored": [1, 4, 9], "preset": 4},
            {"tag": "preset on an empty scene", "stored": [0, 2], "preset": 5},
            {"tag": "nothing stored", "stored": [], "preset": 0}
        ]
    }

    function test_colours(d) {
        f_window()
        window.gIsTisk = true
        f_views(d.stored)
        window.loadViewIndex = d.preset
        f_clearCalls()
        window.gKeyBoardFunc.f_setBrelPresetColor()
        compare(f_keyColours(), f_expected(d.stored, d.preset))
    }

    // The device's reports bring the keys up to date in the Tisk variant.
    function test_reports_refresh_the_keys_data() {
        return [
            {"tag": "set finished", "signal": "updateSetSceneFinish", "loop": false, "tisk": true, "sent": true},
            {"tag": "load finished in the loop", "signal": "updateLoadSenceFinish", "loop": true, "tisk": true,
             "sent": true},
            {"tag": "load finished, no loop", "signal": "updateLoadSenceFinish", "loop": false, "tisk": true,
             "sent": false},
            {"tag": "other variant", "signal": "updateSetSceneFinish", "loop": false, "tisk": false, "sent": false}
        ]
    }

    function test_reports_refresh_the_keys(d) {
        f_window()
        window.gIsTisk = d.tisk
        window.sceneLoopFlag = d.loop
        f_views([3])
        window.loadViewIndex = 3
        f_clearCalls()
        verify(panelcoreProbe.emitSignal("UiprocScene", d.signal, [3]))
        compare(f_keyColours(), d.sent ? f_expected([3], 3) : {})
    }

    // VIEW 7 held long on an empty scene: "Add"; on a stored one: "Replace".
    function test_held_view_key_asks_data() {
        return [
            {"tag": "empty", "stored": [], "id": 4, "title": "Add", "text": "Add the preset 7"},
            {"tag": "stored", "stored": [6], "id": 5, "title": "Replace", "text": "Replace the preset 7"}
        ]
    }

    function test_held_view_key_asks(d) {
        f_window()
        window.gIsTisk = true
        f_views(d.stored)
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_VIEW_1 + 6, 8)
        compare(window.messageBox.messageId, d.id)
        compare(window.messageBox.title, d.title)
        compare(window.messageBox.text, d.text)
        compare(f_callsOf("uiprocScene.saveScene"), [])
    }

    // YES stores the scene, each camera's preset and tally, then the picture,
    // says so and lights the key; NO stores nothing.
    function test_yes_stores_the_scene() {
        f_window({"CUiSystemSet_VESK_Desktop.getPTZConfig": ["0", "10.0.0.5", "10.0.0.6"]})
        window.gIsTisk = true
        window.isEdited = true
        window.ptzTallyList = [1, 3]
        f_views([])
        window.loadViewIndex = 0
        window.isShowAllPreview = false
        f_key(UiprocEnum.E_KEY_VIEW_1 + 6, 8)
        f_clearCalls()
        window.messageBox.messageYes(window.messageBox.messageId)
        compare(f_callsOf("uiprocScene.saveScene"), ["uiprocScene.saveScene(6)"])
        compare(f_callsOf("uiprocCommu.setCameraView"),
                ["uiprocCommu.setCameraView(16, \"10.0.0.5\")", "uiprocCommu.setCameraView(16, \"10.0.0.6\")"])
        compare(f_callsOf("uiprocCommu.setCameraViewTally"), ["uiprocCommu.setCameraViewTally([1, 3], 16)"])
        var picture = f_callsOf("uiprocSys.setSceneImage")
        compare(picture.length, 1)
        verify(picture[0].indexOf("uiprocSys.setSceneImage(6, ") === 0, picture[0])
        verify(!window.isEdited)
        compare(window.messageBox.messageId, 4)
        compare(window.messageBox.text, "Save successful")
        compare(f_keyColours()[6], [1, 0, 255, 0])

        // NO on the next question: nothing stored.
        f_key(UiprocEnum.E_KEY_VIEW_1 + 2, 8)
        f_clearCalls()
        window.messageBox.messageNo(window.messageBox.messageId)
        compare(f_callsOf("uiprocScene.saveScene"), [])
        compare(f_callsOf("uiprocSys.setSceneImage"), [])
    }

    function test_other_variant_stores_nothing() {
        f_window()
        window.gIsTisk = false
        f_views([])
        window.gKeyBoardFunc.f_saveSceneByKey(2)
        f_clearCalls()
        window.messageBox.messageYes(window.messageBox.messageId)
        compare(f_callsOf("uiprocScene.saveScene"), [])
        compare(f_callsOf("uiprocSys.setSceneImage"), [])
    }

    // A scene stored from the multiview keeps the multiview's picture (its
    // half-size copy, taken at the store), not a grab of the home page;
    // from the home page it keeps the preset view.
    function test_stored_picture_data() {
        return [{"tag": "multiview", "multiview": true, "item": "recAllpreview"},
                {"tag": "home page", "multiview": false, "item": "FlatMainPstForm"}]
    }

    function test_stored_picture(d) {
        f_window()
        window.gIsTisk = true
        f_views([])
        window.windowNav.f_sourceClicked()
        if (d.multiview) {
            window.windowNav.f_showHomeWithMultiview()
            tryVerify(function () { return window.publicForm.isBgShowAllPreviewForm })
            CodeImage.callRefreshAllMainImg()
        }
        f_key(UiprocEnum.E_KEY_VIEW_1 + 1, 8)
        f_clearCalls()
        window.messageBox.messageYes(window.messageBox.messageId)
        compare(f_callsOf("uiprocSys.setSceneImage"), ["uiprocSys.setSceneImage(1, \"" + d.item + "\")"])
        if (d.multiview) {
            var copy = findChild(window.loaderBackground.item, "recAllpreview")
            compare(String(copy.source), String(findChild(window.loaderBackground.item, "pvwPicture").source))
            compare([copy.width, copy.height], [960, 540])
        }
    }
}
