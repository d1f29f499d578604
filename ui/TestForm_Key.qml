import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public/FactoryTestLib.js" as TestLib

// Keypad page: the fan's steps, the key colour test and every panel event by
// name. Complete once the fan was used, the colour test run and an event
// shown (at once on the Tisk panel, whose button then reads "Complete"). On
// the Tisk panel every key starts lit and its own event puts it out, a bar
// at 0 % puts its LED out and any other value lights it, and the knob moves
// over "-", "+", "Test" and "Next", which Enter presses.
TestBaseForm {
    id: page
    objectName: "TestForm_Key"

    readonly property string blank: "——————"
    property bool fanDone: false
    property bool colourDone: false
    property bool eventDone: false
    property bool colourTesting: false
    property int fanDirection: 0
    property string eventName: blank
    property string eventState: ""
    property int tiskFocus: 0  // "-", "+", "Test", "Next"

    signal closeWindow()

    title: qsTr("Keypad")
    complete: gIsTisk || (fanDone && colourDone && eventDone)
    nextText: gIsTisk ? qsTr("Complete") : qsTr("Next")
    nextFocused: gIsTisk && tiskFocus === 3
    Component.onCompleted: {
        if (gIsTisk)
            kvuiproc.uiprocDealKeyBoard.testKeyBoardForTisk(true)
    }
    Component.onDestruction: {
        if (gIsTisk)
            kvuiproc.uiprocDealKeyBoard.testKeyBoardForTisk(false)
    }
    onNext: {
        kvuiproc.uiprocDealKeyBoard.stopTestButtonOnOff()
        kvuiproc.uiprocDealKeyBoard.setButtonColorByStringList(testForm.savedColours)
    }

    function f_fanStep() {
        gFanIndex = Math.max(0, Math.min(4, gFanIndex + fanDirection))
        fanDone = true
    }
    function f_fanPress(direction) {
        fanDirection = direction
        f_fanStep()
        fanTimer.restart()
    }
    function f_fanRelease() {
        fanTimer.stop()
        kvuiproc.uiprocSys.setFan(gFanIndex)
    }

    function f_tiskEnter() {
        if (tiskFocus <= 1) {
            f_fanPress(tiskFocus === 0 ? -1 : 1)
            f_fanRelease()
        } else if (tiskFocus === 2) {
            if (!colourTesting)
                f_colourTest()
        } else {
            f_next()
        }
    }

    function f_colourTest() {
        colourTesting = true
        colourDone = true
        kvuiproc.uiprocDealKeyBoard.testButtonOnOff()
    }

    function f_show(name, state) {
        if (colourTesting)
            return
        eventName = name
        eventState = state
        clearTimer.restart()
    }

    Connections {
        target: kvuiproc.uiprocDealKeyBoard
        function onUpdateButtonClick(key, type) {
            if (key === UiprocEnum.E_KEY_FACTORY_TEST) {
                if (type === 4 && !page.colourTesting)
                    page.closeWindow()
                return
            }
            var e = TestLib.keyEvent(key, type)
            if (e)
                page.f_show(e.name + (e.number > 0 ? e.number : ""), e.state)
            if (gIsTisk)
                kvuiproc.uiprocDealKeyBoard.setButtonColorAndTypeByIndexForTest(key, "#FFFFFF",
                                                                               UiprocEnum.E_LED_LIGHT_OFF, false)
            // Last: "Next" may close the window and this page with it.
            if (gIsTisk && key === UiprocEnum.E_KEY_ENTER_TISK && type === 2)
                page.f_tiskEnter()
        }
        function onUpdateButtonBar(key, value) {
            if (gIsTisk)
                kvuiproc.uiprocDealKeyBoard.setButtonColorAndTypeByIndexForTest(
                            key, "#FFFFFF", value === 0 ? UiprocEnum.E_LED_LIGHT_OFF : UiprocEnum.E_LED_LIGHT_ON, true)
            var e = TestLib.keyEvent(key, 0)
            if (e)
                page.f_show(e.name + (e.number > 0 ? e.number : ""), TestLib.barPercent(value))
        }
        function onUpdateTBarValue(value) { page.f_show("Key_TBar", TestLib.barPercent(value)) }
        function onUpdateButtonKnobMenu(type, value) {
            if (gIsTisk)
                page.tiskFocus = Math.max(0, Math.min(3, page.tiskFocus + (type === 1 ? -1 : 1)))
            page.f_show("Enter Knob", TestLib.knobText(type, value))
        }
        function onUpdateButtonKnobFocus(type, value) { page.f_show("Focus Knob", TestLib.knobText(type, value)) }
        function onUpdateButtonBarXY(type, x, y) { page.f_show("Remote", TestLib.remoteText(type, x, y)) }
        function onUpdateTestButtonFinish() { restoreTimer.restart() }
    }

    Timer {
        id: fanTimer
        interval: 350
        repeat: true
        onTriggered: page.f_fanStep()
    }
    Timer {
        id: clearTimer
        objectName: "keyClearTimer"
        interval: 2000
        onTriggered: {
            page.eventName = page.blank
            page.eventState = ""
            page.eventDone = true
        }
    }
    Timer {
        id: restoreTimer
        interval: 1800
        onTriggered: {
            testForm.f_restoreColours()
            page.colourTesting = false
        }
    }

    Column {
        spacing: 40
        Row {
            spacing: 30
            FlatText { width: 260; height: 90; text: qsTr("Fan") }
            FlatButton {
                objectName: "fanMinus"
                width: 120; height: 90
                backColor: gIsTisk && page.tiskFocus === 0 ? "#FF00B578" : "#FF303437"
                butText: "-"
                onPress: page.f_fanPress(-1)
                onRelease: page.f_fanRelease()
            }
            FlatText {
                objectName: "fanValue"
                width: 160; height: 90
                horizontalAlignment: Text.AlignHCenter
                text: gFanIndex >= 4 ? qsTr("Auto") : String(gFanIndex + 1)
            }
            FlatButton {
                objectName: "fanPlus"
                width: 120; height: 90
                backColor: gIsTisk && page.tiskFocus === 1 ? "#FF00B578" : "#FF303437"
                butText: "+"
                onPress: page.f_fanPress(1)
                onRelease: page.f_fanRelease()
            }
        }
        Row {
            spacing: 30
            FlatText { width: 260; height: 90; text: qsTr("KeyColor") }
            FlatButton {
                objectName: "colourTestButton"
                width: 430; height: 90
                backColor: gIsTisk && page.tiskFocus === 2 ? "#FF00B578" : "#FF303437"
                enabled: !page.colourTesting
                butText: qsTr("Test")
                onClick: page.f_colourTest()
            }
        }
        Row {
            spacing: 30
            FlatText { width: 260; height: 90; text: qsTr("Key") }
            FlatText {
                objectName: "eventName"
                width: 600; height: 90
                text: page.eventName
            }
            FlatText {
                objectName: "eventState"
                width: 400; height: 90
                text: page.eventState
            }
        }
    }
}
