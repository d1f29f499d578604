import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// Tests that drive the operator window ("qrc:/main.qml") as the program
// shows it: f_window() makes one with its start-up timer stopped (the tests
// run the ticks themselves), f_calls() reads the stand-in's call log with the
// window's object names ("uiprocSwitch.setPIPLayer(0, true)"), f_records()
// the records waiting in the workers' queues. The picture feeds are stopped.
TestCase {
    id: harness

    when: windowShown

    property var window: null
    // The stand-in's class names as the window names its objects.
    readonly property var objectNames: ({
        "UiprocDealSdk": "uiprocDealSdk", "CUiproGetImageShareData_Desktop": "uiprocGetImageShareData",
        "CUiSystemSet_VESK_Desktop": "uiprocSys", "CUiMCUSet_VESK_Desktop": "uiprocMcu",
        "CUiSwitchSet_VESK_Desktop": "uiprocSwitch", "CUiAudioSet_VESK_Desktop": "uiprocAudio",
        "CUiTransSet_VESK_Desktop": "uiprocTrans", "CUiInputSet_VESK_Desktop": "uiprocInput",
        "CUiOutputSet_VESK_Desktop": "uiprocOutput", "CUiprocCommunication": "uiprocCommu",
        "UiprocPublic": "uiprocPublic", "UiprocLogoSet_VESK_Desktop": "uiprocLogo", "UiprocVideoSet": "uiprocVideo",
        "UiprocScene": "uiprocScene", "UiprocAnswerWeb": "uiprocAnswerWeb", "UiprocDealKeyBoard": "uiprocDealKeyBoard",
        "UiprocDealStream": "uiprocDealStream", "UiprocAudioPlay": "uiprocAudioPlay",
        "UiprocDealRecord": "uiprocDealRecord", "UiprocLedSet": "uiprocLedSet",
        "UiprocDealDevContol": "uiprocDealDevContol", "UiprocMain": "uiProc"
    })

    // A window with its start-up done but for the ticks; the log starts empty.
    // A window of the same test made before goes first: left to the garbage
    // collector, it would end (and call the library) at any later moment.
    function f_window(returns) {
        cleanup()
        panelcoreProbe.clear()
        panelcoreProbe.resetStore()
        for (var member in returns || {})
            panelcoreProbe.setReturn(member, returns[member])
        var component = Qt.createComponent("qrc:/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window !== null, "the window is created")
        window.windowStart.tickTimer.stop()
        // No pictures: the tests look at calls and state, and drawing the
        // whole multiview every 80 ms only costs time.
        window.kvuiproc.uiprocGetImageShareData.stopShareImageData()
        f_clearCalls()
        return window
    }

    function cleanup() {
        if (window) {
            window.destroy()
            window = null
            wait(0)
        }
        panelcoreProbe.clear()
    }

    // Empties the call log and the queues, keeping the set returns.
    function f_clearCalls() {
        panelcoreProbe.clearCalls()
    }

    // The calls since the last clear, creation lines left out.
    function f_calls() {
        return panelcoreProbe.calls().filter(function (c) { return c.indexOf("create ") !== 0 }).map(function (c) {
            var dot = c.indexOf(".")
            var name = objectNames[c.substring(0, dot)]
            return name ? name + c.substring(dot) : c
        })
    }

    // The calls of one member ("uiprocSwitch.setPstInputInfo"), with their arguments.
    function f_callsOf(member) {
        return f_calls().filter(function (c) { return c.indexOf(member + "(") === 0 })
    }

    // Waiting records as [command, sub-command, param1, param2, param3] lists.
    function f_records() {
        return panelcoreProbe.queuedRecords().map(function (r) {
            return [r.command, r.subCommand, r.param1, r.param2, r.param3]
        })
    }

    // The lamps of keys past the LED table (the Tisk panel's scene and CUSTOM
    // keys), each queued as its own block (brightness, state, red, green,
    // blue, sum): [key, state, red, green, blue] in the order they go.
    function f_keyLamps() {
        return panelcoreProbe.queuedRecords().filter(function (r) {
            return r.command === 0xF0 && r.subCommand === 0x24 && r.param1 < 254
        }).map(function (r) {
            var lamp = [r.param1]
            for (var i = 2; i < 10; i += 2)
                lamp.push(parseInt(r.payload.substr(i, 2), 16))
            return lamp
        })
    }

    // controld's answer to the start-up's question for the key LED table:
    // every key lit white. Until it came, the tables the window sends wait.
    function f_reportLampTable() {
        var hex = "64"
        for (var key = 0; key < 37; ++key)
            hex += "01ffffff"
        var sum = 0
        for (var i = 0; i < hex.length; i += 2)
            sum = (sum + parseInt(hex.substr(i, 2), 16)) & 0xFF
        panelcoreProbe.deliverReply(0xF1, 0x24, 255, 150, 0, hex + ("0" + sum.toString(16)).slice(-2))
    }

    // The key LED table last queued for the panel (keys 0-36): each key's
    // state, red, green and blue as "SSRRGGBB"; null when none went.
    function f_lampTable() {
        var tables = panelcoreProbe.queuedRecords().filter(function (r) {
            return r.command === 0xF0 && r.subCommand === 0x24 && r.param1 >= 254
        })
        if (tables.length === 0)
            return null
        var payload = tables[tables.length - 1].payload
        var lamps = []
        for (var key = 0; key < 37; ++key)
            lamps.push(payload.substr(2 + 8 * key, 8))
        return lamps
    }

    // A panel event as the front panel reports it.
    function f_key(key, type) {
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonClick", [key, type]))
    }

    function f_press(key) {
        f_key(key, 1)
        f_key(key, 2)
    }

    // The switcher's record of a picture layer (0xF1 0x01 of its layer 10
    // logo, 11 overlay, 12 background) as it answers it: a 320x180 window at
    // 0,0, picture index `picture`, on flag `on`; 20 bytes and their sum.
    function f_devicePictureRecord(deviceLayer, picture, on) {
        var hex = "00000000" + "4001b400" + "00000000" + "4001b400" + "0000"
                + ("0" + picture.toString(16)).slice(-2) + ("0" + on.toString(16)).slice(-2)
        var sum = 0
        for (var i = 0; i < hex.length; i += 2)
            sum = (sum + parseInt(hex.substr(i, 2), 16)) & 0xFF
        panelcoreProbe.deliverReply(0xF1, 0x01, deviceLayer, 21, 0, hex + ("0" + sum.toString(16)).slice(-2))
    }

    // A remote request of the web page.
    function f_remote(signal, args) {
        verify(panelcoreProbe.emitSignal("UiprocAnswerWeb", signal, args || []), signal)
    }

    function f_item(objectName) {
        return findChild(window.contentItem, objectName)
    }

    // The window as drawn: saved as screensDir/<name>.png and read back, so
    // that a test compares what it shows (f_shownPixel).
    Canvas {
        id: pictureReader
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
    property var shownPixels: null

    function f_grabShown(name) {
        wait(50)
        var saved = false
        var path = screensDir + "/" + name + ".png"
        verify(window.contentArea.grabToImage(function (result) { saved = result.saveToFile(path) }))
        tryVerify(function () { return saved }, 5000, "saved " + path)
        var url = "file://" + path
        pictureReader.picture = url
        pictureReader.loadImage(url)
        tryVerify(function () { return pictureReader.isImageLoaded(url) }, 5000)
        pictureReader.requestPaint()
        wait(50)
        shownPixels = pictureReader.getContext("2d").getImageData(0, 0, 1920, 1080).data
    }

    // [r, g, b] at (x, y) of `item` in the last picture taken.
    function f_shownPixel(item, x, y) {
        var at = item.mapToItem(window.contentArea, x, y)
        var i = (Math.round(at.y) * 1920 + Math.round(at.x)) * 4
        return [shownPixels[i], shownPixels[i + 1], shownPixels[i + 2]]
    }

    // Whether [r, g, b] is within tolerance (3) of "#RRGGBB" or "#AARRGGBB".
    function f_near(rgb, hex, tolerance) {
        var h = hex.substring(hex.length - 6)
        var want = [parseInt(h.substring(0, 2), 16), parseInt(h.substring(2, 4), 16), parseInt(h.substring(4, 6), 16)]
        for (var k = 0; k < 3; ++k)
            if (Math.abs(rgb[k] - want[k]) > (tolerance === undefined ? 3 : tolerance))
                return false
        return true
    }
}
