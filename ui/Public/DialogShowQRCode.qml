import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// The address of a stream or recording as a QR code. It waits for the
// address up to 10 s, then says the address could not be had.
FlatDialog {
    id: dialog
    objectName: "DialogShowQRCode"
    // The hint loader takes its size from the page.
    anchors.fill: undefined
    width: 1920
    height: 1080

    // Never shown: the box shows an address only once one is handed in.
    property string url: "about:blank"
    property bool waiting: true
    property bool showCode: false
    property bool titleIcon: false
    property string title: ""
    property string text: ""
    property string btnText: "OK"
    property alias waitMs: waitTimer.interval

    readonly property string strWait: qsTr("Wait for record file created...")
    readonly property string strScan: qsTr("Scan qrcode and watch video")
    readonly property string strWarning: qsTr("Warning")
    readonly property string strStreamShort: qsTr("Stream time < 5s!")
    readonly property string strUrlFailed: qsTr("Get record file url failed!")

    Component.onCompleted: {
        f_openDialog()
        keyItemArray = [button]
        keyItemIndex = 0
        f_focusKeyItem()
    }

    function f_showBox(code, icon, boxTitle, boxText) {
        waitTimer.stop()
        waiting = false
        showCode = code
        titleIcon = icon
        title = boxTitle
        text = boxText
    }

    function f_setStreamUrl(address) {
        url = address
        f_showBox(true, false, strScan, address)
    }

    function f_showStreamTimeShort() {
        f_showBox(false, true, strWarning, strStreamShort)
    }

    function f_hideWaitDialog(address) {
        url = address
        waitTimer.stop()
        f_confirm()
    }

    // The button (and MENU in the Tisk variant).
    function f_confirm() {
        f_closeDialog()
        visible = false
        loaderMaskHint.source = ""
        messageOK(0)
    }

    function f_dialogCancel() {
        f_confirm()
    }

    Connections {
        target: mainWindow
        function onLanguageTypeChanged() { dialog.btnText = qsTr("YES") }
    }

    Timer {
        id: waitTimer
        interval: 10000
        running: true
        onTriggered: dialog.f_showBox(false, true, dialog.strWarning, dialog.strUrlFailed)
    }

    Column {
        objectName: "qrWaitView"
        anchors.centerIn: parent
        visible: dialog.waiting
        spacing: 30
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/pic/pic/control/wait_1.png"
            RotationAnimation on rotation {
                running: dialog.waiting
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
            }
        }
        FlatText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: dialog.strWait
            font.pixelSize: 44
            color: "#FFC5C5C5"
        }
    }

    Rectangle {
        objectName: "qrBox"
        anchors.centerIn: parent
        visible: !dialog.waiting
        width: 900
        height: 300 + content.height
        color: "#303437"
        radius: 16
        MouseArea {
            anchors.fill: parent  // touches on the box do not reach the cover
        }
        Row {
            x: (parent.width - width) / 2
            height: 100
            spacing: 12
            Image {
                anchors.verticalCenter: parent.verticalCenter
                visible: dialog.titleIcon
                source: "qrc:/pic/pic/Material/warning.png"
            }
            FlatText {
                objectName: "qrTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.title
                font.pixelSize: 34
            }
        }
        Column {
            id: content
            y: 100
            width: parent.width
            spacing: 20
            Image {
                objectName: "qrCode"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: dialog.showCode
                width: 260
                height: 260
                cache: false
                sourceSize: Qt.size(260, 260)
                source: dialog.showCode ? "image://QRCodeMaker/" + dialog.url : ""
            }
            FlatText {
                objectName: "qrText"
                width: parent.width - 60
                x: 30
                text: dialog.text
                font.pixelSize: 32
                wrapMode: Text.WrapAnywhere
                horizontalAlignment: Text.AlignHCenter
            }
        }
        Rectangle {
            id: button
            objectName: "qrButton"
            anchors.bottom: parent.bottom
            width: parent.width
            height: 100
            radius: 16
            color: "#FF275530"
            function f_dealItemClicked() { dialog.f_confirm() }
            FlatText {
                anchors.centerIn: parent
                text: dialog.btnText
                color: "#00B578"
                font.pixelSize: 34
            }
            MouseArea {
                anchors.fill: parent
                onClicked: dialog.f_confirm()
            }
        }
    }
}
