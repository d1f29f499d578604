import QtQuick 2.15
import "qrc:/CONTROLS/Controls"
import "qrc:/Public/FactoryTestLib.js" as TestLib

// The factory test window over the main window: four pages of hardware
// checks in a loader of its own. Opening saves the key colours, the fan and
// the mixer's volumes and switches and sets gIsFactoryTest (the main window
// then leaves panel events to the pages); closing, from any page, writes them
// all back.
Rectangle {
    id: testWindow

    readonly property var pages: ["qrc:/TestForm_Key.qml", "qrc:/TestForm_Audio.qml", "qrc:/TestForm_Interface.qml",
                                  "qrc:/TestForm_TouchTest.qml"]
    property int pageIndex: -1
    property var savedColours: []
    property int savedFan: 0
    property var savedVolumes: []
    property var savedMix0: []
    property var savedMix1: []
    property alias pageLoader: pageLoader

    anchors.centerIn: parent
    width: 1920
    height: 1080
    color: "black"

    onVisibleChanged: {
        if (visible)
            f_open()
    }

    function f_open() {
        gIsFactoryTest = true
        savedColours = kvuiproc.uiprocDealKeyBoard.getButtonColorByStringList()
        savedFan = gFanIndex
        savedVolumes = volumeNumArr.slice()
        savedMix0 = valuesCheck0.slice()
        savedMix1 = valuesCheck1.slice()
        f_showPage(0)
    }

    function f_showPage(index) {
        pageIndex = index
        pageLoader.source = pages[index]
    }

    // "Next" of the page shown: the next page, or the end after the last
    // (the keypad page on the Tisk panel).
    function f_next() {
        if (pageIndex === 0 && gIsTisk)
            f_close()
        else if (pageIndex + 1 < pages.length)
            f_showPage(pageIndex + 1)
        else
            f_close()
    }

    function f_back() {
        if (pageIndex <= 0)
            f_close()
        else
            f_showPage(pageIndex - 1)
    }

    // The key colours saved at opening back on the panel; on the Tisk panel
    // every saved key goes again in blocks of 20, its scene and CUSTOM keys
    // past the table among them.
    function f_restoreColours() {
        var keys = kvuiproc.uiprocDealKeyBoard
        keys.setButtonColorByStringList(savedColours, true)
        if (!gIsTisk)
            return
        // Five leading texts (the brightness and key 0, which has no LED),
        // then four a key from key 1 on.
        var count = Math.floor((savedColours.length - 5) / 4)
        for (var first = 1; first <= count; first += 20)
            keys.setButtonColorByList(first, Math.min(first + 19, count), true)
    }

    function f_close() {
        if (!visible)
            return
        pageLoader.source = ""
        pageIndex = -1
        gIsFactoryTest = false
        kvuiproc.uiprocDealKeyBoard.stopTestButtonOnOff()
        f_restoreColours()
        gFanIndex = savedFan
        kvuiproc.uiprocSys.setFan(savedFan)
        volumeNumArr = savedVolumes.slice()
        for (var channel = 0; channel < savedVolumes.length; ++channel)
            kvuiproc.uiprocAudio.setAudioVolumn(channel, savedVolumes[channel])
        valuesCheck0 = savedMix0.slice()
        valuesCheck1 = savedMix1.slice()
        var mix1 = TestLib.mixMasks(savedMix1), mix0 = TestLib.mixMasks(savedMix0)
        kvuiproc.uiprocAudio.setAudioMixChannel(1, mix1.mask, mix1.mask2)
        kvuiproc.uiprocAudio.setAudioMixChannel(0, mix0.mask, mix0.mask2)
        kvuiproc.uiprocAudio.setAudioOnOff(9, savedMix0[9] ? 1 : 0)
        kvuiproc.uiprocAudio.setAudioOnOff(10, savedMix0[10] ? 1 : 0)
        visible = false
    }

    MouseArea {
        anchors.fill: parent  // touches stay in the window
    }

    Loader {
        id: pageLoader
        objectName: "testPageLoader"
        anchors.fill: parent
    }

    Connections {
        target: pageLoader.item
        ignoreUnknownSignals: true
        function onNext() { testWindow.f_next() }
        function onBack() { testWindow.f_back() }
        function onCloseWindow() { testWindow.f_close() }
    }
}
