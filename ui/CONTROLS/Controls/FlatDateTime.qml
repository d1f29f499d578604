import QtQuick 2.15
import "qrc:/Public/SettingsLib.js" as SettingsLib

// Date or time picker over the window: three wheels, "NO" and "YES". The day
// wheel follows the chosen year and month, keeping the day or the month's
// last one. "YES" gives the wheels' texts; "NO" or a tap outside closes it.
// Tisk: the knob walks the three wheels, "NO" and "YES" (knobAt 0-4); Enter
// on a wheel hands it the knob until the next Enter; MENU leaves a wheel, or
// closes the picker (the window leaves MENU to the page meanwhile).
Item {
    id: picker

    property bool isDate: true
    property string title: ""
    property var lists: [[], [], []]
    property var indexes: [0, 0, 0]
    readonly property bool isOpen: visible

    property int knobAt: 0
    property int knobWheel: -1

    signal accepted(bool isDate, string first, string second, string third)

    onVisibleChanged: {
        knobAt = 0
        knobWheel = -1
        if (gIsTisk)
            publicForm.isShowSubForm = visible
    }

    function f_knobStep(delta) {
        if (knobWheel >= 0)
            f_choose(knobWheel, indexes[knobWheel] + delta)
        else
            knobAt = Math.max(0, Math.min(4, knobAt + delta))
    }

    function f_knobEnter() {
        if (knobWheel >= 0)
            knobWheel = -1
        else if (knobAt < 3)
            knobWheel = knobAt
        else if (knobAt === 3)
            f_close()
        else
            f_yes()
    }

    function f_knobMenu() {
        if (knobWheel >= 0)
            knobWheel = -1
        else
            f_close()
    }

    anchors.fill: parent
    visible: false
    z: 100

    // Opens on a date ("yyyy-MM-dd") or a time ("HH:mm:ss") text.
    function f_open(dateMode, current) {
        isDate = dateMode
        title = current
        var parts = current.split(dateMode ? "-" : ":").map(function (p) { return parseInt(p, 10) })
        if (dateMode) {
            var years = SettingsLib.years(parts[0])
            lists = [years, SettingsLib.wheel(1, 12), SettingsLib.wheel(1, SettingsLib.daysInMonth(parts[0], parts[1]))]
            indexes = [25, parts[1] - 1, parts[2] - 1]
        } else {
            lists = [SettingsLib.wheel(0, 24), SettingsLib.wheel(0, 60), SettingsLib.wheel(0, 60)]
            indexes = [parts[0], parts[1], parts[2]]
        }
        visible = true
    }

    function f_close() { visible = false }

    // A wheel moved: the day list is rebuilt for the year and month.
    function f_choose(wheel, index) {
        var next = indexes.slice()
        next[wheel] = Math.max(0, Math.min(lists[wheel].length - 1, index))
        if (isDate && wheel < 2) {
            var year = parseInt(lists[0][next[0]], 10)
            var month = next[1] + 1
            var days = SettingsLib.daysInMonth(year, month)
            var newLists = lists.slice()
            newLists[2] = SettingsLib.wheel(1, days)
            next[2] = SettingsLib.keptDay(year, month, next[2] + 1) - 1
            lists = newLists
        }
        indexes = next
    }

    function f_text(wheel) { return lists[wheel][indexes[wheel]] }

    function f_yes() {
        visible = false
        accepted(isDate, f_text(0), f_text(1), f_text(2))
    }

    MouseArea {
        anchors.fill: parent
        onClicked: picker.f_close()
    }

    Rectangle {
        id: dialog
        anchors.centerIn: parent
        width: 640
        height: 520
        radius: 12
        color: "#FF23292B"
        MouseArea { anchors.fill: parent }  // taps inside stay inside

        FlatText {
            y: 16
            width: parent.width
            height: 60
            text: picker.title
        }

        Row {
            x: 40
            y: 90
            spacing: 20
            Repeater {
                model: 3
                ListView {
                    id: wheel
                    objectName: "pickerWheel" + (index + 1)
                    readonly property int wheelIndex: index
                    width: 173
                    height: 300
                    clip: true
                    Rectangle {
                        anchors.fill: parent
                        visible: gIsTisk && picker.knobAt === wheel.wheelIndex
                        color: "transparent"
                        border.width: 2
                        border.color: picker.knobWheel === wheel.wheelIndex ? "#FF845ACB" : "#FF00B578"
                    }
                    model: picker.lists[wheelIndex]
                    currentIndex: picker.indexes[wheelIndex]
                    highlightRangeMode: ListView.StrictlyEnforceRange
                    preferredHighlightBegin: 120
                    preferredHighlightEnd: 180
                    snapMode: ListView.SnapToItem
                    onMovementEnded: picker.f_choose(wheelIndex, currentIndex)
                    delegate: FlatText {
                        width: 173
                        height: 60
                        text: modelData
                        color: index === wheel.currentIndex ? "white" : "#a0a0a4"
                        MouseArea {
                            anchors.fill: parent
                            onClicked: picker.f_choose(wheel.wheelIndex, index)
                        }
                    }
                }
            }
        }

        FlatButton {
            objectName: "pickerNo"
            x: 60
            y: 420
            width: 240
            height: 80
            butText: qsTr("NO")
            backColor: gIsTisk && picker.knobAt === 3 ? "#FF3A4044" : "#FF303437"
            onClick: picker.f_close()
        }
        FlatButton {
            objectName: "pickerYes"
            x: 340
            y: 420
            width: 240
            height: 80
            butText: qsTr("YES")
            backColor: gIsTisk && picker.knobAt === 4 ? "#FF3A4044" : "#FF303437"
            onClick: picker.f_yes()
        }
    }
}
