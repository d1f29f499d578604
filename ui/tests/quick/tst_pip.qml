import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The layout page: preset positions in output pixels at any output size,
// the full-frame toggle and its exact restore, logo and still positions,
// and the tiles a layer cannot use.
WindowTestCase {
    name: "Pip"

    property var page: null

    function f_page(layers, W, H, rec) {
        f_window()
        window.resolution_W = W || 1920
        window.resolution_H = H || 1080
        window.layerList = layers || [0, 0, 0, 1, 2, 0]
        window.currentLayerIndex = window.layerList.indexOf(2)
        var info = window.mLayerInfo
        var r = window.f_newLayerRecord()
        for (var f in rec || {})
            r[f] = rec[f]
        info.layerPstArr = [r, window.f_newLayerRecord()]
        info.layerLogo = r
        info.layerStill = r
        window.mLayerInfo = info
        window.f_loadMenu("qrc:/MenuForm.qml")
        window.f_loadMenu("qrc:/MenuForm_PIP.qml")
        page = window.loaderMenu.item
        compare(page.objectName, "MenuForm_PIP")
        f_clearCalls()
    }

    function f_tap(tile) {
        var item = findChild(page, "pipTile" + tile)
        mouseClick(item, item.width / 2, item.height / 2)
    }

    function f_window_of(rec) {
        return [rec.scaleX, rec.scaleY, rec.scaleW, rec.scaleH]
    }

    function test_positions_data() {
        return [
            {"tag": "1280x720 640x360 tile 4", "W": 1280, "H": 720, "w": 640, "h": 360, "tile": 4, "xy": [640, 360]},
            {"tag": "1280x720 640x360 tile 5", "W": 1280, "H": 720, "w": 640, "h": 360, "tile": 5, "xy": [320, 180]},
            {"tag": "1920x1080 640x360 tile 2", "W": 1920, "H": 1080, "w": 640, "h": 360, "tile": 2, "xy": [1280, 0]},
            {"tag": "1920x1080 640x360 tile 3", "W": 1920, "H": 1080, "w": 640, "h": 360, "tile": 3, "xy": [0, 720]},
            {"tag": "1920x1080 odd centre", "W": 1920, "H": 1080, "w": 641, "h": 361, "tile": 5, "xy": [639, 359]},
            {"tag": "1080x1920 portrait tile 4", "W": 1080, "H": 1920, "w": 540, "h": 960, "tile": 4, "xy": [540, 960]},
            {"tag": "above the output tile 2", "W": 1280, "H": 720, "w": 1920, "h": 1080, "tile": 2, "xy": [0, 0]},
            {"tag": "above the output tile 4", "W": 1280, "H": 720, "w": 1920, "h": 1080, "tile": 4, "xy": [0, 0]},
            {"tag": "above the output tile 5", "W": 1280, "H": 720, "w": 1920, "h": 1080, "tile": 5, "xy": [0, 0]},
            {"tag": "tile 1", "W": 1920, "H": 1080, "w": 640, "h": 360, "tile": 1, "xy": [0, 0]}
        ]
    }

    function test_positions(d) {
        f_page([0, 0, 0, 1, 2, 0], d.W, d.H, {"scaleX": 7, "scaleY": 9, "scaleW": d.w, "scaleH": d.h, "cropW": 1920})
        f_tap(d.tile)
        var sent = f_callsOf("uiprocScene.setLayerParam")
        compare(sent.length, 1)
        verify(sent[0].indexOf("uiprocScene.setLayerParam(4, ") === 0, sent[0])
        var rec = window.mLayerInfo.layerPstArr[0]
        compare(f_window_of(rec), [d.xy[0], d.xy[1], d.w, d.h])
        compare(rec.cropW, 1920)
        // The window's rectangle follows the record.
        compare(window.layerAW, d.w * window.resolution_MaxW / d.W)
    }

    function test_logo_positions_use_the_output() {
        f_page([0, 0, 2, 1, 1, 0], 1280, 720, {"scaleX": 5, "scaleY": 5, "scaleW": 200, "scaleH": 100})
        f_tap(4)
        compare(f_callsOf("uiprocLogo.setMaterialPosX"), ["uiprocLogo.setMaterialPosX(2, 1080)"])
        compare(f_callsOf("uiprocLogo.setMaterialPosY"), ["uiprocLogo.setMaterialPosY(2, 620)"])
        compare(f_callsOf("uiprocScene.setLayerParam"), [])
    }

    function test_full_frame_twice_restores_exactly_data() {
        return [
            {"tag": "1920x1080 layer A", "W": 1920, "H": 1080, "layers": [0, 0, 0, 1, 2, 0], "index": 0},
            {"tag": "1280x720 layer B", "W": 1280, "H": 720, "layers": [0, 0, 0, 2, 1, 0], "index": 1}
        ]
    }

    function test_full_frame_twice_restores_exactly(d) {
        f_page(d.layers, d.W, d.H, {})
        var info = window.mLayerInfo
        info.layerPstArr[d.index] = {"scaleX": 101, "scaleY": 57, "scaleW": 333, "scaleH": 187,
                                     "cropX": 0, "cropY": 0, "cropW": 1920, "cropH": 1080, "onOff": 1, "selIndex": 2}
        window.mLayerInfo = info
        f_tap(6)
        compare(f_window_of(window.mLayerInfo.layerPstArr[d.index]), [0, 0, d.W, d.H])
        f_tap(6)
        compare(f_window_of(window.mLayerInfo.layerPstArr[d.index]), [101, 57, 333, 187])
        compare(f_callsOf("uiprocScene.setLayerParam").length, 2)
    }

    function test_reloading_forgets_the_saved_window() {
        f_page([0, 0, 0, 1, 2, 0], 1920, 1080, {"scaleX": 10, "scaleY": 10, "scaleW": 640, "scaleH": 360})
        f_tap(6)
        window.f_loadMenu("qrc:/MenuForm.qml")
        window.f_loadMenu("qrc:/MenuForm_PIP.qml")
        page = window.loaderMenu.item
        f_tap(6)  // full frame again, not a restore
        compare(f_window_of(window.mLayerInfo.layerPstArr[0]), [0, 0, 1920, 1080])
    }

    function test_disabled_tiles_data() {
        return [
            {"tag": "layer A", "layers": [0, 0, 0, 1, 2, 0], "disabled": []},
            {"tag": "logo", "layers": [0, 0, 2, 1, 1, 0], "disabled": [6, 8]},
            {"tag": "still", "layers": [0, 2, 0, 1, 1, 0], "disabled": [6, 8]},
            {"tag": "background", "layers": [0, 0, 0, 1, 1, 2], "disabled": [1, 2, 3, 4, 5, 6, 7, 8]}
        ]
    }

    function test_disabled_tiles(d) {
        f_page(d.layers, 1920, 1080, {"scaleW": 200, "scaleH": 100})
        for (var t = 1; t <= 8; ++t) {
            var source = String(findChild(page, "pipTilePicture" + t).source)
            compare(source.indexOf("_dis.png") > 0, d.disabled.indexOf(t) >= 0, "tile " + t + " " + source)
        }
        for (t = 0; t < d.disabled.length; ++t)
            f_tap(d.disabled[t])
        compare(f_calls().filter(function (c) { return c.indexOf(".set") > 0 }), [])
        compare(window.windowNav.menuSource, "qrc:/MenuForm_PIP.qml")
    }

    function test_scale_and_crop_open_the_window_page() {
        f_page()
        f_tap(7)
        compare(window.windowNav.menuSource, "qrc:/MenuForm_PIP_Setting.qml")
    }

    function test_f_keys_change_the_source() {
        f_page()
        f_key(UiprocEnum.E_KEY_F3, 1)
        compare(window.layerPstA, 2)
        compare(f_callsOf("uiprocSwitch.setPstInputInfo"), ["uiprocSwitch.setPstInputInfo(0, 2)"])
    }

    // Tisk: tiles 1-6 send PIP models for layers A/B; the model in force is marked.
    function test_tisk_models() {
        f_page()
        window.gIsTisk = true
        page.f_tileClicked(3)  // the knob push on tile 4
        compare(f_callsOf("uiprocSwitch.setPIPmodel"), ["uiprocSwitch.setPIPmodel(4, true)"])
        compare(f_callsOf("uiprocScene.setLayerParam"), [])
        verify(panelcoreProbe.emitSignal("CUiSwitchSet_VESK_Desktop", "updatePIPModel", [4]))
        compare(page.pipModel, 4)
        verify(panelcoreProbe.emitSignal("CUiSwitchSet_VESK_Desktop", "updatePIPModel", [0]))
        compare(page.pipModel, 0)
    }
}
