import QtQuick 2.15

PublicProgressHint {
    objectName: "PublicFactoryHint"
    line1: qsTr("Factory reset in progress ....")
    line2: qsTr("Keep your device powered on!")
    running: isFactoring
}
