import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// Pictures of the settings list and every settings page as the operator sees
// them, saved as PNG files in screensDir, each checked to have the page's own
// colour where its first row or button lies.
WindowTestCase {
    name: "SettingsScreens"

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

    // Saves the window (or `item` of it) as screensDir/<name>.png and checks one pixel of it.
    function f_grab(name, x, y, colour, item) {
        wait(100)
        var saved = false
        var path = screensDir + "/" + name + ".png"
        var url = "file://" + path
        verify((item || window.contentArea).grabToImage(function (result) { saved = result.saveToFile(path) }))
        tryVerify(function () { return saved }, 5000, "saved " + path)
        reader.picture = url
        reader.unloadImage(url)
        reader.loadImage(url)
        tryVerify(function () { return reader.isImageLoaded(url) }, 5000)
        reader.requestPaint()
        wait(50)
        var d = reader.getContext("2d").getImageData(x, y, 1, 1).data
        var want = [parseInt(colour.substr(1, 2), 16), parseInt(colour.substr(3, 2), 16), parseInt(colour.substr(5, 2), 16)]
        for (var c = 0; c < 3; ++c)
            verify(Math.abs(d[c] - want[c]) <= 3, name + " at " + x + "," + y + ": " + [d[0], d[1], d[2]] + " is not " + colour)
    }

    // The menu pages sit at 1130, 30; 1140, 85 lies inside the first row of a list page.
    function test_pages_data() {
        return [
            {"tag": "settings_list", "url": "qrc:/MenuForm_Setting.qml", "x": 1140, "y": 300, "colour": "#23292B"},
            {"tag": "settings_about", "url": "qrc:/MenuForm_Setting_Version.qml", "x": 1140, "y": 85, "colour": "#23292B"},
            {"tag": "settings_date_time", "url": "qrc:/MenuForm_Setting_DateTime.qml", "x": 1140, "y": 85, "colour": "#23292B"},
            {"tag": "settings_language", "url": "qrc:/MenuForm_Setting_Language.qml", "x": 1140, "y": 85, "colour": "#23292B"},
            {"tag": "settings_network", "url": "qrc:/MenuForm_Setting_Network.qml", "x": 1140, "y": 85, "colour": "#23292B"},
            {"tag": "settings_bluetooth", "url": "qrc:/MenuForm_BlueTooth.qml", "x": 1140, "y": 85, "colour": "#23292B"},
            {"tag": "settings_fan", "url": "qrc:/MenuForm_Setting_Fan.qml", "x": 1140, "y": 130, "colour": "#303437"},
            {"tag": "settings_display", "url": "qrc:/MenuForm_Setting_System.qml", "x": 1140, "y": 85, "colour": "#3A4244"},
            {"tag": "settings_led", "url": "qrc:/MenuForm_Setting_LED.qml", "x": 1140, "y": 80, "colour": "#23292B"},
            {"tag": "settings_update", "url": "qrc:/MenuForm_Setting_Update.qml", "x": 1140, "y": 85, "colour": "#23292B"},
            {"tag": "settings_factory_reset", "url": "qrc:/MenuForm_Setting_Factory.qml", "x": 1140, "y": 85, "colour": "#23292B"}
        ]
    }

    function test_pages(d) {
        f_window()
        window.f_loadMenu("qrc:/MenuForm.qml")
        window.f_loadMenu(d.url)
        f_grab(d.tag, d.x, d.y, d.colour)
    }

    // The online update panel (it lies over the window, outside the content
    // area), in its new-version state.
    function test_online_panel() {
        f_window({"UiprocDealSdk.td_getUdiskExist": false, "CUiSystemSet_VESK_Desktop.getNetStatus": true})
        window.f_loadMenu("qrc:/MenuForm.qml")
        window.f_loadMenu("qrc:/MenuForm_Setting_Update.qml")
        var panel = f_item("onlinePanel")
        panel.f_show()
        f_remote("sigShowOnlineUpdateVersion", [{"version": "KOVA-QUARN_PACKAGE_X_V9.9.9_2030.img"}])
        compare(panel.status, 3)
        f_grab("settings_online_update", 30, 30, "#23292B", panel)
    }
}
