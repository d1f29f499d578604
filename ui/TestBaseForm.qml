import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// One page of the factory test window: the title row ("<" "Test", which goes
// back, and the page's title), the page's content and a bottom "Next" that
// leads on only once the page's checks are complete; before that it shows
// the warning for warningMs instead.
Item {
    id: page

    property string title: ""
    property bool complete: false
    property string nextText: qsTr("Next")
    property int warningMs: 1800
    property bool nextFocused: false  // the Tisk knob is on "Next"
    default property alias content: contentArea.data

    signal back()
    signal next()

    function f_next() {
        if (!complete) {
            warning.visible = true
            warningTimer.restart()
            return
        }
        next()
    }

    anchors.fill: parent

    Row {
        x: 30
        y: 20
        height: 80
        spacing: 20
        FlatButton {
            objectName: "testBackButton"
            width: 160
            height: 70
            butText: "<  " + qsTr("Test")
            onClick: page.back()
        }
        FlatText {
            objectName: "testTitle"
            height: 70
            text: page.title
            font.pixelSize: 40
        }
    }

    Item {
        id: contentArea
        x: 30
        y: 120
        width: parent.width - 60
        height: parent.height - 260
    }

    FlatButton {
        objectName: "testNextButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 30
        width: 300
        height: 80
        butText: page.nextText
        backColor: page.nextFocused ? "#FF00B578" : "#FF303437"
        onClick: page.f_next()
    }

    Rectangle {
        id: warning
        objectName: "testWarning"
        visible: false
        anchors.centerIn: parent
        width: 900
        height: 360
        radius: 10
        color: "#303437"
        Column {
            anchors.centerIn: parent
            spacing: 40
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                source: "qrc:/pic/pic/test_waring.png"
            }
            FlatText {
                objectName: "testWarningText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Attention! There are keys not completed the test!")
            }
        }
    }

    Timer {
        id: warningTimer
        objectName: "testWarningTimer"
        interval: page.warningMs
        onTriggered: warning.visible = false
    }
}
