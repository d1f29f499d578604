import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// Delayed replay: the last seconds of the programme again on the fifth input,
// at full, half or third speed. The replay function is on while the page exists.
FlatBgForm {
    id: replay
    objectName: "MenuForm_VideoReplay"

    width: 1920
    height: 1080
    color: "#FF1B1D1F"

    property bool isFragmentList: false
    readonly property int tickMs: 1000  // one replayed second at full speed
    readonly property bool isReplaying: counter.running
    property alias browser: browser
    property alias counter: counter
    property alias timeBox: timeBox
    property alias speedBox: speedBox

    function f_speedText(n) {
        return n === 1 ? "1" : "1/" + n
    }

    function f_start() {
        var sdk = kvuiproc.uiprocDealSdk
        browser.playbackCurr = 0
        counter.interval = tickMs * browser.playbackSpeed
        counter.restart()
        sdk.setPlayBackTime(browser.playbackTotal)
        sdk.setPlayBackSpeed(browser.playbackSpeed)
        sdk.setPlayBackStarting(true)
    }

    function f_pause() {
        counter.stop()
        kvuiproc.uiprocDealSdk.setPlayBackStarting(false)
    }

    function f_home() {
        pageList = []
        windowNav.f_emptyBackground()
        mainWindow.f_loadMenu("qrc:/MainForm.qml")
    }

    function f_settings() {
        pageList = []
        windowNav.f_emptyBackground()
        mainWindow.f_loadMenu("qrc:/MenuForm.qml")
    }

    Component.onCompleted: {
        var sdk = kvuiproc.uiprocDealSdk
        browser.f_init(UiprocEnum.E_METERIAL_REPLAY)
        browser.playbackTotal = -timeBox.mValue
        browser.playbackSpeed = -speedBox.mValue
        sdk.setPlayBackEnable(true)
        sdk.getPlayBackEnable()
        sdk.getPlayBackStarting()
        sdk.getPlayBackTime()
        sdk.getPlayBackSpeed()
    }
    Component.onDestruction: kvuiproc.uiprocDealSdk.setPlayBackEnable(false)

    // The page's own estimate of the replay position.
    Timer {
        id: counter
        repeat: true
        onTriggered: {
            browser.playbackCurr += 1
            if (browser.playbackTotal > 0 && browser.playbackCurr >= browser.playbackTotal)
                stop()
        }
    }

    Connections {
        target: kvuiproc.uiprocDealSdk
        function onSigPlayBackTime(sec) {
            timeBox.mValue = -sec
            browser.playbackTotal = sec
        }
        function onSigPlayBackSpeed(speed) {
            if (speed < 1 || speed > 3)
                return
            speedBox.mValue = -speed
            browser.playbackSpeed = speed
        }
    }

    FlatMaterial {
        id: browser
        objectName: "replayBrowser"
        onPlaybackStartClick: replay.f_start()
        onPlaybackPauseClick: replay.f_pause()
    }

    Column {
        x: 1115
        y: 60
        spacing: 30
        visible: !replay.isFragmentList

        FlatText { text: "1"; font.pixelSize: 24; color: "#FFA0A0A4" }
        Item {
            width: 748
            height: 160
            FlatSliderBox {
                id: timeBox
                objectName: "replayTimeBox"
                title: qsTr("Replay Time")
                unit: "s"
                mMin: -30
                mMax: 0
                mValue: -10
                onMValueChanged: browser.playbackTotal = -mValue
            }
            Row {
                y: 125
                x: 250
                spacing: 270
                FlatText { text: "-30s"; font.pixelSize: 20 }
                FlatText { text: "0s"; font.pixelSize: 20 }
            }
        }
        FlatText { text: "2"; font.pixelSize: 24; color: "#FFA0A0A4" }
        Item {
            width: 748
            height: 160
            FlatSliderBox {
                id: speedBox
                objectName: "replaySpeedBox"
                title: qsTr("Replay Speed")
                mMin: -3
                mMax: -1
                mValue: -3
                onMValueChanged: browser.playbackSpeed = -mValue
            }
            FlatText {
                objectName: "replaySpeedText"
                x: 600
                width: 140
                height: 120
                horizontalAlignment: Text.AlignRight
                text: replay.f_speedText(-speedBox.mValue)
                // Covers the box's own number: the speed shows as a fraction.
                Rectangle { anchors.fill: parent; z: -1; color: speedBox.color }
            }
            Row {
                y: 125
                x: 250
                spacing: 120
                FlatText { text: "1/3"; font.pixelSize: 20 }
                FlatText { text: "1/2"; font.pixelSize: 20 }
                FlatText { text: "1"; font.pixelSize: 20 }
            }
        }
        FlatText { text: "3"; font.pixelSize: 24; color: "#FFA0A0A4" }
        FlatButton {
            objectName: "replayFragments"
            width: 748
            height: 100
            butText: qsTr("Fragment List") + "  >"
            onClick: replay.isFragmentList = true
        }
    }

    // While a replay runs the sliders take no touch.
    Rectangle {
        objectName: "replayVeil"
        visible: replay.isReplaying && !replay.isFragmentList
        x: 1115
        y: 60
        width: 748
        height: 440
        color: "#66FFFFFF"
        MouseArea { anchors.fill: parent }
    }

    // The fragment list: eight tiles that hold nothing yet.
    Column {
        visible: replay.isFragmentList
        x: 1115
        y: 60
        spacing: 20
        FlatButton {
            objectName: "replayFragmentsBack"
            width: 200
            height: 70
            showModel: 2
            imagePath: "qrc:/pic/pic/public/item_left_arrow.png"
            butText: qsTr("Back")
            onClick: replay.isFragmentList = false
        }
        Grid {
            columns: 2
            spacing: 20
            Repeater {
                model: 8
                Rectangle {
                    width: 360
                    height: 180
                    color: "#FF303437"
                    border.color: "white"
                    border.width: 2
                    FlatText { x: 12; y: 8; text: index + 1 }
                    Image {
                        anchors.centerIn: parent
                        width: 80; height: 80
                        source: "qrc:/pic/pic/menu_view_add.png"
                    }
                }
            }
        }
    }

    FlatButton {
        objectName: "replayHome"
        x: 1115; y: 960; width: 100; height: 100
        showModel: 1
        imagePath: "qrc:/pic/pic/img_MenuBtn.png"
        onClick: replay.f_home()
    }
    FlatButton {
        objectName: "replaySettings"
        x: 1770; y: 960; width: 100; height: 100
        showModel: 1
        imagePath: "qrc:/pic/pic/img_MenuBtnSet.png"
        onClick: replay.f_settings()
    }
}
