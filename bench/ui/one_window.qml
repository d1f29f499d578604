import QtQuick 2.15
import QtQuick.Controls 2.15

ApplicationWindow {
    width: 1920
    height: 1080
    visible: true
    color: "#FF0F0F0F"

    Rectangle {
        anchors.centerIn: parent
        width: 744
        height: 420
        color: "#303437"
    }
}
