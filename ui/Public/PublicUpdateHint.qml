import QtQuick 2.15

// The firmware update's hint; updateCode 1 or 2 turns it into the failure.
PublicProgressHint {
    objectName: "PublicUpdateHint"
    line1: qsTr("Update in progress ....")
    line2: qsTr("Keep your device powered on!")
    running: isUpgrading
    errorText: updateCode === 1 ? qsTr("Bin update error, Please restart")
                                : updateCode === 2 ? qsTr("Upadate file broken") : ""
}
