import QtQuick 2.15

// A dot for each input page shown (`pages`), the current one lit.
Row {
    property var pages: [0, 1, 2]
    property int current: 0

    spacing: 30
    Repeater {
        model: parent.pages
        Image {
            objectName: "pageDot" + modelData
            width: 24
            height: 24
            source: modelData === current ? "qrc:/pic/pic/audio/page_dot_sel.png" : "qrc:/pic/pic/audio/page_dot.png"
        }
    }
}
