import QtQuick 2.15

// The rule dialog of video follows audio: wheels for the audio source, the
// threshold (0 to -60 dB) and the view to take, preset to the row's values.
// The two special rows only choose a view. "YES" gives the wheels' values;
// "NO", a touch outside and the MENU key close it unchanged.
FlatBgForm {
    id: dialog

    property int row: -1
    property bool viewOnly: false
    property var sourceNames: []
    property var indexes: [0, 0, 0]
    readonly property var lists: [sourceNames, f_levels(), f_views()]

    signal accepted(int row, int source, int level, int view)

    anchors.fill: parent
    visible: false
    z: 100

    function f_levels() {
        var out = []
        for (var n = 0; n <= 60; ++n)
            out.push(n === 0 ? "0" : "-" + n)
        return out
    }

    function f_views() {
        var out = []
        for (var v = 1; v <= 16; ++v)
            out.push("VIEW" + v)
        return out
    }

    function f_open(rowIndex, source, level, view, onlyView) {
        row = rowIndex
        viewOnly = onlyView
        indexes = [Math.max(0, source), Math.max(0, Math.min(60, level)), Math.max(0, Math.min(15, view))]
        f_openDialog()
    }

    function f_choose(wheel, index) {
        var next = indexes.slice()
        next[wheel] = Math.max(0, Math.min(lists[wheel].length - 1, index))
        indexes = next
    }

    function f_no() { f_closeDialog() }

    function f_yes() {
        f_closeDialog()
        accepted(row, indexes[0], indexes[1], indexes[2])
    }

    function f_dialogCancel() { f_no() }

    function f_btnMenulicked(type) {
        if (isDialogOpen && type === 1)
            f_no()
    }

    Rectangle {
        anchors.fill: parent
        color: "#99000000"
        MouseArea {
            anchors.fill: parent
            onClicked: dialog.f_no()
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: 760
        height: 600
        radius: 12
        color: "#FF23292B"
        MouseArea { anchors.fill: parent }  // taps inside stay inside

        FlatText {
            y: 16
            width: parent.width
            height: 60
            text: qsTr("Parameter")
        }

        Row {
            x: 40
            y: 90
            spacing: 20
            Repeater {
                model: [qsTr("Audio Source"), qsTr("Threshold") + "(dB)", qsTr("Action to Take")]
                Column {
                    readonly property int wheelIndex: index
                    visible: !dialog.viewOnly || wheelIndex === 2
                    FlatText {
                        width: 213
                        height: 50
                        text: modelData
                    }
                    ListView {
                        id: wheel
                        objectName: "vfaWheel" + wheelIndex
                        width: 213
                        height: 300
                        clip: true
                        model: dialog.lists[wheelIndex]
                        currentIndex: dialog.indexes[wheelIndex]
                        highlightRangeMode: ListView.StrictlyEnforceRange
                        preferredHighlightBegin: 120
                        preferredHighlightEnd: 180
                        snapMode: ListView.SnapToItem
                        onMovementEnded: dialog.f_choose(wheelIndex, currentIndex)
                        delegate: FlatText {
                            width: 213
                            height: 60
                            text: modelData
                            color: index === wheel.currentIndex ? "white" : "#a0a0a4"
                            MouseArea {
                                anchors.fill: parent
                                onClicked: dialog.f_choose(wheel.parent.wheelIndex, index)
                            }
                        }
                    }
                }
            }
        }

        FlatButton {
            objectName: "vfaItemNo"
            x: 100
            y: 490
            width: 260
            height: 80
            butText: qsTr("NO")
            onClick: dialog.f_no()
        }
        FlatButton {
            objectName: "vfaItemYes"
            x: 400
            y: 490
            width: 260
            height: 80
            butText: qsTr("YES")
            onClick: dialog.f_yes()
        }
    }
}
