import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The home page: input tiles set the selected layer's source, picture
// tiles select their layer, and the tiles ask for pictures only while shown.
WindowTestCase {
    name: "Home"

    property var home: null

    function f_home(layers) {
        f_window()
        window.layerList = layers || [0, 0, 0, 1, 2, 0]
        window.currentLayerIndex = window.layerList.indexOf(2)
        window.windowNav.f_sourceClicked()
        home = window.loaderMenu.item
        compare(home.objectName, "MainForm")
        verify(!window.isShowAllPreview)
        f_clearCalls()
    }

    function test_input_tiles_data() {
        return [
            {"tag": "tile 3, layer A", "tile": 3, "layers": [0, 0, 0, 1, 2, 0], "calls": ["uiprocSwitch.setPstInputInfo(0, 2)"], "pstA": 2},
            {"tag": "tile 1, layer B", "tile": 1, "layers": [0, 0, 0, 2, 1, 0], "calls": ["uiprocSwitch.setPstInputInfo(0, 0)"], "pstA": 0},
            {"tag": "tile 4, logo selected", "tile": 4, "layers": [0, 0, 2, 1, 1, 0], "calls": [], "pstA": 0},
            // An input tile names no picture slot, even one that holds a picture.
            {"tag": "tile 2, logo selected, logo slot 2 filled", "tile": 2, "layers": [0, 0, 2, 1, 1, 0], "calls": [],
             "pstA": 0, "logoSlot": 2}
        ]
    }

    function test_input_tiles(d) {
        f_home(d.layers)
        if (d.logoSlot) {
            window.kvuiproc.uiprocInput.setSignalLOGO(d.logoSlot, "/usr/sddata/material/mark.png")
            verify(window.kvuiproc.uiprocInput.isSignalChangeEnable(UiprocEnum.E_LAYER_LOGO, d.logoSlot))
        }
        var tile = findChild(home, "homeTile" + d.tile)
        mouseClick(tile, tile.width / 2, tile.height / 2)
        compare(f_callsOf("uiprocSwitch.setPstInputInfo"), d.calls)
        compare(f_callsOf("uiprocLogo.setLogoStyle"), [])
        compare(window.layerPstA, d.pstA)
        compare(window.layerList, d.layers)
    }

    function test_picture_tile_selects_its_layer() {
        f_home()
        home.f_dealItemClick(UiprocEnum.E_SIGNAL_LOGO)
        compare(window.layerList, [0, 0, 2, 1, 1, 0])
        compare(window.currentLayerIndex, UiprocEnum.E_LAYER_LOGO)
        compare(window.publicForm.isBgMaterialForm, true)
    }

    // Each tile asks its own provider once per refresh while the home page
    // shows; covered by the multiview or a background page, none asks (the
    // cover is a page with no live picture of its own: the PTZ page's live
    // picture asks the same providers).
    function test_tiles_ask_their_providers_only_while_shown() {
        f_home()
        var first = 3  // the image-show object's first thumbnail provider
        var before = []
        for (var i = 0; i < 5; ++i)
            before.push(CodeImage.requests(first + i))
        CodeImage.callRefreshSub1Img()
        CodeImage.callRefreshSub4Img()
        tryVerify(function () { return CodeImage.requests(first) === before[0] + 1 }, 2000)
        tryVerify(function () { return CodeImage.requests(first + 3) === before[3] + 1 }, 2000)
        compare([CodeImage.requests(first + 1), CodeImage.requests(first + 2), CodeImage.requests(first + 4)],
                [before[1], before[2], before[4]])
        var covers = [function () { window.isShowAllPreview = true },
                      function () { window.isShowAllPreview = false; window.windowNav.f_loadBackground("qrc:/MenuForm_Setting.qml") }]
        for (var c = 0; c < covers.length; ++c) {
            covers[c]()
            var counts = []
            for (i = 0; i < 5; ++i)
                counts.push(CodeImage.requests(first + i))
            CodeImage.callRefreshSub1Img()
            CodeImage.callRefreshSub2Img()
            CodeImage.callRefreshSub5Img()
            wait(100)
            for (i = 0; i < 5; ++i)
                compare(CodeImage.requests(first + i), counts[i], "cover " + c + ", tile " + (i + 1))
        }
    }

    // Covered by the multiview, the tiles ask their providers nothing.
    function test_tiles_follow_pictures_only_while_shown() {
        f_home()
        var picture = findChild(home, "homeTilePicture1")
        CodeImage.callRefreshSub1Img()
        verify(String(picture.source).toLowerCase().indexOf("image://mysub1codeimg/1") === 0, String(picture.source))
        window.isShowAllPreview = true
        CodeImage.callRefreshSub1Img()
        CodeImage.callRefreshSub1Img()
        compare(home.pictureCounts[0], 1)
        verify(String(picture.source).toLowerCase().indexOf("image://mysub1codeimg/1") === 0)
    }

    // The preset view's frame: a record drawn at the view's scale and read
    // back within a pixel, for a landscape and the portrait output.
    function test_preset_frame_data() {
        return [
            {tag: "1920x1080 quarter", W: 1920, H: 1080, MinX: 0, MaxW: 1920, rec: [960, 540, 960, 540],
             frame: [372, 210, 372, 210]},
            {tag: "1280x720 corner", W: 1280, H: 720, MinX: 0, MaxW: 1920, rec: [0, 0, 640, 360],
             frame: [0, 0, 372, 210]},
            {tag: "1080x1920 whole", W: 1080, H: 1920, MinX: 656, MaxW: 608, rec: [0, 0, 1080, 1920]},
        ]
    }

    function test_preset_frame(d) {
        f_home()
        window.resolution_W = d.W
        window.resolution_H = d.H
        window.resolution_MinX = d.MinX
        window.resolution_MaxW = d.MaxW
        var view = window.recPreview
        var record = {"scaleX": d.rec[0], "scaleY": d.rec[1], "scaleW": d.rec[2], "scaleH": d.rec[3]}
        view.f_updateLayer(record, true)
        var frame = findChild(view, "pstLayerFrame")
        verify(frame.visible)
        compare(frame.border.color, "#0000ff")
        if (d.frame) {
            fuzzyCompare(frame.x, d.frame[0], 0.5)
            fuzzyCompare(frame.y, d.frame[1], 0.5)
            fuzzyCompare(frame.width, d.frame[2], 0.5)
            fuzzyCompare(frame.height, d.frame[3], 0.5)
        }
        var back = view.f_getLayerParam()
        fuzzyCompare(back.scaleX, d.rec[0], 2)
        fuzzyCompare(back.scaleY, d.rec[1], 2)
        fuzzyCompare(back.scaleW, d.rec[2], 2)
        fuzzyCompare(back.scaleH, d.rec[3], 2)
        view.f_setLayerVisible(false)
        verify(!frame.visible)
    }

    // Joystick steps move the frame 10 pixels and never out of the view.
    function test_preset_frame_moves_within_the_view() {
        f_home()
        var view = window.recPreview
        view.f_updateLayer({"scaleX": 0, "scaleY": 0, "scaleW": 960, "scaleH": 540}, true)
        var frame = findChild(view, "pstLayerFrame")
        view.f_layerMovetoRight()
        view.f_layerMovetoBottom()
        compare([frame.x, frame.y], [10, 10])
        for (var i = 0; i < 60; ++i) {
            view.f_layerMovetoRight()
            view.f_layerMovetoBottom()
        }
        compare([frame.x, frame.y], [372, 210])
        for (i = 0; i < 60; ++i) {
            view.f_layerMovetoLeft()
            view.f_layerMovetoTop()
        }
        compare([frame.x, frame.y], [0, 0])
    }

    // The preset picture follows the engine's refreshes, not while a
    // background page covers the window.
    function test_preset_picture_follows_the_engine() {
        f_home()
        var picture = findChild(window.recPreview, "pstPicture")
        compare(String(picture.source), "qrc:/pic/pic/mainform/main_pst_default.png")
        CodeImage.callRefreshMainImg()
        verify(String(picture.source).toLowerCase().indexOf("image://mymaincodeimg/") === 0, String(picture.source))
        window.loaderBackground.visible = true
        var shown = String(picture.source)
        CodeImage.callRefreshMainImg()
        compare(String(picture.source), shown)
    }

    // The programme view likewise follows its own picture.
    function test_programme_picture_follows_the_engine() {
        f_home()
        var picture = findChild(window.contentItem, "pgmPicture")
        compare(String(picture.source), "qrc:/pic/pic/mainform/main_pst_default.png")
        verify(!picture.cache)
        CodeImage.callRefreshSubImg()
        verify(String(picture.source).toLowerCase().indexOf("image://mysubcodeimg/") === 0, String(picture.source))
        CodeImage.callRefreshMainImg()
        var shown = String(picture.source)
        CodeImage.callRefreshSubImg()
        verify(String(picture.source) !== shown, "each refresh asks again")
        window.loaderBackground.visible = true
        shown = String(picture.source)
        CodeImage.callRefreshSubImg()
        compare(String(picture.source), shown)
    }

    // The window's hidden copy of the whole multiview follows its pictures
    // only while the multiview is not shown.
    function test_hidden_multiview_copy_follows_while_the_multiview_is_not_shown() {
        f_home()
        var copy = findChild(window.contentItem, "pvwHiddenCopy")
        verify(!copy.visible)
        verify(!copy.cache)
        CodeImage.callRefreshAllMainImg()
        var shown = String(copy.source)
        verify(shown.toLowerCase().indexOf("image://myallmaincodeimg/") === 0, shown)
        CodeImage.callRefreshAllMainImg()
        verify(String(copy.source) !== shown, "each refresh asks again")
        window.isShowAllPreview = true
        shown = String(copy.source)
        CodeImage.callRefreshAllMainImg()
        compare(String(copy.source), shown)
        window.isShowAllPreview = false
    }

    // A double touch on the preset view enlarges the preset on the multiview;
    // a single touch on the programme view opens the scene save page.
    function test_preset_view_touches() {
        f_home()
        var view = window.recPreview
        mouseDoubleClickSequence(view, 100, 100)
        verify(window.isShowAllPreview)
        verify(f_calls().indexOf("uiprocSwitch.setPVWShowModel(1, 5)") >= 0, f_calls().join("\n"))
        f_home()
        window.recPreview.f_dealAreaClick(1)
        tryCompare(window.windowNav, "menuSource", "qrc:/MenuForm_SceneSave.qml", 2000)
        compare(window.sceneMode, 2)
    }

    // F1-F8 pressed on the panel, on the home page and under the multiview:
    // the selected layer takes the key's source, or a picture layer the
    // key's slot when it holds a picture and is not the one shown.
    function test_f_keys_data() {
        var K = UiprocEnum
        var rows = [
            {"tag": "layer A, F2", "layers": [0, 0, 0, 1, 2, 0], "key": K.E_KEY_F2,
             "calls": ["uiprocSwitch.setPstInputInfo(0, 1)"], "pstA": 1},
            {"tag": "layer B, F4", "layers": [0, 0, 0, 2, 1, 0], "key": K.E_KEY_F1 + 3,
             "calls": ["uiprocSwitch.setPstInputInfo(0, 3)"], "pstB": 3},
            {"tag": "layer A, F6 is no input", "layers": [0, 0, 0, 1, 2, 0], "key": K.E_KEY_F1 + 5, "calls": []},
            {"tag": "background, F3", "layers": [0, 0, 0, 1, 1, 2], "key": K.E_KEY_F3, "enable": true,
             "calls": ["uiprocLogo.setBackGroundStyle(0, 3, true)", "uiprocScene.getLayerParam(5)"],
             "changing": "isBackgroundIndexChanging"},
            {"tag": "overlay, F2", "layers": [0, 2, 0, 1, 1, 0], "key": K.E_KEY_F2, "enable": true,
             "calls": ["uiprocLogo.setStillStyle(0, 2, true)", "uiprocScene.getLayerParam(1)"],
             "changing": "isCaptionIndexChanging"},
            {"tag": "logo, F8", "layers": [0, 0, 2, 1, 1, 0], "key": K.E_KEY_F8, "enable": true,
             "calls": ["uiprocLogo.setLogoStyle(0, 8, true)", "uiprocScene.getLayerParam(2)"],
             "changing": "isLogoIndexChanging"},
            {"tag": "logo, F1 is the slot shown", "layers": [0, 0, 2, 1, 1, 0], "key": K.E_KEY_F1, "enable": true,
             "calls": []},
            {"tag": "background, F5 is an empty slot", "layers": [0, 0, 0, 1, 1, 2], "key": K.E_KEY_F1 + 4,
             "enable": false, "calls": []}
        ]
        var data = []
        for (var i = 0; i < rows.length; ++i) {
            for (var multiview = 0; multiview < 2; ++multiview) {
                var row = JSON.parse(JSON.stringify(rows[i]))
                row.multiview = multiview === 1
                row.tag = (row.multiview ? "multiview: " : "home: ") + row.tag
                data.push(row)
            }
        }
        return data
    }

    function test_f_keys(d) {
        f_home(d.layers)
        window.workTime = 3
        panelcoreProbe.setReturn("CUiInputSet_VESK_Desktop.isSignalChangeEnable", d.enable === true)
        if (d.multiview) {
            window.windowNav.f_showHomeWithMultiview()
            tryVerify(function () { return window.publicForm.isBgShowAllPreviewForm })
        }
        f_clearCalls()
        f_key(d.key, 1)
        f_key(d.key, 2)
        var made = f_calls().filter(function (c) {
            return /^uiprocSwitch\.setPstInputInfo|^uiprocLogo\.set.*Style|^uiprocScene\.getLayerParam/.test(c)
        })
        compare(made, d.calls)
        compare(window.layerPstA, d.pstA !== undefined ? d.pstA : 0)
        compare(window.layerPstB, d.pstB !== undefined ? d.pstB : 0)
        if (d.changing)
            verify(window[d.changing])
        compare(f_callsOf("uiprocInput.td_testAutoChangeSource"), [], "not a test build")
    }

    // Locked, or with the T-bar away from its ends, an F key changes nothing.
    function test_f_keys_refused_while_the_panel_is_held() {
        f_home()
        window.lockFlag = true
        f_key(UiprocEnum.E_KEY_F3, 1)
        window.lockFlag = false
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateTBarValue", [512]))
        f_key(UiprocEnum.E_KEY_F3, 1)
        compare(f_callsOf("uiprocSwitch.setPstInputInfo"), [])
    }

    // A test build: the first F key also starts the automatic source test,
    // whose sources then reach the selected layer.
    function test_test_build_source_test() {
        f_home()
        window.gIsTestVersion = true
        f_key(UiprocEnum.E_KEY_F2, 1)
        f_key(UiprocEnum.E_KEY_F3, 1)
        compare(f_callsOf("uiprocInput.td_testAutoChangeSource"), ["uiprocInput.td_testAutoChangeSource()"])
        f_clearCalls()
        verify(panelcoreProbe.emitSignal("CUiInputSet_VESK_Desktop", "sigTestChangeSourceIndex", [3]))
        compare(f_callsOf("uiprocSwitch.setPstInputInfo"), ["uiprocSwitch.setPstInputInfo(0, 3)"])
        compare(window.layerPstA, 3)
        window.gIsTestVersion = false
        verify(panelcoreProbe.emitSignal("CUiInputSet_VESK_Desktop", "sigTestChangeSourceIndex", [1]))
        compare(window.layerPstA, 3, "only a test build follows it")
    }

    // The switcher's background record names slot 2: the tile shows slot
    // 2's picture (the stand-in's record and the window count alike).
    function test_background_tile_shows_the_slot_on_air() {
        f_home()
        window.kvuiproc.uiprocInput.setSignalBackground(2, "/usr/sddata/material/two.png")
        window.kvuiproc.uiprocInput.setSignalBackground(3, "/usr/sddata/material/three.png")
        f_devicePictureRecord(12, 2, 1)
        compare(home.pictureFiles[1], "image://diskpicture/" + encodeURIComponent("/usr/sddata/material/two.png"))
    }

    // A picture tile with a picture takes touches on the whole tile.
    function test_picture_tile_with_a_picture_takes_the_whole_tile() {
        f_home()
        window.kvuiproc.uiprocInput.setSignalBackground(2, "/usr/sddata/material/two.png")
        f_devicePictureRecord(12, 2, 1)
        var tile = findChild(home, "homeTile7")
        var touch = findChild(home, "homeTileTouch7")
        compare([touch.width, touch.height], [tile.width, tile.height])
        mouseClick(tile, 10, 10)
        verify(window.publicForm.isBgMaterialForm)
        compare(window.layerList, [0, 0, 0, 1, 1, 2])
    }

    // A picture tile without a picture takes touches only on the 300x170
    // place of its "add" picture.
    function test_picture_tile_touch_area() {
        f_home()
        var tile = findChild(home, "homeTile8")
        mouseClick(tile, 10, 10)
        verify(!window.publicForm.isBgMaterialForm, "the tile's corner does nothing")
        compare(window.layerList, [0, 0, 0, 1, 2, 0])
        var touch = findChild(home, "homeTileTouch8")
        compare([touch.width, touch.height], [300, 170])
        mouseClick(tile, tile.width / 2, tile.height / 2)
        verify(window.publicForm.isBgMaterialForm)
        compare(window.layerList, [0, 0, 2, 1, 1, 0])
    }

    // A long press on the preset view offers to save the view; YES opens
    // the scene save page for the whole preset.
    function test_preset_view_long_press_saves_the_view() {
        f_home()
        mousePress(window.recPreview, 100, 100)
        tryCompare(window.messageBox, "messageId", 8, 3000)
        mouseRelease(window.recPreview, 100, 100)
        compare(window.messageBox.text, "Save current View?")
        window.messageBox.f_answerRight()
        tryCompare(window.windowNav, "menuSource", "qrc:/MenuForm_SceneSave.qml", 2000)
        compare([window.sceneMode, window.isAutoMode], [1, 1])
    }

    // The preset view's frame shows the selected layer again when the
    // multiview is left, and follows a picture layer's update.
    function test_frame_redrawn_when_the_multiview_is_left() {
        f_home()
        var frame = findChild(window.recPreview, "pstLayerFrame")
        // The library's records of layer A and the logo, as last sent.
        var scene = window.kvuiproc.uiprocScene
        scene.setLayerParam(UiprocEnum.E_LAYER_LAYERA, {"scaleX": 960, "scaleY": 540, "scaleW": 960, "scaleH": 540})
        scene.setLayerParam(UiprocEnum.E_LAYER_LOGO, {"scaleX": 0, "scaleY": 0, "scaleW": 480, "scaleH": 270})
        window.recPreview.f_setLayerVisible(false)
        window.isShowAllPreview = true
        window.isShowAllPreview = false
        verify(frame.visible)
        fuzzyCompare(frame.x, 372, 0.5)
        fuzzyCompare(frame.width, 372, 0.5)

        window.layerList = [0, 0, 2, 1, 1, 0]
        window.currentLayerIndex = UiprocEnum.E_LAYER_LOGO
        home = window.loaderMenu.item
        home.f_updateLogo()
        fuzzyCompare(frame.x, 0, 0.5)
        fuzzyCompare(frame.width, 186, 0.5)
        home.f_updateBG()
        fuzzyCompare(frame.width, 186, 0.5, "another layer's update leaves the frame")

        window.layerList = [0, 0, 0, 0, 0, 0]
        window.currentLayerIndex = -1
        window.isShowAllPreview = true
        window.isShowAllPreview = false
        verify(!frame.visible, "no layer selected: no frame")
    }

    // Tisk: the knob walks the eight tiles and the three navigation buttons
    // on the home page (not under the multiview); the push acts on release.
    function test_tisk_knob_list() {
        f_window({"CUiSystemSet_VESK_Desktop.getDevVersion": 1})
        verify(window.gIsTisk)
        window.currentLayerIndex = UiprocEnum.E_LAYER_LAYERA
        window.windowNav.f_sourceClicked()
        home = window.loaderMenu.item
        tryVerify(function () { return home.keyItemArray.length === 11 })
        compare(home.keyItemArray[8], window.gBtnHome)
        compare(home.keyItemArray[10], window.gBtnSysSet)
        var knob = function (type, detents) {
            verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonKnobMenu", [type, detents]))
            wait(home.knobStepMs + 20)
        }
        knob(0, 1)
        knob(0, 3)
        compare(home.keyItemIndex, 2, "one step per event")
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 1)
        compare(f_callsOf("uiprocSwitch.setPstInputInfo"), [], "not on the press")
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 2)
        compare(f_callsOf("uiprocSwitch.setPstInputInfo"), ["uiprocSwitch.setPstInputInfo(0, 2)"])
        for (var i = 0; i < 12; ++i)
            knob(0, 1)
        compare(home.keyItemIndex, 10, "held at the last item")
        window.windowNav.f_showHomeWithMultiview()
        knob(1, 1)
        compare(home.keyItemIndex, 10, "not under the multiview")
    }
}
