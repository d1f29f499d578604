import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The library's objects as the window holds them: qrc:/Kovauiproc.qml.
TestCase {
    id: testCase
    name: "Kovauiproc"
    when: windowShown

    readonly property var typesInOrder: ["UiprocDealSdk", "CUiproGetImageShareData_Desktop",
        "CUiSystemSet_VESK_Desktop", "CUiMCUSet_VESK_Desktop", "CUiSwitchSet_VESK_Desktop",
        "CUiAudioSet_VESK_Desktop", "CUiTransSet_VESK_Desktop", "CUiInputSet_VESK_Desktop",
        "CUiOutputSet_VESK_Desktop", "CUiprocCommunication", "UiprocPublic", "UiprocLogoSet_VESK_Desktop",
        "UiprocVideoSet", "UiprocScene", "UiprocAnswerWeb", "UiprocDealKeyBoard", "UiprocDealStream",
        "UiprocAudioPlay", "UiprocDealRecord", "UiprocLedSet", "UiprocDealDevContol"]
    readonly property var bizInOrder: ["CUiSystemSet_VESK_Desktop", "CUiSwitchSet_VESK_Desktop",
        "CUiAudioSet_VESK_Desktop", "CUiTransSet_VESK_Desktop", "CUiInputSet_VESK_Desktop",
        "CUiOutputSet_VESK_Desktop", "CUiprocCommunication", "UiprocLogoSet_VESK_Desktop", "UiprocScene",
        "UiprocAnswerWeb", "UiprocDealKeyBoard", "UiprocLedSet", "UiprocDealDevContol"]

    function load(url) {
        var component = Qt.createComponent(url)
        compare(component.status, Component.Ready, component.errorString())
        var object = component.createObject(testCase)
        verify(object !== null)
        return object
    }

    function callsStartingWith(prefix) {
        return panelcoreProbe.calls().filter(function (c) { return c.indexOf(prefix) === 0 })
    }

    function connectCalls(mcuCall, bizCall) {
        return ["CUiMCUSet_VESK_Desktop." + mcuCall + "()"].concat(
                    bizInOrder.map(function (t) { return t + "." + bizCall + "()" }))
    }

    function init() {
        panelcoreProbe.clear()
    }

    function test_creates_one_object_of_each_type_in_order() {
        var kv = load("qrc:/Kovauiproc.qml")
        compare(callsStartingWith("create ").map(function (c) { return c.substring(7) }), typesInOrder)
        kv.destroy()
    }

    function test_connects_and_disconnects_in_order() {
        var kv = load("qrc:/Kovauiproc.qml")
        panelcoreProbe.clear()
        kv.f_connectBIZ()
        compare(panelcoreProbe.calls(), connectCalls("connectBIZ", "bizConnect"))
        panelcoreProbe.clear()
        kv.f_disconnectBIZ()
        compare(panelcoreProbe.calls(), connectCalls("disconnectBIZ", "bizDisconnect"))
        kv.destroy()
    }

    function test_window_connects_when_created_and_disconnects_when_destroyed() {
        var window = load("qrc:/main.qml")
        window.windowStart.tickTimer.stop()
        var calls = panelcoreProbe.calls().filter(function (c) { return /BIZ\(\)|bizConnect\(\)/.test(c) })
        compare(calls, connectCalls("connectBIZ", "bizConnect"))
        compare(window.f_QSTR("Tips"), "Tips")
        wait(0)  // the answers to the window's first questions
        panelcoreProbe.clear()
        window.destroy()
        wait(0)
        compare(panelcoreProbe.calls(), connectCalls("disconnectBIZ", "bizDisconnect"))
    }

    SignalSpy {
        id: versionSpy
        signalName: "sigVersionType"
    }

    function test_request_is_answered_later_by_signal() {
        var kv = load("qrc:/Kovauiproc.qml")
        versionSpy.clear()
        versionSpy.target = kv.uiprocSys
        panelcoreProbe.setReturn("CUiSystemSet_VESK_Desktop.getVersionType", UiprocEnum.E_VT_CUSTOM_PTZ)
        kv.uiprocSys.getVersionType()
        compare(versionSpy.count, 0)
        versionSpy.wait(2000)
        compare(versionSpy.signalArguments[0][0], UiprocEnum.E_VT_CUSTOM_PTZ)
        verify(panelcoreProbe.emitSignal("CUiSystemSet_VESK_Desktop", "sigVersionType", [UiprocEnum.E_VT_COMMON]))
        compare(versionSpy.count, 2)
        compare(versionSpy.signalArguments[1][0], UiprocEnum.E_VT_COMMON)
        kv.destroy()
    }

    SignalSpy {
        id: refreshSpy
        target: CodeImage
        signalName: "callRefreshAllMainImg"
    }

    Image {
        id: multiview
        width: 192
        height: 108
        cache: false
    }

    function test_picture_feed_reaches_the_screen_through_its_provider() {
        var kv = load("qrc:/Kovauiproc.qml")
        refreshSpy.clear()
        kv.uiprocGetImageShareData.setZarkenoPopMode(2)
        kv.uiprocGetImageShareData.getShareImageAllData()
        // No picture waits: the feed asks the engine and shows nothing.
        wait(200)
        compare(refreshSpy.count, 0)
        for (var i = 0; i < 40 && refreshSpy.count === 0; ++i) {
            panelcoreProbe.feedMultiviewFrame(200, 30, 30)
            wait(100)
        }
        verify(refreshSpy.count > 0, "the engine's picture reaches the screen")
        multiview.source = "image://MyAllMainCodeImg/" + Math.random()
        tryCompare(multiview, "status", Image.Ready)
        compare(multiview.sourceSize.width, 1920)
        compare(multiview.sourceSize.height, 1080)
        kv.uiprocGetImageShareData.stopShareImageData()
        multiview.source = ""
        kv.destroy()
    }
}
