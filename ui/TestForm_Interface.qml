import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// Interface page: the USB-C port (a disk present) and the network port (a
// reachable network), and the device's serial number, address and version.
// Complete once both port tests were pressed.
TestBaseForm {
    id: page
    objectName: "TestForm_Interface"

    property bool usbPressed: false
    property bool netPressed: false
    property bool usbOk: false
    property bool netOk: false

    title: qsTr("Interface")
    complete: usbPressed && netPressed

    Connections {
        target: kvuiproc.uiprocSys
        function onSigNetStatus(up) {
            if (page.netPressed)
                page.netOk = up
        }
    }

    Column {
        spacing: 40
        Row {
            spacing: 30
            FlatText { width: 300; height: 90; text: "TYPE-C 1" }
            FlatButton {
                objectName: "usbTestButton"
                width: 300; height: 90
                butText: qsTr("Test")
                onClick: {
                    page.usbPressed = true
                    page.usbOk = kvuiproc.uiprocDealSdk.td_getUdiskExist()
                    kvuiproc.uiprocDealSdk.getUdiskEnough()
                }
            }
            FlatText {
                objectName: "usbResult"
                width: 300; height: 90
                text: page.usbOk ? qsTr("Success") : ""
            }
        }
        Row {
            spacing: 30
            FlatText { width: 300; height: 90; text: qsTr("Net Port") }
            FlatButton {
                objectName: "netTestButton"
                width: 300; height: 90
                butText: qsTr("Test")
                onClick: {
                    page.netPressed = true
                    kvuiproc.uiprocSys.getNetStatus()
                }
            }
            FlatText {
                objectName: "netResult"
                width: 300; height: 90
                text: page.netOk ? qsTr("Success") : ""
            }
        }
        Row {
            spacing: 30
            FlatText { width: 300; height: 90; text: qsTr("Device Info") }
            FlatText {
                objectName: "deviceInfo"
                width: 1200; height: 90
                text: serialNumber + " / " + devMac + " / " + veskVersion
            }
        }
    }
}
