import QtQuick 2.15

PublicProgressHint {
    objectName: "PublicOutputSetHint"
    line1: qsTr("Output resolution is setting ....")
    line2: qsTr("Keep your device powered on!")
    running: isOutputSetting
}
