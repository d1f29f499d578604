import QtQuick 2.15

// Placeholder of the layer bar (its buttons come with their screen): the
// window and the panel keys ask it for layer clicks, which it reports.
Item {
    id: bar
    objectName: "MainFormLayerBar"

    width: 274
    height: 900

    signal requested(string name, var args)

    function f_layerClick(index, closeAble, isYarroControl) {
        requested("f_layerClick", [index, closeAble === undefined ? true : closeAble, isYarroControl === true])
    }
}
