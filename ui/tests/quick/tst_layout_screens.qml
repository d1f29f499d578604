import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// Pictures of the transition, layout, chroma key, input and key colour pages
// as the operator sees them, saved as PNG files in screensDir, each checked
// to have the page's own colour where its first tile or row lies.
WindowTestCase {
    name: "LayoutScreens"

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

    // Saves the window as screensDir/<name>.png and checks one pixel of it.
    function f_grab(name, x, y, colour) {
        wait(100)
        var saved = false
        var path = screensDir + "/" + name + ".png"
        var url = "file://" + path
        verify(window.contentArea.grabToImage(function (result) { saved = result.saveToFile(path) }))
        tryVerify(function () { return saved }, 5000, "saved " + path)
        if (!colour)
            return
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

    function test_pages_data() {
        return [
            {"tag": "effect_select", "url": "qrc:/MenuForm_Effect_Select.qml", "x": 1480, "y": 215, "colour": "#2C3E3B"},
            {"tag": "effect", "url": "qrc:/MenuForm_Effect.qml", "x": 1860, "y": 160, "colour": "#23292B"},
            {"tag": "pip", "url": "qrc:/MenuForm_PIP.qml", "x": 1480, "y": 215, "colour": "#2A323E"},
            {"tag": "pip_setting", "url": "qrc:/MenuForm_PIP_Setting.qml", "x": 1860, "y": 40},
            {"tag": "cutout", "url": "qrc:/MenuForm_Cutout.qml", "x": 1150, "y": 750, "colour": "#303437"},
            {"tag": "input_property", "url": "qrc:/MenuForm_Input_Property.qml", "x": 1860, "y": 40},
            {"tag": "input_source", "url": "qrc:/MenuForm_Setting_InputSource.qml", "x": 1860, "y": 40},
            {"tag": "key_colour", "url": "qrc:/KeyColorForm_Setting.qml", "x": 5, "y": 1075, "colour": "#0F0F0F"}
        ]
    }

    function test_pages(d) {
        f_window()
        window.f_loadMenu("qrc:/MenuForm.qml")
        window.f_loadMenu(d.url)
        f_grab(d.tag, d.x, d.y, d.colour)
    }
}
