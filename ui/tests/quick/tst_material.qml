import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The media library's browser and its slot page on the real window: lists,
// tips, the disk check, NDI search, and applying, bringing in and deleting slots.
WindowTestCase {
    name: "Material"

    readonly property string folder: "/disk/kova-quarn/background/"
    readonly property string shownFolder: "USB/kova-quarn/background/"

    SignalSpy {
        id: finishedSpy
        signalName: "getMaterialFileFinished"
    }

    // The slot page of a signal, with a browser whose list is reported by the test.
    function f_open(signal, returns) {
        var all = {"UiprocPublic.getFilePathForSdcard": folder,
                   "UiprocPublic.getMaterialFilePathForSdcard": shownFolder}
        for (var key in returns || {})
            all[key] = returns[key]
        f_window(all)
        window.publicForm.f_loadMaterialForm(signal)
        verify(window.loaderBackground.item, "the page is loaded")
        finishedSpy.target = window.loaderBackground.item.browser
        finishedSpy.clear()
        // The slots' grid places its tiles when the page is first drawn.
        var slot = findChild(window.loaderBackground.item, "materialSlot2")
        if (slot)
            tryVerify(function () { return slot.x > 0 }, 2000)
        return window.loaderBackground.item
    }

    function f_files(type, names) {
        for (var i = 0; i < names.length; ++i)
            verify(panelcoreProbe.emitSignal(type, "sigFileInfo", [{"fileName": names[i], "showName": "",
                                                                    "lastModified": "2026-12-12 10:00:00"}]))
        verify(panelcoreProbe.emitSignal(type, "sigFileInfoFinish", [names.length]))
    }

    function test_no_disk_then_a_disk() {
        var page = f_open(UiprocEnum.E_SIGNAL_BACKGROUND, {"UiprocDealSdk.td_getUdiskExist": false,
                                                           "CUiInputSet_VESK_Desktop.getBackgroundFileList": 2})
        var browser = page.browser
        page.f_init(UiprocEnum.E_METERIAL_BG)
        compare(browser.tipText, "No USB Drive connected - insert to select BMP/JPG files")
        compare(finishedSpy.count, 1)
        compare(finishedSpy.signalArguments[0][0], 0)
        verify(browser.udiskTimer.running && browser.udiskTimer.repeat)
        compare(browser.udiskTimer.interval, 3000)
        compare(f_callsOf("uiprocInput.getBackgroundFileList"), [], "no list without a disk")

        browser.udiskTimer.triggered()  // still no disk
        compare(f_callsOf("uiprocPublic.initUdiskPath"), [])
        panelcoreProbe.setReturn("UiprocDealSdk.td_getUdiskExist", true)
        browser.udiskTimer.triggered()
        compare(f_callsOf("uiprocPublic.initUdiskPath"), ["uiprocPublic.initUdiskPath()"])
        verify(!browser.udiskTimer.running)

        verify(panelcoreProbe.emitSignal("UiprocPublic", "sigShowUdiskInfo", []))
        compare(f_callsOf("uiprocInput.getBackgroundFileList").length, 1)
        f_files("CUiInputSet_VESK_Desktop", ["a.bmp", "b.jpg"])
        compare(browser.fileModel.count, 2)
        compare(browser.fileModel.get(1).filePath + browser.fileModel.get(1).fileName, folder + "b.jpg")
        compare(finishedSpy.signalArguments[finishedSpy.count - 1][0], 2)
        compare(browser.tipText, "BMP/JPG files on USB in " + shownFolder)
    }

    function test_list_refused_while_the_folder_is_not_ready() {
        var page = f_open(UiprocEnum.E_SIGNAL_LOGO, {"CUiInputSet_VESK_Desktop.getLogoFileList": -1,
                                                     "UiprocDealSdk.td_getUdiskExist": true})
        compare(f_callsOf("uiprocPublic.initUdiskPath"), ["uiprocPublic.initUdiskPath()"])
    }

    function test_tips_data() {
        var K = UiprocEnum
        var rows = [
            ["background", K.E_SIGNAL_BACKGROUND, "CUiInputSet_VESK_Desktop", "No BMP/JPG files found on USB in %1",
             "BMP/JPG files on USB in %1"],
            ["logo", K.E_SIGNAL_LOGO, "CUiInputSet_VESK_Desktop", "No PNG/JPG files found on USB in %1",
             "PNG/JPG files on USB in %1"],
            ["song", K.E_SIGNAL_AUDIO, "CUiAudioSet_VESK_Desktop", "No MP3 files found on USB in %1",
             "MP3 files on USB in %1"],
            ["video", K.E_SIGNAL_VIDEO1, "UiprocVideoSet", "No MP4 files found on USB in %1", "MP4 files on USB in %1"]]
        var data = []
        for (var i = 0; i < rows.length; ++i) {
            data.push({"tag": rows[i][0] + " none", "signal": rows[i][1], "type": rows[i][2], "files": [],
                       "tip": rows[i][3]})
            data.push({"tag": rows[i][0] + " two", "signal": rows[i][1], "type": rows[i][2],
                       "files": ["x.jpg", "y.jpg"], "tip": rows[i][4]})
        }
        return data
    }

    function test_tips(data) {
        var page = f_open(data.signal, {"UiprocDealSdk.td_getUdiskExist": true})
        f_files(data.type, data.files)
        compare(page.browser.tipText, data.tip.arg(shownFolder))
        compare(page.browser.fileModel.count, data.files.length)
    }

    function test_ndi_page_by_build_data() {
        var K = UiprocEnum
        return [
            {"tag": "common, NDI device", "version": K.E_VT_COMMON, "delta": true, "tisk": false, "ndi": true},
            {"tag": "common, no NDI", "version": K.E_VT_COMMON, "delta": false, "tisk": false, "ndi": false},
            {"tag": "Tisk", "version": K.E_VT_COMMON, "delta": true, "tisk": true, "ndi": false},
            {"tag": "SDI", "version": K.E_VT_CUSTOM_SDI, "delta": false, "tisk": false, "ndi": true},
            {"tag": "no SDI", "version": K.E_VT_CUSTOM_NO_SDI, "delta": true, "tisk": false, "ndi": false}]
    }

    function test_ndi_page_by_build(data) {
        var page = f_open(UiprocEnum.E_SIGNAL_BACKGROUND)
        window.gVersionType = data.version
        window.gIsVersionDelta = data.delta
        window.gIsTisk = data.tisk
        page.browser.f_buildPages()
        var names = page.browser.pages.map(function (p) { return p.name })
        compare(names.indexOf("NDI INPUT") >= 0, data.ndi, names.join(","))
        compare(names.indexOf("SONG") >= 0, !data.tisk)
    }

    function test_effect_names_are_translated() {
        var page = f_open(UiprocEnum.E_SIGNAL_BACKGROUND)
        compare(page.browser.f_soundName("Tromvone.mp3"), "Trombone.mp3")
        compare(page.browser.f_soundName("Cheer.mp3"), "Cheer.mp3")
        compare(page.browser.f_soundName("mine.mp3"), "mine.mp3")
    }

    function test_ndi_search_data() {
        var two = [{"name": "CAM (one)", "address": "10.0.0.2:5961", "xres": 1920, "yres": 1080, "fps": 60,
                    "channels": 0},
                   {"name": "CAM (two)", "address": "10.0.0.3:5961", "xres": 1280, "yres": 720, "fps": 30,
                    "channels": 0}]
        return [
            {"tag": "none found", "sources": [], "finish": true, "list": false},
            {"tag": "no finish in 60 s, none", "sources": [], "finish": false, "list": false},
            {"tag": "no finish in 60 s, two", "sources": two, "finish": false, "list": true},
            {"tag": "two found", "sources": two, "finish": true, "list": true}]
    }

    function test_ndi_search(data) {
        var page = f_open(UiprocEnum.E_SIGNAL_NDI)
        var browser = page.browser
        verify(findChild(page, "materialNdiPanel").visible)
        compare(finishedSpy.count, 0)
        var search = findChild(page, "materialSearchNdi")
        mouseClick(search)
        compare(f_callsOf("uiprocDealSdk.searchNDIInput"), ["uiprocDealSdk.searchNDIInput()"])
        verify(!search.visible, "the button hides while searching")
        verify(browser.isNdiSearching)
        compare(browser.ndiTimer.interval, 60000)
        verify(browser.ndiTimer.running)
        for (var i = 0; i < data.sources.length; ++i)
            verify(panelcoreProbe.emitSignal("UiprocDealSdk", "sigNDIInputList", [data.sources[i]]))
        if (data.finish)
            verify(panelcoreProbe.emitSignal("UiprocDealSdk", "sigNDIInputListFinish", [data.sources.length]))
        else
            browser.ndiTimer.triggered()
        verify(!browser.isNdiSearching)
        compare(search.visible, !data.list)
        compare(findChild(page, "materialNdiList").visible, data.list)
        if (data.list) {
            compare(browser.ndiModel.count, 2)
            var first = browser.ndiModel.get(0)
            compare(first.xres + "X" + first.yres + "@" + first.fps, "1920X1080@60")
        }
    }

    // --- the slot page ---------------------------------------------------------------

    function f_slots(page, paths) {
        for (var i = 0; i < paths.length; ++i) {
            page.slotModel.setProperty(i, "filePath", paths[i])
            page.slotModel.setProperty(i, "name", paths[i])
        }
    }

    function test_opening_reads_the_slots_data() {
        var K = UiprocEnum
        return [
            {"tag": "background", "signal": K.E_SIGNAL_BACKGROUND,
             "calls": ["uiprocInput.getAllSignalBackGround()", "uiprocLogo.getBackGroundOnoff(0)",
                       "uiprocLogo.getBackGroundStyle(0)", "uiprocScene.getLayerParam(" + K.E_LAYER_BG + ")"]},
            {"tag": "logo", "signal": K.E_SIGNAL_LOGO,
             "calls": ["uiprocInput.getAllSignalLogo()", "uiprocLogo.getLogoOnoff(0)", "uiprocLogo.getLogoStyle(0)",
                       "uiprocLogo.getLogoPosX(0)", "uiprocLogo.getLogoPosY(1)",
                       "uiprocScene.getLayerParam(" + K.E_LAYER_LOGO + ")"]},
            {"tag": "overlay", "signal": K.E_SIGNAL_STILL,
             "calls": ["uiprocInput.getAllSignalStill()", "uiprocLogo.getStillOnoff(0)", "uiprocLogo.getStillStyle(0)",
                       "uiprocLogo.getStillPosX(0)", "uiprocLogo.getStillPosY(1)",
                       "uiprocScene.getLayerParam(" + K.E_LAYER_STILL + ")"]}]
    }

    function test_opening_reads_the_slots(data) {
        f_open(data.signal)
        var wanted = data.calls.map(function (c) { return c.substring(0, c.indexOf("(")) })
        var calls = f_calls().filter(function (c) { return wanted.indexOf(c.substring(0, c.indexOf("("))) >= 0 })
        compare(calls, data.calls)
    }

    function test_overlay_placed_at_the_bottom_and_logo_held_inside_data() {
        return [
            {"tag": "overlay 200 high", "signal": UiprocEnum.E_SIGNAL_STILL, "w": 400, "h": 200, "x": 1700,
             "calls": ["uiprocLogo.setStillPosX(0, 1520)", "uiprocLogo.setStillPosY(1, 880)"]},
            {"tag": "logo wider than the output", "signal": UiprocEnum.E_SIGNAL_LOGO, "w": 2000, "h": 100, "x": 300,
             "calls": ["uiprocLogo.setLogoPosX(0, 0)", "uiprocLogo.setLogoPosY(1, 40)"]}]
    }

    function test_overlay_placed_at_the_bottom_and_logo_held_inside(data) {
        var page = f_open(data.signal, {"UiprocLogoSet_VESK_Desktop.getImageWH": {"width": data.w, "height": data.h}})
        f_slots(page, ["/usr/sddata/material/p.png"])
        page.posX = data.x
        page.posY = 40
        f_clearCalls()
        mouseClick(findChild(page, "materialSlot1"))
        var sets = f_calls().filter(function (c) { return /Pos[XY]\(/.test(c) })
        compare(sets, data.calls)
        verify(page.isMaterialChanging)
        var layerCalls = f_callsOf("uiprocScene.getLayerParam")
        compare(layerCalls.length, 1, "the layer is read after the change")
    }

    function test_slot_touched_before_the_layer_report() {
        var page = f_open(UiprocEnum.E_SIGNAL_BACKGROUND)
        f_slots(page, ["/usr/sddata/material/a.bmp", "/usr/sddata/material/b.bmp"])
        f_clearCalls()
        page.f_applySlot(1, false)
        compare(f_callsOf("uiprocLogo.setBackGroundStyle"), ["uiprocLogo.setBackGroundStyle(0, 2, true)"])
        page.f_applySlot(0, false)
        compare(window.messageBox.text, "Material is changing!")
        compare(f_callsOf("uiprocLogo.setBackGroundStyle").length, 1, "nothing more is sent")
        // The layer report ends the change and updates the window's slot
        // index: slot 2 shows, which the window counts as 1 (F2 is its key).
        verify(panelcoreProbe.emitSignal("UiprocScene", "sigLayerInfo",
                                         [UiprocEnum.E_LAYER_BG, {"scaleW": 1920, "selIndex": 1, "onOff": 1}]))
        verify(!page.isMaterialChanging)
        compare(window.backgroundIndex, 1)
        compare(page.devIndex, 1)
        compare(window.mLayerInfo.layerBg.scaleW, 1920)
        page.f_applySlot(0, false)
        compare(f_callsOf("uiprocLogo.setBackGroundStyle").length, 2)
    }

    // The page opens on the slot the window counts as shown (from 0): the
    // red border is on that slot.
    function test_open_marks_the_slot_the_window_shows() {
        f_window({"UiprocPublic.getFilePathForSdcard": folder, "UiprocPublic.getMaterialFilePathForSdcard": shownFolder})
        window.logoIndex = 2
        window.publicForm.f_loadMaterialForm(UiprocEnum.E_SIGNAL_LOGO)
        compare(window.loaderBackground.item.devIndex, 2)
    }

    // A lost layer report does not lock the slots: the change ends at the time-out.
    function test_lost_layer_report_ends_at_the_time_out() {
        var page = f_open(UiprocEnum.E_SIGNAL_BACKGROUND)
        f_slots(page, ["/usr/sddata/material/a.bmp", "/usr/sddata/material/b.bmp"])
        page.changeTimeoutMs = 100
        page.f_applySlot(0, false)
        verify(page.isMaterialChanging)
        f_clearCalls()
        tryCompare(page, "isMaterialChanging", false, 2000)
        compare(f_callsOf("uiprocInput.getAllSignalBackGround").length, 1, "the slots are read again")
    }

    function test_file_without_a_slot() {
        var page = f_open(UiprocEnum.E_SIGNAL_BACKGROUND)
        f_clearCalls()
        page.f_fileChosen({"index": 0, "type": UiprocEnum.E_METERIAL_BG, "filePath": folder, "fileName": "a.bmp"})
        compare(window.messageBox.text, "Choose pic error!")
        compare(f_calls(), [])
    }

    function test_bringing_in_a_file_data() {
        var ok = {"filePath": "/usr/sddata/material/0/", "fileName": "new.bmp"}
        return [
            {"tag": "converted", "copy": ok, "status": 1, "slot": "/usr/sddata/material/0/new.bmp"},
            {"tag": "conversion failed", "copy": ok, "status": -1, "slot": "/old.bmp"},
            {"tag": "copy returns no path", "copy": {}, "status": 0, "slot": "/old.bmp"}]
    }

    function test_bringing_in_a_file(data) {
        var page = f_open(UiprocEnum.E_SIGNAL_BACKGROUND, {"UiprocPublic.cpoyFiletoLocalPath": data.copy})
        f_slots(page, ["", "/old.bmp"])
        page.curSourceIndex = 1
        f_clearCalls()
        page.f_fileChosen({"index": 0, "type": UiprocEnum.E_METERIAL_BG, "filePath": folder, "fileName": "new.bmp"})
        if (data.copy.fileName) {
            compare(f_callsOf("uiprocInput.setSignalBackground"),
                    ["uiprocInput.setSignalBackground(2, \"/usr/sddata/material/0/new.bmp\")"])
            compare(f_callsOf("uiprocLogo.backgroundPicToBin"),
                    ["uiprocLogo.backgroundPicToBin(" + UiprocEnum.E_METERIAL_BG + ", 2, \"/usr/sddata/material/0/new.bmp\")"])
            verify(panelcoreProbe.emitSignal("UiprocLogoSet_VESK_Desktop", "uiCreateBinForPic", [data.status]))
        } else {
            compare(f_callsOf("uiprocLogo.backgroundPicToBin"), [], "nothing to convert")
        }
        compare(page.slotModel.get(1).filePath, data.slot)
        if (data.status === 1) {
            compare(f_callsOf("uiprocLogo.setBackGroundStyle"), ["uiprocLogo.setBackGroundStyle(0, 2, false)"])
            verify(page.isMaterialChanging)
        } else {
            compare(window.messageBox.text, "Create Bin For Pic Error!")
            var stored = f_callsOf("uiprocInput.setSignalBackground")
            compare(stored[stored.length - 1], "uiprocInput.setSignalBackground(2, \"/old.bmp\")",
                    "the old picture is stored back")
            compare(f_callsOf("uiprocLogo.setBackGroundStyle"), [])
            verify(!page.waitDialog.visible)
        }
    }

    function test_deleting_data() {
        var K = UiprocEnum
        return [
            {"tag": "logo 3", "signal": K.E_SIGNAL_LOGO, "slot": 2, "text": "Delete the LOGO 3?",
             "calls": ["uiprocInput.setSignalLOGO(3, \"\")", "uiprocLogo.deletePicBin(" + K.E_METERIAL_LOGO + ", 3)"]},
            {"tag": "NDI 2", "signal": K.E_SIGNAL_NDI, "slot": 1, "text": "Delete the NDI 2?",
             "calls": ["uiprocInput.delSignalNDIInput(1)"]}]
    }

    function test_deleting(data) {
        var page = f_open(data.signal)
        for (var i = 0; i < 3; ++i) {
            page.slotModel.setProperty(i, "filePath", "/p" + i + ".png")
            page.slotModel.setProperty(i, "address", "10.0.0." + i)
            page.slotModel.setProperty(i, "name", "n" + i)
        }
        f_clearCalls()
        var slot = findChild(page, "materialSlot" + (data.slot + 1))
        mousePress(slot, slot.width / 2, slot.height / 2)
        wait(1200)
        mouseRelease(slot, slot.width / 2, slot.height / 2)
        verify(window.messageBox.visible, "a long press asks")
        compare(window.messageBox.text, data.text)
        compare(window.messageBox.messageId, 1002)
        window.messageBox.messageYes(1002)
        var sent = f_calls().filter(function (c) { return /setSignalLOGO|deletePicBin|delSignalNDIInput/.test(c) })
        compare(sent, data.calls)
    }

    function test_ndi_slot_applied_and_chosen() {
        var page = f_open(UiprocEnum.E_SIGNAL_NDI)
        var source = {"index": 0, "name": "CAM (one)", "address": "10.0.0.2:5961", "xres": 1920, "yres": 1080,
                      "fps": 60, "channels": 0}
        page.curSourceIndex = 2
        f_clearCalls()
        page.browser.materialItemNDIClick(source)
        compare(f_callsOf("uiprocInput.setSignalNDIInput").length, 1)
        verify(f_callsOf("uiprocInput.setSignalNDIInput")[0].indexOf("uiprocInput.setSignalNDIInput(2, {") === 0)
        compare(page.slotModel.get(2).name, "CAM (one)")
        f_clearCalls()
        page.f_applySlot(2, false)
        compare(f_calls().filter(function (c) { return /NDI|stopSignal|setSignalSource/.test(c) }),
                ["uiprocDealSdk.stopSignalVideoSourcePlay()", "uiprocDealSdk.connectNDIInputSource(\"CAM (one)\")",
                 "uiprocInput.setSignalSource(" + UiprocEnum.E_SIGNAL_NDI + ", 3)"])
        verify(panelcoreProbe.emitSignal("UiprocDealSdk", "sigNDISetSourceResult", [0]))
        verify(page.slotModel.get(2).isDisconnect)
    }

    function test_f_keys_apply_filled_slots() {
        var page = f_open(UiprocEnum.E_SIGNAL_BACKGROUND)
        f_slots(page, ["/a.bmp", ""])
        f_clearCalls()
        f_press(UiprocEnum.E_KEY_F2)
        compare(f_callsOf("uiprocLogo.setBackGroundStyle"), [], "an empty slot")
        f_press(UiprocEnum.E_KEY_F1)
        compare(f_callsOf("uiprocLogo.setBackGroundStyle"), ["uiprocLogo.setBackGroundStyle(0, 1, true)"])
    }

    function test_style_report_marks_the_slot_in_use() {
        var page = f_open(UiprocEnum.E_SIGNAL_STILL)
        f_clearCalls()
        verify(panelcoreProbe.emitSignal("UiprocLogoSet_VESK_Desktop", "uiStillStyle", [4]))
        compare(page.devIndex, 3)
        compare(page.curSourceIndex, 3)
        compare(window.captionIndex, 3, "slot 4, counted from 0 as the window does")
        compare(f_callsOf("uiprocInput.setSignalSource"),
                ["uiprocInput.setSignalSource(" + UiprocEnum.E_SIGNAL_STILL + ", 4)"])
    }

    // --- Tisk: the knob over the browser, the slots and the buttons ------------------

    function f_openTisk(signal, files) {
        var all = {"UiprocPublic.getFilePathForSdcard": folder, "UiprocPublic.getMaterialFilePathForSdcard": shownFolder,
                   "UiprocDealSdk.td_getUdiskExist": true, "CUiInputSet_VESK_Desktop.getBackgroundFileList": 0}
        f_window(all)
        window.gIsTisk = true
        window.publicForm.f_loadMaterialForm(signal)
        var page = window.loaderBackground.item
        verify(page && page.objectName === "MenuForm_Material")
        var slot = findChild(page, "materialSlot2")
        tryVerify(function () { return slot.x > 0 }, 2000)
        if (files) {
            f_files("CUiInputSet_VESK_Desktop", files)
            var timer = findChild(page, "knobListTimer")
            verify(timer.running)
            compare(timer.interval, files.length > 10 ? 800 : 500)
            tryVerify(function () { return !timer.running }, 3000)
        }
        return page
    }

    function test_tisk_knob_list_follows_the_list_data() {
        return [{"tag": "3 files: 500 ms", "files": 3}, {"tag": "12 files: 800 ms", "files": 12}]
    }

    // The list ends: the knob's list is rebuilt after 500 ms (800 ms past ten
    // entries) with the page arrows, every file, the eight slots and the buttons.
    function test_tisk_knob_list_follows_the_list(data) {
        var names = []
        for (var i = 0; i < data.files; ++i)
            names.push("p" + i + ".bmp")
        var page = f_openTisk(UiprocEnum.E_SIGNAL_BACKGROUND, names)
        var list = page.keyItemArray.map(function (item) { return item.objectName })
        var expected = ["materialPrev", "materialNext"]
        for (var f = 0; f < data.files; ++f)
            expected.push("materialFile" + f)
        for (var s = 1; s <= 8; ++s)
            expected.push("materialSlot" + s)
        expected.push("materialHome", "materialSettings")
        // The grid makes the tiles it shows: a long list's later ones join when scrolled to.
        compare(list.slice(0, 2 + Math.min(data.files, 9)), expected.slice(0, 2 + Math.min(data.files, 9)))
        compare(list.slice(list.length - 10), expected.slice(expected.length - 10))
    }

    // The push knob applies the focused slot; a long push on a filled slot
    // offers Replace and Delete (no Take), and its release applies nothing.
    function test_tisk_push_and_long_push_on_a_slot() {
        var page = f_openTisk(UiprocEnum.E_SIGNAL_BACKGROUND, ["a.bmp", "b.bmp"])
        f_slots(page, ["/a.bmp", "/b.bmp"])
        page.f_buildKnobList()
        var slot2 = page.keyItemArray.indexOf(findChild(page, "materialSlot2"))
        verify(slot2 > 0)
        page.keyItemIndex = slot2
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 2)
        compare(f_callsOf("uiprocLogo.setBackGroundStyle"), ["uiprocLogo.setBackGroundStyle(0, 2, true)"])
        page.f_endChange()
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 1)
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 8)
        var box = findChild(page, "slotActions")
        verify(box.visible, "the action box opens")
        compare(box.keyItemArray.map(function (b) { return b.butText }), ["Replace", "Delete"])
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 2)
        compare(f_callsOf("uiprocLogo.setBackGroundStyle"), [], "the long push's release applies nothing")
        verify(box.visible)
        // Delete: the knob's second button asks as a long touch does.
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonKnobMenu", [0, 1]))
        tryVerify(function () { return !window.gIsFormChanging }, 2000)
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 2)
        verify(!box.visible)
        compare(window.messageBox.text, "Delete the Background 2?")
        compare(window.messageBox.messageId, 1002)
        window.messageBox.messageYes(1002)
        window.messageBox.f_hide()
        compare(f_callsOf("uiprocInput.setSignalBackground"), ["uiprocInput.setSignalBackground(2, \"\")"])
    }

    function test_tisk_replace_and_empty_slot_go_to_the_browser_data() {
        return [{"tag": "Replace on a filled slot", "slot": 1, "replace": true},
                {"tag": "long push on an empty slot", "slot": 4, "replace": false}]
    }

    // The slot is chosen and the knob is on the browser's first file: its
    // push brings that file into the slot.
    function test_tisk_replace_and_empty_slot_go_to_the_browser(data) {
        var page = f_openTisk(UiprocEnum.E_SIGNAL_BACKGROUND, ["a.bmp", "b.bmp"])
        f_slots(page, ["/a.bmp", "/b.bmp"])
        page.f_buildKnobList()
        page.keyItemIndex = page.keyItemArray.indexOf(findChild(page, "materialSlot" + (data.slot + 1)))
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 8)
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 2)  // the long push's release
        if (data.replace) {
            var box = findChild(page, "slotActions")
            verify(box.visible, "the release chooses nothing")
            f_key(UiprocEnum.E_KEY_ENTER_TISK, 2)  // Replace, the first button
            verify(!box.visible)
        }
        compare(page.curSourceIndex, data.slot)
        compare(page.keyItemObj.objectName, "materialFile0")
        tryVerify(function () { return !window.gIsFormChanging }, 2000)
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 2)
        compare(f_callsOf("uiprocPublic.cpoyFiletoLocalPath").length, 1, "the file comes into the slot")
    }
}
