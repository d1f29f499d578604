import QtQuick 2.15

// Placeholder of the preset view (its picture, frame and touch logic come
// with the main screen): it shows the default picture and reports what the
// window asks of it.
Image {
    id: view
    objectName: "FlatMainPstForm"

    width: 744
    height: 420
    source: "qrc:/pic/pic/mainform/main_pst_default.png"

    signal requested(string name, var args)

    function f_updateLayer(record, visible) { requested("f_updateLayer", [record, visible]) }
    function f_setLayerVisible(visible) { requested("f_setLayerVisible", [visible]) }
    function f_dealAreaClick(area) { requested("f_dealAreaClick", [area]) }
    function f_dealAreaDoubleClick(area) { requested("f_dealAreaDoubleClick", [area]) }
}
