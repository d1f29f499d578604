import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public/PtzLib.js" as PtzLib

// The camera search over the PTZ page: the addresses that answer a network
// search, to give one to an input's camera. The search ends 3 s after it
// starts when nobody answers, else 1 s after the last new address.
Rectangle {
    id: overlay

    color: "#E0101214"

    property var ptzPage: null
    // The input whose camera gets an address (0-based).
    property int curSearchHDMI: 0
    property bool searching: false
    property var found: []
    property var shownList: []
    property int selectedIndex: -1
    property alias firstWaitMs: searchTimer.firstWait
    property alias nextWaitMs: searchTimer.nextWait

    signal closed()
    // Tisk: the knob's items changed (inputs, then the addresses shown), or
    // the knob goes back to the input column (after an address is given).
    signal knobItemsChanged()
    signal knobBackToInputs()

    function f_start(input) {
        curSearchHDMI = input
        found = []
        shownList = []
        selectedIndex = -1
        searching = true
        searchTimer.interval = searchTimer.firstWait
        searchTimer.restart()
    }

    function f_end() {
        searchTimer.stop()
        searching = false
        f_rebuild()
        kvuiproc.uiprocCommu.setBroadSearchFlag(false)
    }

    // The search is not left running behind a closed overlay.
    function f_close() {
        if (searching) {
            searchTimer.stop()
            searching = false
            kvuiproc.uiprocCommu.setBroadSearchFlag(false)
        }
        closed()
    }

    function f_rebuild() {
        var shown = PtzLib.searchList(found, ptzPage ? ptzPage.ipList[curSearchHDMI] || "" : "")
        shownList = shown.list
        selectedIndex = shown.selected
        knobItemsChanged()
    }

    // The Tisk knob's order over the overlay.
    function f_knobItems() {
        var items = []
        for (var i = 0; i < inputs.children.length; ++i) {
            if (inputs.children[i].objectName.indexOf("searchInput") === 0)
                items.push(inputs.children[i])
        }
        for (var j = 0; j < addresses.children.length; ++j) {
            if (addresses.children[j].objectName.indexOf("searchAddress") === 0)
                items.push(addresses.children[j])
        }
        return items
    }

    function f_chooseInput(input) {
        curSearchHDMI = input
        if (!searching)
            f_rebuild()
    }

    function f_chooseAddress(index) {
        if (index < 0 || index >= shownList.length)
            return
        selectedIndex = index
        ptzPage.f_assignAddress(curSearchHDMI, shownList[index])
        if (gIsTisk)
            knobBackTimer.restart()
    }

    Timer {
        id: knobBackTimer
        interval: 200
        onTriggered: overlay.knobBackToInputs()
    }

    Timer {
        id: searchTimer
        property int firstWait: 3000
        property int nextWait: 1000
        onTriggered: overlay.f_end()
    }

    Connections {
        target: kvuiproc.uiprocCommu
        enabled: overlay.searching
        function onUpdateIPList(ip) {
            if (overlay.found.indexOf(ip) >= 0)
                return
            overlay.found = overlay.found.concat([ip])
            searchTimer.interval = searchTimer.nextWait
            searchTimer.restart()
        }
    }

    MouseArea { anchors.fill: parent }  // the page below takes no touches

    FlatText { x: 140; y: 40; text: qsTr("IP Search"); font.pixelSize: 40 }
    FlatButton {
        objectName: "searchClose"
        x: 1700
        y: 30
        width: 80
        height: 80
        butText: "X"
        onClick: overlay.f_close()
    }

    Column {
        id: inputs
        x: 140
        y: 140
        spacing: 12
        Repeater {
            model: overlay.ptzPage ? overlay.ptzPage.cameraCount : 0
            FlatButton {
                objectName: "searchInput" + (index + 1)
                width: 220
                height: 80
                butText: index < 4 ? "HDMI" + (index + 1) : "IN5"
                backColor: overlay.curSearchHDMI === index ? "#FF00B578" : "#FF303437"
                onClick: overlay.f_chooseInput(index)
            }
        }
    }

    Row {
        x: 440
        y: 150
        spacing: 16
        visible: overlay.searching
        Image {
            objectName: "searchingPicture"
            source: "qrc:/pic/pic/ptz_searching.png"
            RotationAnimation on rotation {
                running: overlay.searching
                loops: Animation.Infinite
                from: 0
                to: 360
                duration: 2000
            }
        }
        FlatText { text: qsTr("Searching...") }
    }

    Column {
        id: addresses
        x: 440
        y: 140
        spacing: 12
        visible: !overlay.searching
        Repeater {
            model: overlay.shownList
            FlatButton {
                objectName: "searchAddress" + (index + 1)
                width: 600
                height: 80
                butText: modelData
                backColor: overlay.selectedIndex === index ? "#FF00B578" : "#FF303437"
                onClick: overlay.f_chooseAddress(index)
            }
        }
    }
}
