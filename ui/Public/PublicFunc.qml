import QtQuick 2.15

// Functions the pages share.
QtObject {
    // The area of the output the layer rectangles may use, from the output size.
    function f_updateUIResolution() {
        var w = mainWindow.resolution_W, h = mainWindow.resolution_H
        var area = [0, 0, 1920, 1080]
        if (w === 1080 && h === 1920)
            area = [656, 0, 608, 1080]
        else if (w === 3840 && h === 1080)
            area = [0, 270, 1920, 540]
        else if ((w === 2560 && h === 1440) || (w === 2048 && h === 1152))
            area = [0, 0, w, h]
        mainWindow.resolution_MinX = area[0]
        mainWindow.resolution_MinY = area[1]
        mainWindow.resolution_MaxW = area[2]
        mainWindow.resolution_MaxH = area[3]
    }

    // Width and height of an output format text ("1920x1080@60"); null when
    // it is not "WxH@rate" with positive sizes and a rate.
    function f_parseOutputFormat(text) {
        var m = /^([0-9]{1,5})x([0-9]{1,5})@([0-9]{1,3}(\.[0-9]{1,3})?s?)$/.exec(String(text))
        if (!m)
            return null
        var w = parseInt(m[1], 10), h = parseInt(m[2], 10)
        if (w <= 0 || h <= 0 || parseFloat(m[3]) <= 0)
            return null
        return {"width": w, "height": h}
    }

    // Operation mode 0 direct, 1 T-bar: sent, stored and taken as the mode in force.
    function f_dealChangeOperationMode(mode) {
        mainWindow.windowRemote.f_changeOperationMode(mode)
    }
}
