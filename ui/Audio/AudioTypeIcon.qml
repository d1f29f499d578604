import QtQuick 2.15

// The picture of an analog input type: 0 instrument, 1 dynamic microphone,
// 2 condenser microphone, 3 line input; highlighted for the current type.
Image {
    property int type: 0
    property bool highlighted: false
    readonly property var names: ["instrument", "dynamic", "condenser", "line"]

    width: 64
    height: 64
    source: type >= 0 && type < names.length
            ? "qrc:/pic/pic/audio/type_" + names[type] + (highlighted ? "_sel" : "") + ".png" : ""
}
