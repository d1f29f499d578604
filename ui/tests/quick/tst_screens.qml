import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// Pictures of the window as the operator sees it, saved as PNG files in
// screensDir ("screens/" of the test's working folder), with the colours that
// show each part checked at a few places.
WindowTestCase {
    name: "Screens"

    property var pixels: null

    Canvas {
        id: reader
        width: 1920
        height: 1080
        visible: false
        renderStrategy: Canvas.Immediate
        property string picture: ""
        onImageLoaded: requestPaint()
        onPaint: {
            var ctx = getContext("2d")
            ctx.clearRect(0, 0, width, height)
            if (isImageLoaded(picture))
                ctx.drawImage(picture, 0, 0)
        }
    }

    // Grabs the window, saves it and keeps its pixels for f_pixel.
    function f_grab(name) {
        wait(50)
        var saved = false
        var path = screensDir + "/" + name + ".png"
        var url = "file://" + path
        verify(window.contentArea.grabToImage(function (result) { saved = result.saveToFile(path) }))
        tryVerify(function () { return saved }, 5000, "saved " + path)
        reader.picture = url
        reader.loadImage(url)
        tryVerify(function () { return reader.isImageLoaded(url) }, 5000)
        reader.requestPaint()
        wait(50)
        pixels = reader.getContext("2d").getImageData(0, 0, 1920, 1080).data
        return path
    }

    function f_pixel(x, y) {
        var i = (y * 1920 + x) * 4
        return [pixels[i], pixels[i + 1], pixels[i + 2]]
    }

    function f_near(actual, hex, tolerance, what) {
        var want = [parseInt(hex.substr(1, 2), 16), parseInt(hex.substr(3, 2), 16), parseInt(hex.substr(5, 2), 16)]
        for (var c = 0; c < 3; ++c)
            verify(Math.abs(actual[c] - want[c]) <= tolerance, what + ": " + actual + " is not " + hex)
    }

    function f_screen() {
        f_window()
        window.isShowAllPreview = false  // the home page without the multiview
        return window
    }

    function test_window() {
        f_screen()
        f_grab("window")
        f_near(f_pixel(330, 30), "#1A1C1E", 2, "preset view's default picture")
        f_near(f_pixel(window.gBtnSysSet.x + 4, window.gBtnSysSet.y + 20), "#303437", 2, "Settings button")
        f_near(f_pixel(window.gBtnSource.x + 4, window.gBtnSource.y + 20), "#18191B", 2, "Source button on the home page")
        f_near(f_pixel(5, 5), "#1A1C1E", 3, "background")
    }

    function test_main_menu() {
        f_screen()
        window.windowNav.f_settingsClicked()
        f_grab("main_menu")
        var tile = findChild(window.currentMenuForm, "menuTile1")
        var at = tile.mapToItem(window.contentItem, 4, tile.height / 2)
        f_near(f_pixel(Math.round(at.x), Math.round(at.y)), "#23292B", 2, "tile 1")
        var tile8 = findChild(window.currentMenuForm, "menuTile8")
        at = tile8.mapToItem(window.contentItem, tile8.width - 4, tile8.height - 4)
        f_near(f_pixel(Math.round(at.x), Math.round(at.y)), "#23292B", 2, "tile 8, bottom right")
        f_near(f_pixel(window.gBtnSysSet.x + 4, window.gBtnSysSet.y + 20), "#18191B", 2, "Settings button on the main menu")
    }

    function test_message_box() {
        f_screen()
        window.messageBox.f_messageText(100, window.strTips, "Start Record?")
        f_grab("message_box")
        f_near(f_pixel(960 - 440, 540), "#303437", 2, "the box")
        f_near(f_pixel(960, 540 + 210 - 50), "#303437", 2, "the button band")
        f_near(f_pixel(5, 5), "#0A0B0C", 3, "the background under the 60 % cover")
    }

    function test_lock_hint() {
        f_screen()
        window.lockFlag = true
        window.windowKeys.f_refuseKey()
        verify(window.lockFlagHint)
        f_grab("lock_hint")
        f_near(f_pixel(5, 5), "#000000", 0, "black over the whole window")
        f_near(f_pixel(1915, 1075), "#000000", 0, "to the far corner")
        var white = 0
        for (var x = 900; x < 1020; ++x)
            if (f_pixel(x, 460)[0] > 200)
                ++white
        verify(white > 20, "the padlock: " + white + " white pixels")
    }

    function test_tbar_hint() {
        f_screen()
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateTBarValue", [512]))
        window.windowKeys.f_refuseKey()
        verify(window.lockTbarHint)
        f_grab("tbar_hint")
        f_near(f_pixel(5, 5), "#000000", 0, "black over the whole window")
        compare(findChild(window.contentItem, "lockHintText").text, "Please move T-Bar to both ends !")
    }

    // Layer buttons as drawn: selected blue, on green, off grey.
    function test_layer_bar() {
        f_screen()
        window.layerList = [0, 1, 0, 2, 1, 0]
        f_grab("layer_bar")
        var K = UiprocEnum
        var rows = [[K.E_LAYER_STILL, "#00B578"], [K.E_LAYER_LOGO, "#303437"], [K.E_LAYER_LAYERB, "#0000FF"],
                    [K.E_LAYER_LAYERA, "#00B578"], [K.E_LAYER_BG, "#303437"]]
        for (var i = 0; i < rows.length; ++i) {
            var button = findChild(window.mainformLayerBar, "layerButton" + rows[i][0])
            var at = button.mapToItem(window.contentArea, 12, button.height / 2)
            f_near(f_pixel(Math.round(at.x), Math.round(at.y)), rows[i][1], 2, "layer " + rows[i][0])
        }
    }

    // The multiview with layer A's frame at half scale over the preset area.
    function test_multiview_layer_frame() {
        f_window()
        window.layerList = [0, 0, 0, 1, 2, 0]
        window.currentLayerIndex = UiprocEnum.E_LAYER_LAYERA
        window.layerAX = 400
        window.layerAY = 200
        window.layerAW = 960
        window.layerAH = 540
        window.windowNav.f_showHomeWithMultiview()
        tryVerify(function () { return window.loaderBackground.item && window.loaderBackground.item.objectName === "MainFormPvw" })
        window.gIsWaitWebBoot = false
        f_grab("multiview")
        f_near(f_pixel(200 + 1, 100 + 50), "#0000FF", 2, "left border of the frame")
        f_near(f_pixel(200 + 480 - 2, 100 + 50), "#0000FF", 2, "right border of the frame")
        f_near(f_pixel(200 + 240, 100 + 135), "#000000", 2, "inside the frame")
        f_near(f_pixel(200 + 480 + 10, 100 + 50), "#000000", 2, "outside the frame")
    }

    // The long-operation hints: the update, factory-reset and output hints
    // cover the whole window in black; the saving hint darkens its centred
    // 800x450 box to 40 % of what is under it and leaves the rest.
    function test_hints_data() {
        return [
            {"tag": "update", "name": "hint_update", "set": {"isUpgrading": true}},
            {"tag": "update failed", "name": "hint_update_failed", "set": {"updateCode": 1, "isUpgrading": true}},
            {"tag": "update file broken", "name": "hint_update_broken", "set": {"updateCode": 2, "isUpgrading": true}},
            {"tag": "factory reset", "name": "hint_factory", "set": {"isFactoring": true}},
            {"tag": "output format", "name": "hint_output", "set": {"isOutputSetting": true}},
            {"tag": "recording saving", "name": "hint_saving", "saving": true}
        ]
    }

    function test_hints(d) {
        f_screen()
        // Away from the texts and pictures, which sit in the middle.
        var box = [[560 + 20, 315 + 20], [560 + 780, 315 + 430]]
        var outside = [[20, 20], [1900, 1060]]
        f_grab("hint_none")
        var before = box.map(function (p) { return f_pixel(p[0], p[1]) })
        var beforeOut = outside.map(function (p) { return f_pixel(p[0], p[1]) })
        if (d.saving) {
            panelcoreProbe.setReturn("UiprocDealSdk.getRecordEnable", true)
            window.recordCheck = true
            window.recordCheck = false
        }
        for (var k in d.set || {})
            window[k] = d.set[k]
        verify(window.loaderMaskHint.item, "a hint shows")
        f_grab(d.name)
        for (var i = 0; i < box.length; ++i) {
            var got = f_pixel(box[i][0], box[i][1])
            for (var c = 0; c < 3; ++c) {
                var want = d.saving ? before[i][c] * 0.4 : 0
                verify(Math.abs(got[c] - want) <= 3, "box " + box[i] + ": " + got + " for " + before[i])
            }
        }
        for (i = 0; i < outside.length; ++i)
            f_near(f_pixel(outside[i][0], outside[i][1]),
                   d.saving ? "#" + beforeOut[i].map(function (v) { return (v < 16 ? "0" : "") + v.toString(16) }).join("")
                            : "#000000", 2, "outside " + outside[i])
    }
}
